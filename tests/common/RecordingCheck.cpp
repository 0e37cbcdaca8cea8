#include "RecordingCheck.h"

#include "processClass/FrameAssembler.h"
#include "processClass/XtfDecoder.h"
#include "sdk/packageInfo.h"

#include <QFile>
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
    for (qint64 pos = 0; pos + size <= all.size(); pos += size) {
        const auto* packet = reinterpret_cast<const uint8_t*>(all.constData() + pos);
        ++db.packets;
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
            db.frames.insert(h.frameSerialNum, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(n)));
        }
    }
    return db;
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
        uint32_t n = 0;
        std::memcpy(&n, p + pos + 10, 4);
        if (n < 14 || pos + n > all.size())
            break;
        const XtfResult r = decoder.decodePing(p + pos, n);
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
