/*
 * Reads recordings back into frames keyed by frame number, and lines recorded packets up with the
 * sent ones. The DB reader cuts the file into fixed-size packets and feeds them in file order to
 * one assembler, which hands back finished frames; the XTF reader walks variable-length records
 * and strips the packet header from each decoded ping. Both comparisons work on raw packet bytes
 * instead, blank the same header fields on either side first, and stop at the first packet that
 * does not fit, described in `mismatch`.
 */
#include "RecordingCheck.h"

#include "processClass/FrameAssembler.h"
#include "processClass/XtfDecoder.h"
#include "sdk/packageInfo.h"

#include <QFile>
#include <cstddef>
#include <cstring>
#include <vector>

namespace RecordingCheck {

Db readDb(const QString& path)
{
    Db db;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return db;
    db.opened = true;
    const QByteArray all = f.readAll();
    db.bytes = all.size();
    const int size = ZkSideScanSDK::packetSize;
    FrameAssembler assembler;
    std::vector<uint8_t> data(assembler.frameBufferSize());
    // A tail shorter than one packet is left out of the count; it shows only in `bytes`, which
    // holds the full file size.
    for (qint64 pos = 0; pos + size <= all.size(); pos += size) {
        const auto* packet = reinterpret_cast<const uint8_t*>(all.constData() + pos);
        ++db.packets;
        // Taken before the assembler sees the packet, so the index is set even if that packet is
        // refused.
        if (pos == 0) {
            ZkSideScanSDK::packageInfo h;
            std::memcpy(&h, packet, sizeof h);
            db.firstPacketIndex = h.packSerialNum;
        }
        const int r = assembler.addPacket(packet, size_t(size));
        if (r == FrameAssembler::Dropped) {
            ++db.refused;
        } else if (r == FrameAssembler::FrameComplete) {
            ZkSideScanSDK::packageInfo h;
            const size_t n = assembler.takeFrame(&h, data.data());
            // The byte array copies the samples, so `data` can be reused for the next frame. A
            // frame number seen twice keeps the later samples.
            db.frames.insert(h.frameSerialNum, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(n)));
        }
    }
    return db;
}

namespace {

// The receiver's own fields blanked, the rest of the packet as it came.
QByteArray withoutStamps(const char* packet, int size)
{
    using ZkSideScanSDK::packageInfo;
    // A deep copy, so blanking leaves the caller's recording untouched.
    QByteArray p(packet, size);
    const auto blank = [&p](size_t offset, size_t length) { std::memset(p.data() + offset, 0, length); };
    blank(offsetof(packageInfo, reserve4), sizeof(packageInfo::reserve4));
    blank(offsetof(packageInfo, longitude), sizeof(packageInfo::longitude));
    blank(offsetof(packageInfo, latitude), sizeof(packageInfo::latitude));
    blank(offsetof(packageInfo, speed), sizeof(packageInfo::speed));
    blank(offsetof(packageInfo, direction), sizeof(packageInfo::direction));
    return p;
}

} // namespace

SentMatch matchSent(const QByteArray& db, const QByteArray& sent)
{
    SentMatch m;
    const int size = ZkSideScanSDK::packetSize;
    const qint64 dbPackets = db.size() / size;
    const qint64 sentPackets = sent.size() / size;
    // A cut packet at the end of the recording fails the check, while one at the end of `sent` is
    // dropped by the division above.
    if (dbPackets == 0 || db.size() % size != 0) {
        m.mismatch = QStringLiteral("no whole packets in the recording (%1 bytes)").arg(db.size());
        return m;
    }
    const QByteArray first = withoutStamps(db.constData(), size);
    // Only the first recorded packet is searched for, and the earliest equal one wins. The rest
    // must follow one for one: with firstSent 5, recorded packet 3 is held against sent packet 8.
    for (qint64 k = 0; k < sentPackets && m.firstSent < 0; ++k)
        if (withoutStamps(sent.constData() + k * size, size) == first)
            m.firstSent = k;
    if (m.firstSent < 0) {
        m.mismatch = QStringLiteral("the recording's first packet was never sent");
        return m;
    }
    for (qint64 i = 1; i < dbPackets; ++i) {
        const qint64 k = m.firstSent + i;
        if (k >= sentPackets) {
            m.mismatch = QStringLiteral("recorded packet %1 is past the %2 packets sent").arg(i).arg(sentPackets);
            return m;
        }
        const QByteArray got = withoutStamps(db.constData() + i * size, size);
        const QByteArray want = withoutStamps(sent.constData() + k * size, size);
        if (got != want) {
            int at = 0;
            // Needs no bound: both arrays are one packet long and are known to differ.
            while (got[at] == want[at])
                ++at;
            m.mismatch = QStringLiteral("recorded packet %1 differs from sent packet %2 at byte %3").arg(i).arg(k).arg(at);
            return m;
        }
    }
    return m;
}

GapMatch matchSentWithGaps(const QByteArray& db, const QByteArray& sent)
{
    GapMatch m;
    const int size = ZkSideScanSDK::packetSize;
    const qint64 dbPackets = db.size() / size;
    const qint64 sentPackets = sent.size() / size;
    if (dbPackets == 0 || db.size() % size != 0) {
        m.mismatch = QStringLiteral("no whole packets in the recording (%1 bytes)").arg(db.size());
        return m;
    }
    qint64 next = 0;   // the sent packet the next recorded one should be
    for (qint64 i = 0; i < dbPackets; ++i) {
        const QByteArray got = withoutStamps(db.constData() + i * size, size);
        // The search never goes back, so a packet recorded twice or out of order fails unless an
        // equal one was sent later. Recorded packets equal to sent 5, 6 and 9 give one gap with 2
        // missing: after 6, `next` is 7 and the match is at 9.
        qint64 k = next;
        while (k < sentPackets && withoutStamps(sent.constData() + k * size, size) != got)
            ++k;
        if (k >= sentPackets) {
            m.mismatch = QStringLiteral("recorded packet %1 was never sent after sent packet %2").arg(i).arg(next);
            return m;
        }
        if (i > 0 && k != next) {
            ++m.gaps;
            m.missing += k - next;
        }
        next = k + 1;
    }
    return m;
}

QMap<uint32_t, QByteArray> readXtf(const QString& path)
{
    QMap<uint32_t, QByteArray> frames;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray all = f.readAll();
    const auto* p = reinterpret_cast<const uint8_t*>(all.constData());
    XtfDecoder decoder;
    if (!decoder.open(p, size_t(all.size())))
        return frames;
    // Records follow the 1024-byte file header; NumBytesThisRecord is at 10.
    for (qint64 pos = 1024; pos + 14 <= all.size();) {
        // The loop condition keeps 14 bytes in reach, just enough for the 4-byte length at offset
        // 10.
        uint32_t n = 0;
        std::memcpy(&n, p + pos + 10, 4);
        // A length of 0 would keep the walk on the spot for ever. A record running past the end
        // stops it too, and the frames found so far are kept.
        if (n < 14 || pos + n > all.size())
            break;
        const XtfResult r = decoder.decodePing(p + pos, n);
        // A record that does not decode, or is too short to hold a header, is passed over and the
        // walk goes on.
        if (r.ok && r.data.size() >= sizeof(ZkSideScanSDK::packageInfo)) {
            ZkSideScanSDK::packageInfo h;
            std::memcpy(&h, r.data.data(), sizeof h);
            frames.insert(h.frameSerialNum, QByteArray(reinterpret_cast<const char*>(r.data.data()) + sizeof h,
                                                       qsizetype(r.data.size() - sizeof h)));
        }
        pos += n;
    }
    return frames;
}

} // namespace RecordingCheck
