#pragma once
// Values exchanged with the XTF encoder and decoder: the codec configuration, one
// sonar frame as the frame assembler delivers it, and the result of every codec
// operation. Plain C++ so the codec can be tested, benchmarked and fuzzed alone.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct XtfConfig {
    std::string sonarName = "GenericSonar";   // UTF-8, written to SonarName
    std::string fileName = "output.xtf";      // UTF-8, written to ThisFileName
    int32_t channels = 2;                      // 1-3 open, 2 or 3 encode frames
    int32_t samplesPerChannel = 2048;          // written to every CHANINFO
    int32_t bytesPerSample = 1;                // frames are encoded with 1 only
    float portFrequency = 500000.0f;           // Hz
    float starboardFrequency = 500000.0f;      // Hz
    float downFrequency = 200000.0f;           // Hz
    float furtherValue = 100.0f;               // carried along, not used by the codec
    // Write port and starboard only, also from 3-channel frames: the file then
    // declares two sonar channels and no bathymetry channel, a layout every XTF
    // reader takes.
    bool sidescanOnly = false;
};

// Where the sonar itself was at a ping, for a caller that knows more than the
// frame's raw antenna position (a towfish behind the boat). NaN: not known.
struct XtfSensorPose {
    double latitude = std::numeric_limits<double>::quiet_NaN();    // degrees
    double longitude = std::numeric_limits<double>::quiet_NaN();
    double heading = std::numeric_limits<double>::quiet_NaN();     // degrees from true north
    double depth = std::numeric_limits<double>::quiet_NaN();       // m below the surface
    double altitude = std::numeric_limits<double>::quiet_NaN();    // m above the bottom
    double layback = std::numeric_limits<double>::quiet_NaN();     // m behind the antenna
    double cableOut = std::numeric_limits<double>::quiet_NaN();    // m
};

// One frame: its 256-byte packageInfo header and its channel-interleaved sample
// rows (port, starboard, down; increasing range), one byte per channel and row.
// Without a sensor pose the sensor fields of the ping take the frame's own
// position and heading.
struct DbFrame {
    const uint8_t* header = nullptr;
    const uint8_t* data = nullptr;
    int32_t size = 0;                          // bytes at data
    const XtfSensorPose* sensor = nullptr;
};

struct XtfResult {
    std::vector<uint8_t> data;
    bool ok = false;
    std::string error;                         // empty on success

    static XtfResult failure(std::string text)
    {
        XtfResult r;
        r.error = std::move(text);
        return r;
    }
};
