/*
 * Sends prebuilt frames over UDP to the loopback address at a fixed average rate. run checks the
 * options, opens the socket and builds a set of frame images before the clock starts. Its loop
 * then works out from the elapsed time which packets are due, copies each from an image, patches
 * its frame number and time stamp, and sends it. Failed sends are counted and do not end the run.
 */
#include "PacketSender.h"

#include "netClass/Socket.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace sim {

namespace {
// Distinct frame images cycled through, so frames differ without building each one.
constexpr uint32_t kPatternFrames = 64;
}

PacketSender::PacketSender(const SendOptions& options)
    : m_options(options), m_builder(options.frame)
{
}

bool PacketSender::isAllowedDestination(const std::string& address)
{
    return address == "127.0.0.1" || address == "localhost";
}

uint64_t PacketSender::nowNanoseconds()
{
    // The epoch of the steady clock is arbitrary, so only differences between two readings mean
    // anything.
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

SendReport PacketSender::run(const std::atomic<bool>* stop)
{
    SendReport report;
    if (!isAllowedDestination(m_options.address)) {
        report.error = "refusing destination " + m_options.address + ": only 127.0.0.1 is allowed";
        return report;
    }
    // Written as a negated comparison so that NaN is refused as well.
    if (!(m_options.packetsPerSecond > 0.0) || !(m_options.seconds > 0.0)) {
        report.error = "rate and duration must be positive";
        return report;
    }
    net::Socket socket(net::Socket::Type::Udp);
    if (!socket.isOpen()) {
        report.error = "cannot open a UDP socket: " + socket.lastErrorString();
        return report;
    }
    // The address text only decides whether to send; the destination itself is always loopback.
    const net::SocketAddress to = net::SocketAddress::loopback(m_options.port);

    const size_t packetSize = size_t(m_builder.packetSize());
    const int perFrame = m_builder.packetsPerFrame();
    std::vector<std::vector<uint8_t>> patterns;
    patterns.reserve(kPatternFrames);
    for (uint32_t i = 0; i < kPatternFrames; ++i)
        patterns.push_back(m_builder.buildFrame(i));
    std::vector<uint8_t> packet(packetSize);

    uint64_t total = uint64_t(std::llround(m_options.packetsPerSecond * m_options.seconds));
    if (m_options.maxPackets > 0 && m_options.maxPackets < total)
        total = m_options.maxPackets;

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double interval = 1.0 / m_options.packetsPerSecond;
    uint64_t next = 0;   // index of the next packet to send
    while (next < total && !(stop && stop->load())) {
        // Packet k is due at start + k * interval. Send everything that is due, then
        // sleep until the next one: the rate is exact on average and the thread does
        // not spin, at the price of small bursts when the sleep overshoots.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // The + 1 is there because packet 0 is due at once. At 1000 packets/s, 2.5 ms after the
        // start gives 2 + 1 = 3, so packets 0, 1 and 2 are due and the next wake-up is at 3 ms.
        uint64_t due = uint64_t(elapsed / interval) + 1;
        if (due > total)
            due = total;
        for (; next < due; ++next) {
            // With 3 packets per frame, packet 7 is packet 1 of frame index 2, numbered 3 when
            // firstFrame is 1.
            const uint64_t frameIndex = next / uint64_t(perFrame);
            const int inFrame = int(next % uint64_t(perFrame));
            const uint32_t frameNumber = m_options.firstFrame + uint32_t(frameIndex);
            std::memcpy(packet.data(),
                        patterns[frameIndex % kPatternFrames].data() + size_t(inFrame) * packetSize, packetSize);
            // The image carries its pattern number, 0 to 63, which would repeat; the running
            // number replaces it in the copy.
            FrameBuilder::setFrameNumber(packet.data(), frameNumber);
            if (m_options.stampSendTime)
                FrameBuilder::setTimestamp(packet.data(), nowNanoseconds());
            if (socket.sendTo(packet.data(), packetSize, to) == long(packetSize))
                ++report.packetsSent;
            else
                ++report.sendErrors;
            if (inFrame == perFrame - 1)
                ++report.framesSent;
        }
        if (next >= total)
            break;
        // Counted from start and not from now, so a late wake-up does not shift the packets after
        // it.
        const auto wake = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(double(next) * interval));
        std::this_thread::sleep_until(wake);
    }
    report.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A run ended early through *stop still counts as ok.
    report.ok = report.sendErrors == 0;
    if (!report.ok)
        report.error = "some packets could not be sent";
    return report;
}

} // namespace sim
