/*
 * Builds sonar recordings in memory from a Frame description. A frame is its packets joined in
 * order, each a header followed by its share of the rows. Samples depend only on frame number, row
 * and channel, so a test can recompute any value it reads back.
 */
#include "DbFixture.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace DbFixture {

ZkSideScanSDK::packageInfo headerOf(const Frame& f, int index)
{
    ZkSideScanSDK::packageInfo h;
    // Fields not set below must read as zero, since packet copies the whole struct out.
    std::memset(&h, 0, sizeof h);
    h.dataWidth = f.dataWidth;
    h.numPerRow = uint16_t(f.channels);
    h.rowNumPerPack = uint16_t(f.rowsPerPacket);
    h.packSerialNum = uint16_t(index);
    h.packNumPerFrame = uint16_t(packetsOf(f));
    h.frameSerialNum = f.number;
    std::memcpy(h.deviceName, "OQ-TEST", 7);
    h.acousticVelocity = 1500.0f;
    h.dataHeight = uint32_t(f.rows);
    h.maxDist = f.maxDist;
    h.distReso = f.distReso;
    // Each frame lies 0.00001 degrees east of the one before: frame 3 is at 120.00003.
    h.longitude = f.positioned ? 120.0 + f.number * 1e-5 : std::nan("");
    h.latitude = f.positioned ? 30.0 : std::nan("");
    ZkSideScanSDK::setReceptionTimeUs(h, f.receptionUs);
    h.speed = f.speed;
    h.direction = 90.0f;
    h.workCycle = f.workCycle;
    return h;
}

uint8_t sampleOf(uint32_t n, int r, int c)
{
    // A mix of frame, row and channel with no period: rows 256 apart, frames 256
    // apart and swapped packets all differ, so a sample in the wrong place shows.
    uint32_t x = n * 0x9E3779B1u ^ uint32_t(r) * 0x85EBCA77u ^ uint32_t(c) * 0xC2B2AE3Du;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return uint8_t(x >> 8);
}

QByteArray packet(const Frame& f, int index)
{
    QByteArray p(ZkSideScanSDK::packetSize, '\0');
    const auto h = headerOf(f, index);
    std::memcpy(p.data(), &h, sizeof h);
    const int first = index * f.rowsPerPacket;
    // The last packet may be short: with 500 rows at 200 each, packet 2 holds rows 400 to 499 and
    // the rest stays zero.
    const int last = std::min(f.rows, first + f.rowsPerPacket);
    for (int r = first; r < last; ++r)
        for (int c = 0; c < f.channels; ++c) {
            // Row 201, channel 2 of three, in packet 1 (first = 200) lands at 256 + 3 + 2 = 261.
            const int at = 256 + (r - first) * f.channels + c;
            if (at < p.size())
                p[at] = char(sampleOf(f.number, r, c));
        }
    return p;
}

QByteArray frame(const Frame& f, bool skipLast)
{
    QByteArray out;
    // A frame of one packet comes out empty with skipLast.
    const int n = packetsOf(f) - (skipLast ? 1 : 0);
    for (int i = 0; i < n; ++i)
        out += packet(f, i);
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace DbFixture
