/*
 * Computes synthetic sonar packets from the settings, a frame number and a packet index alone, so
 * the same inputs give the same bytes. The constructor fixes how many rows fit in a packet and how
 * many packets make a frame; buildFrame calls buildPacket for each index, which writes the header
 * and takes every sample from sampleAt. The static setters then patch single header fields in
 * finished packets.
 */
#include "FrameBuilder.h"

#include "sdk/packageInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

using ZkSideScanSDK::packageInfo;

FrameBuilder::FrameBuilder(const FrameSettings& settings)
    : m_settings(settings),
      m_packetSize(ZkSideScanSDK::packetSize),
      m_rowsPerPacket(std::max(1, (ZkSideScanSDK::packetSize - ZkSideScanSDK::kHeaderSize) / kChannels))
{
    // At least one row, because dataHeight is a divisor in sampleAt and buildPacket. The packet
    // count rounds up: with 253 rows per packet, 600 rows need (600 + 252) / 253 = 3 packets.
    m_settings.dataHeight = std::max<uint32_t>(1, m_settings.dataHeight);
    const uint32_t packets = (m_settings.dataHeight + uint32_t(m_rowsPerPacket) - 1) / uint32_t(m_rowsPerPacket);
    // A frame buffer holds at most kFramePackets packets.
    m_packetsPerFrame = int(std::min<uint32_t>(packets, ZkSideScanSDK::kFramePackets));
}

uint8_t FrameBuilder::sampleAt(uint32_t frame, uint32_t row, int channel) const
{
    // A cheap hash gives speckle; the shape is water column, a seabed return and
    // its fading with range, with a slowly wandering bottom so the image moves.
    uint32_t h = frame * 2654435761u ^ row * 2246822519u ^ uint32_t(channel) * 3266489917u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // The low five bits give noise from 0 to 31, so the water column below stays between 8 and 23.
    const int noise = int(h & 31);
    const float reso = m_settings.maxDist / float(m_settings.dataHeight);
    const float range = float(row) * reso;
    const float bottom = m_settings.bottomDepth * (1.0f + 0.15f * std::sin(float(frame) * 0.01f));
    if (range < bottom)
        return uint8_t(8 + noise / 2);
    // Port and starboard fall to 1/e over 60 % of the range: at 50 m, an echo 30 m past the bottom
    // drops from 200 to 73 before noise. The third channel fades within a few metres.
    const float fade = std::exp(-(range - bottom) / (m_settings.maxDist * 0.6f));
    const int level = channel == 2 ? int(220.0f * std::exp(-(range - bottom) * 2.0f)) : int(200.0f * fade);
    return uint8_t(std::clamp(level + noise, 0, 255));
}

void FrameBuilder::buildPacket(uint32_t frameNumber, int index, uint8_t* dest) const
{
    // Clears whatever dest held, including payload bytes left over when the payload is no multiple
    // of kChannels.
    std::memset(dest, 0, size_t(m_packetSize));
    packageInfo h{};
    h.packType = 1;
    h.dataWidth = 0;
    h.numPerRow = kChannels;
    h.numPerCol = uint16_t(std::min<uint32_t>(m_settings.dataHeight, 0xFFFF));
    h.rowNumPerPack = uint16_t(m_rowsPerPacket);
    h.rowSerialNum = uint16_t(index * m_rowsPerPacket);
    h.packSerialNum = uint16_t(index);
    h.packNumPerFrame = uint16_t(m_packetsPerFrame);
    h.frameSerialNum = frameNumber;
    std::memcpy(h.deviceName, m_settings.deviceName.data(),
                std::min(m_settings.deviceName.size(), sizeof h.deviceName));
    h.acousticVelocity = m_settings.acousticVelocity;
    h.dataHeight = m_settings.dataHeight;
    h.maxDist = m_settings.maxDist;
    h.distReso = m_settings.maxDist / float(m_settings.dataHeight);
    h.workCycle = m_settings.workCycle;
    h.brightness = 8;
    std::memcpy(dest, &h, sizeof h);

    uint8_t* payload = dest + sizeof h;
    const uint32_t firstRow = uint32_t(index) * uint32_t(m_rowsPerPacket);
    for (int r = 0; r < m_rowsPerPacket; ++r) {
        for (int c = 0; c < kChannels; ++c)
            payload[r * kChannels + c] = sampleAt(frameNumber, firstRow + uint32_t(r), c);
    }
}

std::vector<uint8_t> FrameBuilder::buildFrame(uint32_t frameNumber) const
{
    std::vector<uint8_t> out(size_t(m_packetsPerFrame) * size_t(m_packetSize));
    for (int i = 0; i < m_packetsPerFrame; ++i)
        buildPacket(frameNumber, i, out.data() + size_t(i) * size_t(m_packetSize));
    return out;
}

void FrameBuilder::setFrameNumber(uint8_t* packet, uint32_t frameNumber)
{
    // Copied bytewise in host byte order, as a packet buffer need not be aligned for the field.
    std::memcpy(packet + offsetof(packageInfo, frameSerialNum), &frameNumber, sizeof frameNumber);
}

void FrameBuilder::setTimestamp(uint8_t* packet, uint64_t nanoseconds)
{
    std::memcpy(packet + kTimestampOffset, &nanoseconds, sizeof nanoseconds);
}

uint64_t FrameBuilder::timestampOf(const uint8_t* packet)
{
    uint64_t ns;
    std::memcpy(&ns, packet + kTimestampOffset, sizeof ns);
    return ns;
}

// Ties the plain number in the header to the real struct layout: moving reserve2 stops the build.
static_assert(FrameBuilder::kTimestampOffset == offsetof(packageInfo, reserve2));

} // namespace sim
