/*
 * Serves the sonar frames of a recording one by one, taking one of two paths chosen by the file
 * suffix in open(). For DB files next() feeds fixed-size packets from a chunk to the assembler
 * until a frame is whole; for XTF files it walks the records by their stored length and decodes
 * the pings. Both paths hand out a pointer into the reader's own buffers, so a frame's data must
 * be used before the next call. A false from next() with an empty error() is a plain end of data.
 */
#include "processClass/FrameReader.h"

#include "processClass/XtfRecords.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// DB packets read at a time (about 2 MB).
constexpr qint64 kChunkPackets = 2048;

QString tr(const char* text)
{
    return QCoreApplication::translate("FrameReader", text);
}

} // namespace

bool FrameReader::open(const QString& path)
{
    m_path = path;
    m_error.clear();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("db") && suffix != QLatin1String("xtf")) {
        m_error = tr("%1: not a DB or XTF file").arg(path);
        return false;
    }
    m_xtf = suffix == QLatin1String("xtf");
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = tr("%1: cannot be read (%2)").arg(path, m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    m_consumed = 0;
    m_badRecords = 0;
    if (!m_xtf) {
        m_chunk.assign(size_t(kChunkPackets * ZkSideScanSDK::packetSize), 0);
        m_frame.assign(m_assembler.frameBufferSize(), 0);
        m_assembler.reset();
        // With both at zero the first nextDb() call finds no whole packet left and reads a chunk.
        m_chunkBytes = m_chunkPos = 0;
        m_eof = false;
        return true;
    }
    uint8_t header[Xtf::kFileHeaderSize];
    if (m_file.read(reinterpret_cast<char*>(header), Xtf::kFileHeaderSize) != Xtf::kFileHeaderSize
        || !m_decoder.open(header, sizeof header)) {
        m_error = tr("%1: not an XTF file this program reads (file header refused)").arg(path);
        return false;
    }
    m_consumed = Xtf::kFileHeaderSize;
    // This size is also the limit for a sonar record: nextXtf() refuses a longer one instead of
    // growing the buffer.
    m_record.assign(size_t(ZkSideScanSDK::kFramePackets) * size_t(ZkSideScanSDK::packetSize), 0);
    return true;
}

double FrameReader::progress() const
{
    // An empty file counts as done, which also avoids dividing by zero. The cap matters when a
    // file grows after open() took its size.
    return m_size > 0 ? std::min(1.0, double(m_consumed) / double(m_size)) : 1.0;
}

bool FrameReader::next(Frame& frame)
{
    if (!m_file.isOpen())
        return false;
    return m_xtf ? nextXtf(frame) : nextDb(frame);
}

bool FrameReader::nextDb(Frame& frame)
{
    const qint64 P = ZkSideScanSDK::packetSize;
    for (;;) {
        if (m_chunkPos + P > m_chunkBytes) {
            if (m_eof)
                return false;
            m_chunkBytes = m_file.read(reinterpret_cast<char*>(m_chunk.data()), qint64(m_chunk.size()));
            m_chunkPos = 0;
            if (m_chunkBytes < 0) {
                m_error = tr("%1: read error (%2)").arg(m_path, m_file.errorString());
                m_chunkBytes = 0;
                m_eof = true;
                return false;
            }
            // A short read marks the end, but the packets it brought are still handed out before
            // the m_eof test above returns false.
            if (m_chunkBytes < qint64(m_chunk.size()))
                m_eof = true;
            // A partial packet at the very end of the file is ignored.
            m_chunkBytes -= m_chunkBytes % P;
            if (m_chunkBytes == 0)
                return false;
        }
        const uint8_t* p = m_chunk.data() + m_chunkPos;
        m_chunkPos += P;
        m_consumed += P;
        const int r = m_assembler.addPacket(p, size_t(P));
        if (r == FrameAssembler::Dropped) {
            ++m_badRecords;
            continue;
        }
        if (r == FrameAssembler::FrameComplete) {
            // The samples go to m_frame, not the chunk, so refilling the chunk cannot disturb
            // them.
            frame.size = m_assembler.takeFrame(&frame.header, m_frame.data());
            frame.data = m_frame.data();
            return true;
        }
    }
}

bool FrameReader::nextXtf(Frame& frame)
{
    for (;;) {
        const qint64 left = m_size - m_consumed;
        if (left <= 0)
            return false;
        if (left < Xtf::kPacketHeaderSize) {
            m_error = tr("%1: %2 bytes left over at the end").arg(m_path).arg(left);
            return false;
        }
        // Skipped records only advance m_consumed, so this seek is what jumps over their bodies.
        if (!m_file.seek(m_consumed)
            || m_file.read(reinterpret_cast<char*>(m_record.data()), Xtf::kPacketHeaderSize) != Xtf::kPacketHeaderSize) {
            m_error = tr("%1: read error at byte %2").arg(m_path).arg(m_consumed);
            return false;
        }
        uint16_t magic;
        uint32_t n;
        // Copied out because the length field at offset 10 is not aligned for a 32-bit read.
        std::memcpy(&magic, m_record.data(), 2);
        std::memcpy(&n, m_record.data() + 10, 4);
        // A length below the header size cannot be stepped over; zero would keep the loop at the
        // same byte forever.
        if (magic != Xtf::kMagicNumber || n < uint32_t(Xtf::kPacketHeaderSize)) {
            m_error = tr("%1: damaged record at byte %2").arg(m_path).arg(m_consumed);
            return false;
        }
        if (qint64(n) > left) {
            m_error = tr("%1: record at byte %2 cut short").arg(m_path).arg(m_consumed);
            return false;
        }
        // Tested before the size limit, so a large record of another type is skipped and does not
        // end the reading.
        if (m_record[2] != Xtf::kHeaderTypeSonar) {
            m_consumed += qint64(n);
            continue;
        }
        if (size_t(n) > m_record.size()) {
            m_error = tr("%1: record of %2 bytes at byte %3 is too large").arg(m_path).arg(n).arg(m_consumed);
            return false;
        }
        const qint64 body = qint64(n) - Xtf::kPacketHeaderSize;
        if (m_file.read(reinterpret_cast<char*>(m_record.data()) + Xtf::kPacketHeaderSize, body) != body) {
            m_error = tr("%1: read error at byte %2").arg(m_path).arg(m_consumed);
            return false;
        }
        // Advanced before decoding, so a refused ping is counted and the loop goes on with the
        // record after it.
        m_consumed += qint64(n);
        m_decoded = m_decoder.decodePing(m_record.data(), n);
        if (!m_decoded.ok || m_decoded.data.size() < sizeof frame.header) {
            ++m_badRecords;
            continue;
        }
        std::memcpy(&frame.header, m_decoded.data.data(), sizeof frame.header);
        frame.data = m_decoded.data.data() + sizeof frame.header;
        frame.size = m_decoded.data.size() - sizeof frame.header;
        return true;
    }
}
