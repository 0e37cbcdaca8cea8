#pragma once
// Streams frames of the simulated seabed, while the sonar is started, to the data
// destination that command code 0 set: one packet per UDP datagram, 8-bit samples,
// three channels, the header reflecting the current settings. Switches add packet
// loss, duplication, reordering, corrupt headers, or a burst at a fixed packet rate.

#include "SimDeviceState.h"
#include "SimSeabed.h"
#include "SimVesselTrack.h"
#include "processClass/WhileThread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct FrameStreamOptions {
    uint32_t dataHeight = 2000;          // rows per frame
    double packetLoss = 0.0;             // probabilities 0..1 per packet
    double duplicate = 0.0;
    double reorder = 0.0;
    double corruptHeader = 0.0;
    double burstPacketsPerSecond = 0.0;  // > 0: ignore the ping period, send at this rate
    uint32_t seed = 1;
    double stopAfterSeconds = 0.0;       // > 0: no more frames this long after the first
    std::string deviceName = "OQ7105SIM000001";
    // > 0: keep a copy of the first this many datagrams sent, for a test to compare
    // with what a receiver kept. 0 (the default) keeps nothing and costs nothing.
    size_t capturePackets = 0;
    // Where the sonar is, for the frames' own depth and heading and for the truth
    // record: the vessel's track since its epoch (the GPS feed's) and, towed, the
    // towfish behind it. Without a track the frames carry neither.
    std::optional<SimVesselTrack::Config> track;
    std::chrono::system_clock::time_point epoch{};
    SimVesselTrack::Towfish towfish;   // cableOut 0: the sonar is at the antenna
    bool compass = false;              // yaw carries the sonar's true heading
    // > 0: keep the truth of this many frames for truthRecord(); a truth file
    // gets one line per frame in any case.
    size_t keepTruth = 0;
    std::string truthFile;
    // The seabed the frames show: kind, objects on it, the towfish's altitude.
    // With a track every ping shows the ground under the towfish's pose at the
    // moment it leaves; without one the sonar runs north from the origin.
    SimSeabed::Config seabed;
    // Where to write the seabed's objects (SimObject::writeTruth) at start.
    std::string objectsTruthFile;
};

// Where the sonar really was when a frame left, for tests to hold a product
// against. Never in the packets.
struct SimFrameTruth {
    uint32_t frame = 0;
    int64_t sentUs = 0;              // UTC µs since 1970 as its first packet leaves
    double vesselLatitude = 0, vesselLongitude = 0, vesselHeading = 0;
    double sonarLatitude = 0, sonarLongitude = 0, sonarHeading = 0;
    double depth = 0;                // m below the surface
    double layback = 0;              // m behind the antenna along the track
    double east = 0, north = 0;      // sonar, m from the survey origin
    double altitude = 0;             // m above the bottom
};

class SimFrameStream : public WhileThread
{
public:
    SimFrameStream(SimDeviceState& state, const FrameStreamOptions& options);
    ~SimFrameStream() override;

    // Builds the packets of frame `frameNumber` for the given settings, back to
    // back (packetSize bytes each). Public so tests and tools can look at frames
    // without a socket.
    std::vector<uint8_t> buildFrame(uint32_t frameNumber, const SonarSettings& settings) const;
    // The same, the seabed seen from the given pose (what a frame sent with a track shows).
    std::vector<uint8_t> buildFrame(uint32_t frameNumber, const SonarSettings& settings, const SimSeabed::Pose& pose) const;
    // Where the sonar is at a moment (the track since the epoch, the towfish behind
    // it), for a range setting; without a track, the pose of the frame number.
    SimSeabed::Pose poseAt(std::chrono::system_clock::time_point when, uint32_t frameNumber, double range) const;
    const SimSeabed& seabed() const { return m_seabed; }
    int packetsPerFrame() const;
    uint32_t dataHeight() const { return m_dataHeight; }

    uint64_t framesSent() const { return m_frames.load(); }
    uint64_t packetsSent() const { return m_packets.load(); }
    // Frames not sent because the destination is not a loopback address.
    uint64_t refusedFrames() const { return m_refused.load(); }
    // True once the stream has stopped for good (stopAfterSeconds elapsed).
    bool hasStopped() const { return m_stopped.load(); }
    // The datagrams kept (FrameStreamOptions::capturePackets), back to back in
    // sending order, packetSize bytes each.
    std::vector<uint8_t> capturedPackets() const;
    // The truth of the frames sent so far (FrameStreamOptions::keepTruth of them).
    std::vector<SimFrameTruth> truthRecord() const;
    // One truth line: frame, sent_us, vessel lat, lon, heading, sonar lat, lon,
    // heading, depth, layback, east, north, altitude (the truth file's columns,
    // after its header line).
    static std::string truthLine(const SimFrameTruth& t);

protected:
    void run() override;

private:
    void pause(double seconds);
    void capture(const uint8_t* packet, size_t size);
    // The sonar at the moment the frame leaves: stamps its depth (and heading)
    // into the frame's packets and records the truth.
    void placeFrame(uint32_t frameNumber, std::chrono::system_clock::time_point now, const SimSeabed::Pose& pose,
                    std::vector<uint8_t>& frame);

    SimDeviceState& m_state;
    const FrameStreamOptions m_options;
    const uint32_t m_dataHeight;
    SimSeabed m_seabed;
    std::atomic<uint64_t> m_frames{0};
    std::atomic<uint64_t> m_packets{0};
    std::atomic<uint64_t> m_refused{0};
    std::atomic<bool> m_stopped{false};
    mutable std::mutex m_captureLock;
    std::vector<uint8_t> m_captured;
    size_t m_capturedCount = 0;
    mutable std::mutex m_truthLock;
    std::vector<SimFrameTruth> m_truth;
    std::FILE* m_truthFile = nullptr;
};

} // namespace sim
