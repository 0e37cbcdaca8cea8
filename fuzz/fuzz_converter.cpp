// DB -> XTF conversion cut into segments against one pass through the same file.
// The input describes packets six bytes at a time (frame number, packet index,
// packets per frame, rows per packet, channels and width, range and resolution),
// so nearly every packet is one the assembler takes or drops for a reason, and
// frames start, repeat, break off and interleave in every order. Any difference
// between the outputs, or in the counts, stops the run.
#include "FuzzDeep.h"
#include "processClass/DbToXtfConverter.h"
#include "XtfStamps.h"
#include "sdk/packageInfo.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <limits>

using ZkSideScanSDK::packageInfo;

namespace {

QByteArray packetsFrom(const uint8_t* data, size_t size)
{
    static const uint16_t kRows[8] = {0, 1, 50, 126, 253, 380, 760, 4000};
    static const float kRange[4][2] = {{30.0f, 0.05f}, {10.0f, 0.1f}, {30.0f, 0.0f},
                                       {30.0f, std::numeric_limits<float>::quiet_NaN()}};
    const int P = ZkSideScanSDK::packetSize;
    QByteArray out;
    for (size_t at = 0; at + 6 <= size; at += 6) {
        const uint8_t* d = data + at;
        packageInfo h;
        std::memset(&h, 0, sizeof h);
        h.frameSerialNum = d[0] & 7;
        h.packSerialNum = d[1] & 7;
        h.packNumPerFrame = d[2] & 7;
        h.rowNumPerPack = kRows[d[3] & 7];
        h.numPerRow = uint16_t(d[4] & 3);
        const uint8_t widths[4] = {0, 0, 1, 0xEE};
        h.dataWidth = at == 0 ? 0 : widths[(d[4] >> 2) & 3];
        if (at == 0 && h.numPerRow < 2)
            h.numPerRow = 2;   // a first packet the encoder takes, so there is output
        h.maxDist = kRange[d[5] & 3][0];
        h.distReso = kRange[d[5] & 3][1];
        h.acousticVelocity = 1500.0f;
        QByteArray packet(P, char(d[5]));
        std::memcpy(packet.data(), &h, sizeof h);
        out += packet;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        return new QTemporaryDir(QStringLiteral("/dev/shm/fuzz_converter-XXXXXX"));
    }();
    if (size < 7)
        return 0;
    const int segment = 1 + data[0] % 16;
    const QString in = dir->filePath(QStringLiteral("input.DB"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(packetsFrom(data + 1, size - 1));
    }
    const QString out = dir->filePath(QStringLiteral("output.xtf"));
    std::atomic<bool> go{true};

    DbToXtfConverter::Tuning onePass;
    onePass.segmentPackets = std::numeric_limits<int>::max();
    onePass.threads = 1;
    const auto expected = DbToXtfConverter::run(in, out, go, {}, onePass);
    const QByteArray file = xtfWithoutTimes(out);
    if (expected.ok && expected.framesWritten > 0)
        fuzzdeep::reached();   // frames converted: the segment and thread comparison has something to compare

    for (int threads : {1, 2}) {
        DbToXtfConverter::Tuning cut;
        cut.segmentPackets = segment;
        cut.threads = threads;
        const auto got = DbToXtfConverter::run(in, out, go, {}, cut);
        if (got.ok != expected.ok || got.framesWritten != expected.framesWritten
            || got.framesDropped != expected.framesDropped || got.badPackets != expected.badPackets
            || xtfWithoutTimes(out) != file)
            __builtin_trap();
    }
    return 0;
}
