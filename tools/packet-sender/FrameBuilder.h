#pragma once
// Builds the packets of synthetic sonar frames exactly as the sonar puts them on
// the wire: 8-bit samples, three channels (port, starboard, downscan) interleaved
// per row, as many rows per packet as fit in the 760-byte payload.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct FrameSettings {
    uint32_t dataHeight = 600;      // range samples per channel
    float maxDist = 50.0f;          // working range, m
    float workCycle = 0.1f;         // ping period, s
    float acousticVelocity = 1500.0f;
    float bottomDepth = 12.0f;      // m, where the seabed echo starts
    std::string deviceName = "OQ-SIM";
};

class FrameBuilder
{
public:
    static constexpr int kChannels = 3;
    // Offset of the send time stamp inside the header's first reserved block after
    // frameSerialNum; receivers ignore it, measuring tools read it back.
    static constexpr size_t kTimestampOffset = 24;

    explicit FrameBuilder(const FrameSettings& settings = {});

    const FrameSettings& settings() const { return m_settings; }
    int packetSize() const { return m_packetSize; }
    int rowsPerPacket() const { return m_rowsPerPacket; }
    int packetsPerFrame() const { return m_packetsPerFrame; }

    // Writes packet `index` (0 .. packetsPerFrame()-1) of frame `frameNumber` into
    // dest, which holds packetSize() bytes.
    void buildPacket(uint32_t frameNumber, int index, uint8_t* dest) const;
    // All packets of a frame, back to back.
    std::vector<uint8_t> buildFrame(uint32_t frameNumber) const;

    // Header fields a sender changes on prebuilt packets without rebuilding them.
    static void setFrameNumber(uint8_t* packet, uint32_t frameNumber);
    static void setTimestamp(uint8_t* packet, uint64_t nanoseconds);
    static uint64_t timestampOf(const uint8_t* packet);

private:
    uint8_t sampleAt(uint32_t frame, uint32_t row, int channel) const;

    FrameSettings m_settings;
    int m_packetSize;
    int m_rowsPerPacket;
    int m_packetsPerFrame;
};

} // namespace sim
