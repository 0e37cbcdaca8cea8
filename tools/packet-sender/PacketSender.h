#pragma once
// Sends synthetic sonar frames to a local port at a steady packet rate. Only the
// loopback address is accepted as destination: this tool must never put packets
// on a real network.

#include "FrameBuilder.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace sim {

struct SendOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 5008;
    double packetsPerSecond = 1000.0;
    double seconds = 10.0;
    uint64_t maxPackets = 0;         // 0: no limit besides the duration
    uint32_t firstFrame = 1;
    bool stampSendTime = true;       // steady-clock nanoseconds in every packet
    FrameSettings frame;
};

struct SendReport {
    bool ok = false;
    std::string error;
    uint64_t packetsSent = 0;
    uint64_t framesSent = 0;         // whole frames (all their packets sent)
    uint64_t sendErrors = 0;
    double elapsedSeconds = 0.0;
};

class PacketSender
{
public:
    explicit PacketSender(const SendOptions& options);

    // True for "127.0.0.1" and "localhost" only.
    static bool isAllowedDestination(const std::string& address);
    // Nanoseconds on the steady clock, as stamped into packets.
    static uint64_t nowNanoseconds();

    // Sends until the duration or packet limit is reached or *stop becomes true.
    SendReport run(const std::atomic<bool>* stop = nullptr);

private:
    SendOptions m_options;
    FrameBuilder m_builder;
};

} // namespace sim
