#pragma once
// GPS side of the simulator: writes RMC (and optionally SGPFPS) sentences for
// the simulated vessel at a fixed rate of 1 to 10 Hz (fixes on the UTC grid of the
// rate, optionally late by a latency and with a spike now and then), as UDP datagrams to one given address
// (loopback unless remote sending is allowed explicitly) and/or to a
// pseudo-terminal, so the receiver's serial and UDP transports see real bytes.
#include "SimVesselTrack.h"

#include "netClass/Socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class SimGpsFeed
{
public:
    struct Config
    {
        SimVesselTrack::Config track;
        double rateHz = 1.0;                          // 1..10
        bool sgpfps = false;                          // also send SGPFPS after each RMC
        std::string talker = "GP";                    // RMC talker id
        std::optional<net::SocketAddress> udpTarget;  // nothing sent over UDP without it
        bool allowRemote = false;                     // permit a non-loopback udpTarget
        std::string ptyPath;                          // "" none, "auto" open our own pair
        // Like a receiver just switched on: status V and empty fields this long.
        double warmUpSeconds = 0.0;
        bool bundle = false;                          // GGA and RMC in one datagram, GGA first
        double noiseMetres = 0.0;                     // standard deviation of the position error
        unsigned noiseSeed = 1;
        // When the vessel starts its first line (UTC); unset: the start of the
        // feed plus the warm-up. The frame stream takes the same one to know
        // where the sonar is at each ping.
        std::chrono::system_clock::time_point epoch{};
        // Like a real receiver, fixes fall on the UTC grid of the rate (whole
        // seconds at 1 Hz) and each sentence leaves this long after its fix.
        double latencySeconds = 0.0;
        // > 0: every this many seconds one fix is thrown off by spikeMetres
        // (eastwards), as a receiver's multipath jump.
        double spikeEverySeconds = 0.0;
        double spikeMetres = 100.0;
    };

    SimGpsFeed() = default;
    ~SimGpsFeed();
    SimGpsFeed(const SimGpsFeed&) = delete;
    SimGpsFeed& operator=(const SimGpsFeed&) = delete;

    // Checks the configuration, opens the outputs and starts sending. On failure
    // returns false and error() says why in one line.
    bool start(const Config& config);
    void stop();
    bool isRunning() const { return m_running; }
    std::string error() const { return m_error; }
    // The pty slave a receiver should open (our own with "auto", else ptyPath).
    std::string ptySlavePath() const { return m_ptySlave; }
    uint64_t sentencesSent() const { return m_sent; }
    // The epoch the feed runs by (the configured one, or the one it chose at start).
    std::chrono::system_clock::time_point epoch() const { return m_epoch; }
    // UTC times (µs since 1970) of the fixes sent with a spike.
    std::vector<int64_t> spikeTimesUs() const;

    // Sentence writers, each ending in CR LF with a correct checksum.
    static std::string rmcSentence(const SimVesselTrack::State& s, std::chrono::system_clock::time_point utc,
                                   const std::string& talker = "GP");
    static std::string sgpfpsSentence(const SimVesselTrack::State& s, std::chrono::system_clock::time_point utc);
    // Without a fix (s == nullptr): RMC status V, GGA quality 0, fields empty.
    static std::string rmcNoFixSentence(std::chrono::system_clock::time_point utc, const std::string& talker = "GP");
    static std::string ggaSentence(const SimVesselTrack::State* s, std::chrono::system_clock::time_point utc,
                                   const std::string& talker = "GP");

private:
    void run();
    void send(const std::string& sentence);
    void closeOutputs();

    Config m_config;
    std::string m_error;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    net::Socket m_udp;
    int m_ptyFd = -1;
    std::string m_ptySlave;
    std::atomic<uint64_t> m_sent{0};
    std::chrono::system_clock::time_point m_epoch{};
    mutable std::mutex m_spikeLock;
    std::vector<int64_t> m_spikes;
};

} // namespace sim
