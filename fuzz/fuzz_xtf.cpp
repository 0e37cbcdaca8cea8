// XTF from outside bytes: the first 1024 bytes are a file header, the rest records.
// The bytes become an XTF file that the frame reader (the one every program part
// reads recordings with) walks to the end; then the records are decoded once more,
// each from an exactly sized copy so any read past a record shows. First the same
// bytes make one frame that is encoded and decoded again: every sample must come
// back where it was.
#include "FuzzDeep.h"
#include "processClass/XtfDecoder.h"
#include "processClass/XtfEncoder.h"
#include "sdk/packageInfo.h"
#include "FuzzFiles.h"

#include <QLoggingCategory>
#include <cstring>
#include <memory>

namespace {

// Byte 0 picks 2 or 3 channels, the rest (whole rows) are the frame's samples.
void roundTrip(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const int channels = 2 + (data[0] & 1);
    const size_t payload = (size - 1) / size_t(channels) * size_t(channels);
    if (payload == 0)
        return;
    ZkSideScanSDK::packageInfo info;
    std::memset(&info, 0, sizeof info);
    info.numPerRow = uint16_t(channels);
    info.frameSerialNum = 0x00C0FFEEu + data[0];
    info.maxDist = 30.0f;
    info.distReso = 0.05f;
    XtfConfig config;
    config.channels = channels;
    XtfEncoder encoder;
    if (!encoder.open(config))
        __builtin_trap();
    std::unique_ptr<uint8_t[]> rows(new uint8_t[payload]);
    std::memcpy(rows.get(), data + 1, payload);
    DbFrame frame;
    frame.header = reinterpret_cast<const uint8_t*>(&info);
    frame.data = rows.get();
    frame.size = int32_t(payload);
    const XtfResult record = encoder.encodeFrame(frame);
    const XtfResult header = encoder.fileHeader();
    if (!record.ok || !header.ok)
        __builtin_trap();
    XtfDecoder decoder;
    if (!decoder.open(header.data.data(), header.data.size()))
        __builtin_trap();
    const XtfResult back = decoder.decodePing(record.data.data(), record.data.size());
    if (!back.ok || back.data.size() != sizeof info + payload)
        __builtin_trap();
    ZkSideScanSDK::packageInfo got;
    std::memcpy(&got, back.data.data(), sizeof got);
    if (got.numPerRow != info.numPerRow || got.frameSerialNum != info.frameSerialNum
        || got.dataHeight != payload / size_t(channels))
        __builtin_trap();
    if (std::memcmp(back.data.data() + sizeof info, rows.get(), payload) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;

    roundTrip(data, size);
    // The reader over the bytes as a file.
    const QString path = fuzzfiles::writeInput("fuzz_xtf", "input.xtf", data, size);
    if (!path.isEmpty())
        fuzzfiles::walkFrames(path);
    XtfDecoder decoder;
    if (!decoder.open(data, size))
        return 0;
    // The decoder on records cut out exactly (the reader's buffer is larger).
    size_t pos = 1024;
    while (pos + 14 <= size) {
        uint32_t n;
        std::memcpy(&n, data + pos + 10, sizeof n);
        // a record claiming more than is left is decoded from what is left
        const size_t len = std::min<size_t>(n < 14 ? 14 : n, size - pos);
        std::unique_ptr<uint8_t[]> record(new uint8_t[len]);
        std::memcpy(record.get(), data + pos, len);
        const XtfResult r = decoder.decodePing(record.get(), len);
        if (r.ok && r.data.size() < 256)
            __builtin_trap();
        if (r.ok)
            fuzzdeep::reached();   // a ping record decoded from a file that opened
        pos += len;
    }
    return 0;
}
