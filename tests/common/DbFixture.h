#pragma once
// Small DB recordings made in code: 8-bit frames of `channels` interleaved channels
// split over packets as the sonar sends them.

#include "sdk/packageInfo.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace DbFixture {

struct Frame {
    uint32_t number = 1;
    int channels = 3;
    int rows = 600;             // dataHeight, rows of the frame
    int rowsPerPacket = 200;    // rows each packet carries
    float maxDist = 30.0f;
    float distReso = 0.05f;
    float speed = 2.0f;
    float workCycle = 0.1f;
    uint8_t dataWidth = 0;
    int64_t receptionUs = 0;    // reception time stamp (reserve4); 0 = unknown
    bool positioned = true;     // false: NaN, NaN (no position)
};

inline int packetsOf(const Frame& f) { return (f.rows + f.rowsPerPacket - 1) / f.rowsPerPacket; }

// The 256-byte header every packet of the frame carries, for packet `index`.
ZkSideScanSDK::packageInfo headerOf(const Frame& f, int index);
// Sample value of row r, channel c of frame n.
uint8_t sampleOf(uint32_t n, int r, int c);
// Packet `index` of a frame: packetSize bytes.
QByteArray packet(const Frame& f, int index);
// All packets of a frame, back to back; `skipLast` leaves the last one out.
QByteArray frame(const Frame& f, bool skipLast = false);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace DbFixture
