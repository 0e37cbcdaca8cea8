/*
 * Turns a recording on disk into a sequence of frames behind one pull call, with a separate path
 * for each of the two formats. open() resets the state, picks the path by file suffix and sizes
 * the buffers. next() then runs nextDb(), which feeds fixed-size packets from chunks to the
 * assembler, or nextXtf(), which walks records by their size field and hands pings to the decoder.
 * Both advance m_consumed, which progress() reads and which is also the XTF path's read position.
 * Damage that can be passed over is tallied in m_counts, while I/O failures go through fail(),
 * which sets m_done so that next() gives nothing more.
 */
#include "processClass/FrameReader.h"

#include "processClass/XtfRecords.h"
#include "geo/Utm.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstddef>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

// Bytes looked through at a time for the next good XTF record header.
constexpr qint64 kResyncBlock = 64 * 1024;

// The class is not a QObject and has no tr() of its own, so the translation context is named by
// hand.
QString tr(const char* text)
{
    return QCoreApplication::translate("FrameReader", text);
}

// Copies the bytes instead of casting the pointer, because fields may lie at unaligned offsets
// (the XTF size field is at byte 10). The value is taken in the host's byte order, and the caller
// must make sure that offset + sizeof(T) bytes are there.
template <typename T>
T fieldAt(const uint8_t* p, size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// Plain globals without a lock. open() reads them only while the reader has no grid of its own, so
// a later change does not reach a reader that already took a zone.
int g_defaultZone = 0;
bool g_defaultSouth = false;

} // namespace

bool FrameReader::setDefaultGridZone(int zone, bool south)
{
    if (zone != 0 && (zone < 1 || zone > 60))
        return false;
    g_defaultZone = zone;
    g_defaultSouth = south;
    return true;
}

qint64 FrameReader::maxRecordBytes()
{
    return qint64(ZkSideScanSDK::kFramePackets) * qint64(ZkSideScanSDK::packetSize);
}

bool FrameReader::setGridZone(int zone, bool south)
{
    if (zone < 1 || zone > 60)
        return false;
    // The lambda below holds its own reference, so the projection lives as long as the decoder may
    // call it. A zone that fails here leaves the previous grid in place.
    auto grid = std::make_shared<Utm>(zone, south);
    if (!grid->ok())
        return false;
    m_grid = grid;
    m_decoder.setGridInverse([grid](double east, double north, double& latitude, double& longitude) {
        return grid->inverse(east, north, latitude, longitude);
    });
    return true;
}

// " 33s " becomes "33S", sets south and leaves "33" to convert. The outputs are written even on
// failure: "61N" sets zone to 61 and returns false, so the caller must check the result first.
bool FrameReader::parseGridZone(const QString& text, int& zone, bool& south)
{
    QString t = text.trimmed().toUpper();
    south = false;
    if (t.endsWith(QLatin1Char('S')) || t.endsWith(QLatin1Char('N'))) {
        south = t.endsWith(QLatin1Char('S'));
        t.chop(1);
    }
    bool ok = false;
    zone = t.toInt(&ok);
    return ok && zone >= 1 && zone <= 60;
}

QString FrameReader::navigationError() const
{
    if (m_xtf && m_decoder.positionsNeedGrid())
        return tr("the XTF file's positions are metres on a projected grid (NavUnits 0), not degrees; "
                  "give their UTM zone (sidescan-cli --utm-zone, e.g. 33N) to place them");
    return QString();
}

bool FrameReader::open(const QString& path)
{
    // A zone set on this reader wins over the default. A default that cannot be used only gives a
    // warning, and the file is opened all the same.
    if (!m_grid && g_defaultZone != 0 && !setGridZone(g_defaultZone, g_defaultSouth))
        qWarning("UTM zone %d%c: the projection is not available", g_defaultZone, g_defaultSouth ? 'S' : 'N');
    m_path = path;
    m_error.clear();
    m_sonarName.clear();
    m_openError = OpenError::None;
    m_failed = m_done = false;
    m_counts = Counts();
    m_consumed = m_chunks = 0;
    m_frameOffset = -1;
    // Closed before the suffix check, so that a refused path leaves no earlier file open for
    // next() to read from.
    m_file.close();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("db") && suffix != QLatin1String("xtf")) {
        m_openError = OpenError::Suffix;
        m_error = tr("not a DB or XTF file");
        return false;
    }
    m_xtf = suffix == QLatin1String("xtf");
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_openError = OpenError::CannotOpen;
        m_error = tr("cannot be read (%1)").arg(m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    if (!m_xtf) {
        m_chunk.assign(size_t(kChunkPackets * ZkSideScanSDK::packetSize), 0);
        m_frame.assign(m_assembler.frameBufferSize(), 0);
        m_assembler.reset();
        m_chunkBytes = m_chunkPos = m_fileRead = m_chunkStart = 0;
        m_eof = false;
        m_shrunk.clear();
        m_runPackets = m_runExpected = 0;
        return true;
    }
    uint8_t header[Xtf::kFileHeaderSize];
    if (m_file.read(reinterpret_cast<char*>(header), Xtf::kFileHeaderSize) != Xtf::kFileHeaderSize) {
        m_openError = OpenError::ShortXtfHeader;
        m_error = tr("not an XTF file this program reads (file header shorter than %1 bytes)")
                      .arg(Xtf::kFileHeaderSize);
        m_file.close();
        return false;
    }
    if (!m_decoder.open(header, sizeof header)) {
        m_openError = OpenError::XtfHeaderRefused;
        m_error = tr("not an XTF file this program reads (file header refused)");
        m_file.close();
        return false;
    }
    Xtf::XTFFILEHEADER fileHeader;
    std::memcpy(&fileHeader, header, sizeof fileHeader);
    // The name is a fixed-size field that may fill its array without a terminating zero, hence the
    // bounded length.
    m_sonarName = QString::fromUtf8(fileHeader.SonarName,
                                    int(strnlen(fileHeader.SonarName, sizeof fileHeader.SonarName)));
    m_consumed = Xtf::kFileHeaderSize;
    // Sized once for the largest ping taken; nextXtf() checks a record's size against the same
    // limit before it reads the body into this buffer.
    m_record.assign(size_t(maxRecordBytes()), 0);
    return true;
}

double FrameReader::progress() const
{
    // An empty file counts as fully read, which also avoids dividing by zero.
    return m_size > 0 ? std::min(1.0, double(m_consumed) / double(m_size)) : 1.0;
}

// Covers only the XTF counts; refused packets or pings, incomplete DB frames and trailing bytes
// have to be read from counts().
QString FrameReader::warning() const
{
    QStringList parts;
    if (m_counts.damagedHeaders > 0)
        parts << tr("%1 damaged record headers skipped, the first at byte %2")
                     .arg(m_counts.damagedHeaders)
                     .arg(m_counts.firstDamageAt);
    if (m_counts.oversizeRecords > 0)
        parts << tr("%1 pings larger than %2 bytes skipped").arg(m_counts.oversizeRecords).arg(maxRecordBytes());
    if (m_counts.cutAt >= 0) {
        // Zero cannot be a real record's size here, since nextXtf() treats sizes below the header
        // size as damage before it looks for a cut.
        if (m_counts.cutSize == 0)
            parts << tr("%1 bytes left over at the end").arg(m_size - m_counts.cutAt);
        else
            parts << tr("record at byte %1 cut short (%2 bytes, %3 left)")
                         .arg(m_counts.cutAt)
                         .arg(m_counts.cutSize)
                         .arg(m_size - m_counts.cutAt);
    }
    return parts.join(QStringLiteral("; "));
}

bool FrameReader::readFailed(qint64 at)
{
    // The size is asked for again: no device error together with a smaller size than at opening
    // means that the file shrank.
    if (m_file.error() == QFileDevice::NoError && m_file.size() < m_size)
        return fail(tr("the file ended before byte %1 although it had %2 bytes when opened").arg(at).arg(m_size));
    return fail(tr("read error at byte %1 (%2)").arg(at).arg(m_file.errorString()));
}

// Returns false so that callers can fail and return in one statement.
bool FrameReader::fail(const QString& what)
{
    m_failed = m_done = true;
    m_error = what;
    return false;
}

bool FrameReader::next(Frame& frame)
{
    if (!m_file.isOpen() || m_done)
        return false;
    return m_xtf ? nextXtf(frame) : nextDb(frame);
}

bool FrameReader::seek(qint64 offset)
{
    if (!m_file.isOpen() || offset < 0 || offset > m_size)
        return false;
    // No file access is needed here, as nextXtf() moves the file to m_consumed before it reads.
    if (m_xtf) {
        m_consumed = offset;
        m_done = false;
        return true;
    }
    if (!m_file.seek(offset))
        return fail(tr("cannot seek to byte %1 (%2)").arg(offset).arg(m_file.errorString()));
    // The assembler starts afresh at a frame's first packet, as at the start of
    // the file: the frames from there on are the ones read straight through.
    m_assembler.reset();
    m_chunkBytes = m_chunkPos = 0;
    m_fileRead = m_chunkStart = m_consumed = offset;
    m_eof = m_done = false;
    // The run is dropped without closeRun(), so a frame abandoned by the seek is not counted as
    // incomplete.
    m_runPackets = m_runExpected = 0;
    return true;
}

bool FrameReader::readChunk()
{
    m_chunkStart = m_fileRead;
    const qint64 got = m_file.read(reinterpret_cast<char*>(m_chunk.data()), qint64(m_chunk.size()));
    if (got < 0)
        return fail(tr("read error at byte %1 (%2)").arg(m_fileRead).arg(m_file.errorString()));
    ++m_chunks;
    m_fileRead += got;
    m_chunkPos = 0;
    m_chunkBytes = got;
    // A short read marks the end. When the file is an exact multiple of the chunk size, this takes
    // one more read, which returns 0 bytes and leaves no trailing bytes.
    if (got < qint64(m_chunk.size())) {
        m_eof = true;
        if (m_fileRead < m_size)
            m_shrunk = tr("the file ended at byte %1 although it had %2 bytes when opened").arg(m_fileRead).arg(m_size);
        else
            m_counts.trailingBytes = got % ZkSideScanSDK::packetSize;
    }
    // A partial packet at the very end of the file is counted above, not read.
    m_chunkBytes -= m_chunkBytes % ZkSideScanSDK::packetSize;
    return true;
}

void FrameReader::closeRun()
{
    // A run of 7 packets out of 10 expected adds one incomplete frame. Setting the count to zero
    // afterwards keeps a second call from counting the same run again.
    if (m_runPackets > 0 && m_runPackets < m_runExpected)
        ++m_counts.incompleteFrames;
    m_runPackets = 0;
}

void FrameReader::notePacket(const uint8_t* packet, qint64 offset)
{
    const auto number = fieldAt<uint32_t>(packet, offsetof(packageInfo, frameSerialNum));
    // The packet count is tested first because m_runFrame keeps its old number after a reset, and
    // the next packet may carry the same one.
    if (m_runPackets == 0 || number != m_runFrame) {
        closeRun();
        m_runFrame = number;
        m_prevRunStart = m_runStart;
        m_runStart = offset;
        m_runExpected = fieldAt<uint16_t>(packet, offsetof(packageInfo, packNumPerFrame));
    }
    ++m_runPackets;
}

bool FrameReader::nextDb(Frame& frame)
{
    const qint64 P = ZkSideScanSDK::packetSize;
    for (;;) {
        // Returns without setting m_done, so once the flag is lowered next() goes on with the same
        // packet.
        if (stopped())
            return false;
        if (m_chunkPos + P > m_chunkBytes) {
            if (m_eof) {
                closeRun();
                m_done = true;
                // The frames completed before the file ran short have been handed out by now; only
                // then is the shortage reported as a failure.
                return m_shrunk.isEmpty() ? false : fail(m_shrunk);
            }
            if (!readChunk())
                return false;
            continue;
        }
        const uint8_t* p = m_chunk.data() + m_chunkPos;
        const qint64 at = m_chunkStart + m_chunkPos;
        m_chunkPos += P;
        m_consumed += P;
        const int r = m_assembler.addPacket(p, size_t(P));
        if (r == FrameAssembler::Dropped) {
            ++m_counts.badRecords;
            continue;
        }
        // Must come before the completion check: a packet that opens a new run moves the old start
        // to m_prevRunStart, and the offset chosen below depends on that. Dropped packets never
        // reach a run.
        notePacket(p, at);
        if (r == FrameAssembler::FrameComplete) {
            std::memset(&frame.header, 0, sizeof frame.header);
            frame.size = m_assembler.takeFrame(&frame.header, m_frame.data());
            frame.data = m_frame.data();
            // Completed by its own last packet, or by the first packet of the next
            // frame (then the run has already moved on to that one).
            m_frameOffset = frame.header.frameSerialNum == m_runFrame ? m_runStart : m_prevRunStart;
            return true;
        }
    }
}

bool FrameReader::skipDamage(qint64 from)
{
    if (m_counts.damagedHeaders++ == 0)
        m_counts.firstDamageAt = from;
    // The extra header length lets a header that starts at the last offset of the block be tested
    // whole.
    std::vector<uint8_t> block(size_t(kResyncBlock + Xtf::kPacketHeaderSize));
    qint64 at = from + 1;
    while (at + Xtf::kPacketHeaderSize <= m_size && !stopped()) {
        if (!m_file.seek(at))
            return fail(tr("cannot seek to byte %1 (%2)").arg(at).arg(m_file.errorString()));
        const qint64 want = std::min<qint64>(qint64(block.size()), m_size - at);
        if (m_file.read(reinterpret_cast<char*>(block.data()), want) != want)
            return readFailed(at);
        for (qint64 i = 0; i + Xtf::kPacketHeaderSize <= want; ++i) {
            if (fieldAt<uint16_t>(block.data(), size_t(i)) != Xtf::kMagicNumber)
                continue;
            const auto n = fieldAt<uint32_t>(block.data(), size_t(i) + 10);
            // The magic number alone can turn up inside sample data, so the size must also cover a
            // header and fit in the rest of the file. A header accepted here therefore passes the
            // same checks in nextXtf().
            if (n >= uint32_t(Xtf::kPacketHeaderSize) && qint64(n) <= m_size - (at + i)) {
                m_consumed = at + i;
                return true;
            }
        }
        // Steps to the first offset not yet tested, so blocks overlap by one byte less than a
        // header. With a 14-byte header a full block is 65550 bytes, offsets 0 to 65536 are tested
        // and the next block starts 65537 further on.
        at += want - (Xtf::kPacketHeaderSize - 1);
    }
    // Nothing good up to the end: the rest of the file was the damage.
    m_consumed = m_size;
    m_done = true;
    return false;
}

bool FrameReader::nextXtf(Frame& frame)
{
    const qint64 H = Xtf::kPacketHeaderSize;
    for (;;) {
        if (stopped())
            return false;
        const qint64 left = m_size - m_consumed;
        if (left <= 0) {
            m_done = true;
            return false;
        }
        if (left < H) {
            m_counts.cutAt = m_consumed;
            m_counts.cutSize = 0;
            m_done = true;
            return false;
        }
        // Skipped records only advance m_consumed, so the file position can lag behind; records
        // read one after the other need no seek.
        if (m_file.pos() != m_consumed && !m_file.seek(m_consumed))
            return fail(tr("cannot seek to byte %1 (%2)").arg(m_consumed).arg(m_file.errorString()));
        if (m_file.read(reinterpret_cast<char*>(m_record.data()), H) != H)
            return readFailed(m_consumed);
        const auto magic = fieldAt<uint16_t>(m_record.data(), 0);
        const auto n = fieldAt<uint32_t>(m_record.data(), 10);
        if (magic != Xtf::kMagicNumber || n < uint32_t(H)) {
            if (!skipDamage(m_consumed))
                return false;
            continue;
        }
        // A record that ends exactly at the end of the file is still read.
        if (qint64(n) > left) {
            m_counts.cutAt = m_consumed;
            m_counts.cutSize = n;
            m_done = true;
            return false;
        }
        if (m_record[2] != Xtf::kHeaderTypeSonar) {
            ++m_counts.otherRecords;
            m_consumed += qint64(n);
            continue;
        }
        // Checked after the type, so a large record of another type counts as other, not as
        // oversize. It also keeps the body read within m_record.
        if (qint64(n) > maxRecordBytes()) {
            ++m_counts.oversizeRecords;
            m_consumed += qint64(n);
            continue;
        }
        const qint64 body = qint64(n) - H;
        if (m_file.read(reinterpret_cast<char*>(m_record.data()) + H, body) != body)
            return readFailed(m_consumed + H);
        // Kept because m_consumed moves on before decoding, so that a refused ping is passed over
        // and not read again.
        const qint64 recordAt = m_consumed;
        m_consumed += qint64(n);
        // The decoded bytes must hold at least a whole frame header, or the copy and the size
        // subtraction below would go out of range.
        if (!m_decoder.decodePing(m_record.data(), n, m_decoded) || m_decoded.data.size() < sizeof frame.header) {
            ++m_counts.badRecords;
            continue;
        }
        m_frameOffset = recordAt;
        std::memcpy(&frame.header, m_decoded.data.data(), sizeof frame.header);
        frame.data = m_decoded.data.data() + sizeof frame.header;
        frame.size = m_decoded.data.size() - sizeof frame.header;
        return true;
    }
}
