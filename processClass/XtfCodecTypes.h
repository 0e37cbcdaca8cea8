#pragma once
// Values exchanged with the XTF encoder and decoder: the codec configuration, one
// sonar frame as the frame assembler delivers it, and the result of every codec
// operation. Plain C++ so the codec can be tested, benchmarked and fuzzed alone.

#include <cstdint>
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

// One frame: its 256-byte packageInfo header and its channel-interleaved sample
// rows (port, starboard, down; increasing range), one byte per channel and row.
struct DbFrame {
    const uint8_t* header = nullptr;
    const uint8_t* data = nullptr;
    int32_t size = 0;                          // bytes at data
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
