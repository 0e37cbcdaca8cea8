#pragma once
// One waterfall row: the header values of one sonar frame that the drawing engine
// needs to place the frame along the track and to read its sample bytes.
// The caller fills the first twelve fields; the engine fills the last three.

#include <cstdint>

struct ScanRow {
    uint32_t frameNumber = 0;     // frameSerialNum of the frame
    uint32_t rowStride = 0;       // bytes from one range sample to the next (numPerRow);
                                  // channel c of sample k is byte k * rowStride + c
    int32_t sampleCount = 0;      // range samples per channel (dataHeight)
    double range = 0.0;           // working range, m
    double rangeResolution = 0.0; // m per sample
    double speed = 0.0;           // m/s, at least 0.01
    double longitude = 0.0;       // degrees
    double latitude = 0.0;        // degrees
    double heading = 0.0;         // degrees
    double yaw = 0.0;             // degrees
    double pingPeriod = 0.0;      // s
    int64_t receptionUs = 0;      // when the ping was received, µs since 1970 UTC; 0 = unknown
    double pathOffset = 0.0;      // distance travelled up to this row, m (set by the engine)
    double timeOffset = 0.0;      // time elapsed up to this row, s (set by the engine)
    int32_t sampleOffset = 0;     // start of this row's bytes in the sample store (set by the engine)
};

// 60,000 of these make the row ring; keep the record compact.
static_assert(sizeof(ScanRow) == 112, "ScanRow is expected to be 112 bytes");
