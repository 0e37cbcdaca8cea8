/*
 * Renders frames of simulated sonar samples, cuts them into packets of equal size and sends them
 * over UDP, to loopback destinations only. The thread in run() takes settings from the shared
 * device state, works out a pose, builds or reuses a frame, stamps number, depth and heading, then
 * picks the packets to lose, repeat, swap or damage. Callers on other threads get copies of the
 * truth record and the captured datagrams under a mutex for each, while the counters are atomic.
 * buildFrame() and poseAt() are const and work without the thread running.
 */
#include "SimFrameStream.h"

#include "FrameBuilder.h"
#include "netClass/Socket.h"
#include "sdk/packageInfo.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>

namespace sim {

using ZkSideScanSDK::packageInfo;

namespace {
// The largest row count a frame can hold. The division drops a part row, so 1000 free bytes at
// three channels would hold 333 rows, and the inner max() keeps a packet from counting as zero
// rows.
uint32_t maxRows()
{
    const int perPacket = std::max(1, (ZkSideScanSDK::packetSize - ZkSideScanSDK::kHeaderSize) / SimSeabed::kChannels);
    return static_cast<uint32_t>(perPacket) * ZkSideScanSDK::kFramePackets;
}

// The project never puts simulated data on a real network.
bool isLoopback(uint32_t ip) { return (ip >> 24) == 127; }
} // namespace

// The row count is clamped once and stays const, so frames keep their height when the settings
// change. A requested 0 becomes 1.
SimFrameStream::SimFrameStream(SimDeviceState& state, const FrameStreamOptions& options)
    : m_state(state), m_options(options),
      m_dataHeight(std::clamp<uint32_t>(options.dataHeight, 1, maxRows())), m_seabed(options.seabed)
{
}

SimFrameStream::~SimFrameStream()
{
    // The thread writes m_truthFile and reads the other members, so it has to be over before the
    // file is closed and the members go.
    stop();
    if (m_truthFile)
        std::fclose(m_truthFile);
}

std::vector<SimFrameTruth> SimFrameStream::truthRecord() const
{
    std::lock_guard<std::mutex> lock(m_truthLock);
    return m_truth;
}

// The field order must match the header line that placeFrame() writes. Nine decimals of a degree
// resolve about 0.1 mm of latitude.
std::string SimFrameStream::truthLine(const SimFrameTruth& t)
{
    char line[320];
    std::snprintf(line, sizeof line, "%u,%lld,%.9f,%.9f,%.3f,%.9f,%.9f,%.3f,%.2f,%.3f,%.3f,%.3f,%.3f\n", t.frame,
                  static_cast<long long>(t.sentUs), t.vesselLatitude, t.vesselLongitude, t.vesselHeading,
                  t.sonarLatitude, t.sonarLongitude, t.sonarHeading, t.depth, t.layback, t.east, t.north, t.altitude);
    return line;
}

SimSeabed::Pose SimFrameStream::poseAt(std::chrono::system_clock::time_point when, uint32_t frameNumber,
                                       double range) const
{
    if (!m_options.track)
        return m_seabed.poseOfPing(frameNumber, range);
    const double seconds = std::chrono::duration<double>(when - m_options.epoch).count();
    const SimVesselTrack::State sonar = SimVesselTrack(*m_options.track).towfishAt(seconds, m_options.towfish);
    return m_seabed.poseAt(sonar.east, sonar.north, sonar.heading, range);
}

// Runs for a reused burst frame too, so its stamps replace those of the frame before. The truth is
// recorded before packets are dropped or sent, so a frame that loses all its packets still has an
// entry.
void SimFrameStream::placeFrame(uint32_t frameNumber, std::chrono::system_clock::time_point now,
                                const SimSeabed::Pose& pose, std::vector<uint8_t>& frame)
{
    if (!m_options.track)
        return;
    using namespace std::chrono;
    const SimVesselTrack track(*m_options.track);
    const double seconds = duration<double>(now - m_options.epoch).count();
    const SimVesselTrack::State vessel = track.at(seconds);
    const SimVesselTrack::State sonar = track.towfishAt(seconds, m_options.towfish);
    const bool towed = m_options.towfish.cableOut > 0.0;
    SimFrameTruth t;
    t.frame = frameNumber;
    t.sentUs = duration_cast<microseconds>(now.time_since_epoch()).count();
    t.vesselLatitude = vessel.latitude;
    t.vesselLongitude = vessel.longitude;
    t.vesselHeading = vessel.heading;
    t.sonarLatitude = sonar.latitude;
    t.sonarLongitude = sonar.longitude;
    t.sonarHeading = sonar.heading;
    t.depth = towed ? m_options.towfish.depth : 0.0;
    t.layback = towed ? m_options.towfish.layback() : 0.0;
    t.east = pose.east;
    t.north = pose.north;
    t.altitude = pose.altitude;

    // The sonar's own sensors: its pressure (depth x 100) and, with a compass,
    // its heading. Navigation is the host's business, not the sonar's.
    const float press = float(t.depth * 100.0);
    const float yaw = float(m_options.compass ? t.sonarHeading : 0.0);
    const size_t psize = static_cast<size_t>(ZkSideScanSDK::packetSize);
    // Every packet has its own header, so each gets the values; a depth of 12.5 m is stamped as
    // 1250. memcpy is used because a packet in the byte buffer need not be aligned for the header
    // type.
    for (size_t at = 0; at + psize <= frame.size(); at += psize) {
        std::memcpy(frame.data() + at + offsetof(packageInfo, press), &press, sizeof press);
        std::memcpy(frame.data() + at + offsetof(packageInfo, yaw), &yaw, sizeof yaw);
    }

    if (!m_options.truthFile.empty()) {
        // Opened at the first frame that has a track, which empties an existing file. If opening
        // fails, the next frame tries again.
        if (!m_truthFile) {
            m_truthFile = std::fopen(m_options.truthFile.c_str(), "w");
            if (m_truthFile)
                std::fputs("frame,sent_us,vessel_lat,vessel_lon,vessel_heading,sonar_lat,sonar_lon,sonar_heading,"
                           "depth_m,layback_m,east_m,north_m,altitude_m\n", m_truthFile);
        }
        if (m_truthFile) {
            std::fputs(truthLine(t).c_str(), m_truthFile);
            std::fflush(m_truthFile);
        }
    }
    std::lock_guard<std::mutex> lock(m_truthLock);
    if (m_truth.size() < m_options.keepTruth)
        m_truth.push_back(t);
}

int SimFrameStream::packetsPerFrame() const
{
    FrameSettings fs;
    fs.dataHeight = m_dataHeight;
    return FrameBuilder(fs).packetsPerFrame();
}

// Takes the pose of the frame number even when a track is configured; run() passes the result of
// poseAt() to the other overload.
std::vector<uint8_t> SimFrameStream::buildFrame(uint32_t frameNumber, const SonarSettings& s) const
{
    return buildFrame(frameNumber, s, m_seabed.poseOfPing(frameNumber, s.range));
}

std::vector<uint8_t> SimFrameStream::buildFrame(uint32_t frameNumber, const SonarSettings& s,
                                                const SimSeabed::Pose& pose) const
{
    FrameSettings fs;
    fs.dataHeight = m_dataHeight;
    fs.maxDist = s.range;
    fs.workCycle = s.effectivePeriod();
    fs.acousticVelocity = s.soundSpeed;
    fs.deviceName = m_options.deviceName;
    const FrameBuilder builder(fs);
    const int packets = builder.packetsPerFrame();
    const int rowsPerPacket = builder.rowsPerPacket();
    const size_t psize = static_cast<size_t>(builder.packetSize());

    // The frame's rows as the seabed renders them, padded to whole packets.
    const size_t frameRows = static_cast<size_t>(packets) * static_cast<size_t>(rowsPerPacket);
    // Zero filled because the last packet can reach beyond m_dataHeight: with 7 packets of 300
    // rows, 2000 rendered rows leave 100 zero rows at the end.
    std::vector<uint8_t> rows(frameRows * SimSeabed::kChannels, 0);
    m_seabed.renderPing(pose, frameNumber, s, m_dataHeight, rows.data());

    std::vector<uint8_t> out(static_cast<size_t>(packets) * psize);
    for (int i = 0; i < packets; ++i) {
        uint8_t* p = out.data() + static_cast<size_t>(i) * psize;
        // Has to come first, since the header fields and samples set below replace parts of what
        // it writes.
        builder.buildPacket(frameNumber, i, p);
        packageInfo h;
        std::memcpy(&h, p, sizeof h);
        h.tvgSet = 0;
        h.power = s.power;
        h.sigModel = s.sigMode;
        h.TVGA = s.tvgA;
        h.TVGB = s.tvgB;
        h.TVGC = s.tvgC;
        h.brightness = s.brightness;
        h.dynImprove = s.dynImprove;
        h.chirpPulstT = s.chirpPulse;
        // Range per row: 100 m over 2000 rows gives 0.05 m.
        h.distReso = s.range / static_cast<float>(m_dataHeight);
        std::memcpy(p, &h, sizeof h);
        const size_t bytes = static_cast<size_t>(rowsPerPacket) * SimSeabed::kChannels;
        std::memcpy(p + sizeof h, rows.data() + static_cast<size_t>(i) * bytes, bytes);
    }
    return out;
}

std::vector<uint8_t> SimFrameStream::capturedPackets() const
{
    std::lock_guard<std::mutex> lock(m_captureLock);
    return m_captured;
}

// Called only after a successful send, so a dropped packet takes no place, a duplicate takes one
// of its own, and a corrupted packet is kept as it was sent.
void SimFrameStream::capture(const uint8_t* packet, size_t size)
{
    std::lock_guard<std::mutex> lock(m_captureLock);
    if (m_capturedCount >= m_options.capturePackets)
        return;
    m_captured.insert(m_captured.end(), packet, packet + size);
    ++m_capturedCount;
}

void SimFrameStream::pause(double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Waits in steps of at most 20 ms so that a stop request soon ends even a long pause. The
    // lower bound of 1 ms covers a rest that truncates to 0, which would make the loop spin.
    while (m_running.load() && std::chrono::steady_clock::now() < until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        WhileThread::msleep(static_cast<int>(std::clamp<long long>(left.count(), 1, 20)));
    }
}

void SimFrameStream::run()
{
    net::Socket socket(net::Socket::Type::Udp);
    std::mt19937 rng(m_options.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const size_t psize = static_cast<size_t>(ZkSideScanSDK::packetSize);
    const bool burst = m_options.burstPacketsPerSecond > 0;
    const auto packetInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(burst ? 1.0 / m_options.burstPacketsPerSecond : 0.0));
    uint32_t frameNumber = 1;
    auto nextFrame = std::chrono::steady_clock::now();
    auto nextPacket = nextFrame;
    std::vector<uint8_t> frame;
    uint64_t builtGeneration = ~uint64_t{0};
    std::chrono::steady_clock::time_point firstFrame{};
    bool streamed = false;

    while (m_running.load()) {
        // Tested between frames, so a frame under way is finished. Neither streamed nor firstFrame
        // is reset, so once the time is up each later pass ends here until the thread stops.
        if (streamed && m_options.stopAfterSeconds > 0
            && std::chrono::steady_clock::now() - firstFrame >= std::chrono::duration<double>(m_options.stopAfterSeconds)) {
            m_stopped.store(true);   // commands still answer; only the data is gone
            WhileThread::msleep(20);
            continue;
        }
        // Read before the settings on purpose: if a change slips in between, the frame is filed
        // under the old generation and a burst builds it again. The other way round, old settings
        // could stay filed under the new generation.
        const uint64_t generation = m_state.generation();
        const SonarSettings s = m_state.settings();
        if (!s.started || !s.hasDestination()) {
            WhileThread::msleep(10);
            // Moves both deadlines along while idle, so no sending time is owed once the sonar
            // starts.
            nextFrame = nextPacket = std::chrono::steady_clock::now();
            continue;
        }
        if (!isLoopback(s.destIp)) {
            m_refused.fetch_add(1);
            WhileThread::msleep(100);
            continue;
        }
        if (!streamed) {
            streamed = true;
            firstFrame = std::chrono::steady_clock::now();
        }
        const net::SocketAddress dest{s.destIp, s.destPort};
        // A burst repeats one rendered frame with new numbers: rendering every ping
        // would cap the packet rate far below what a stress test asks for.
        const auto now = std::chrono::system_clock::now();
        const SimSeabed::Pose pose = poseAt(now, frameNumber, s.range);
        if (!burst || generation != builtGeneration || frame.empty()) {
            frame = buildFrame(frameNumber, s, pose);
            builtGeneration = generation;
        }
        const size_t packets = frame.size() / psize;
        for (size_t i = 0; i < packets; ++i)
            FrameBuilder::setFrameNumber(frame.data() + i * psize, frameNumber);
        placeFrame(frameNumber, now, pose, frame);

        std::vector<size_t> order;
        for (size_t i = 0; i < packets; ++i) {
            // A draw is at least 0 and below 1, so a probability of 0 never hits and 1 always
            // does. Only a packet that survives this draw can be duplicated.
            if (chance(rng) < m_options.packetLoss)
                continue;
            order.push_back(i);
            if (chance(rng) < m_options.duplicate)
                order.push_back(i);
        }
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            // The index moves on after a swap, so one packet can be carried several places: hits
            // at 0 and 1 turn 0,1,2,3 into 1,2,0,3.
            if (chance(rng) < m_options.reorder)
                std::swap(order[i], order[i + 1]);
        }
        for (size_t k = 0; k < order.size() && m_running.load(); ++k) {
            const uint8_t* p = frame.data() + order[k] * psize;
            std::vector<uint8_t> copy;
            // The damage goes into a copy, because the frame must stay intact for the packet's
            // duplicate and, in a burst, for later frames.
            if (chance(rng) < m_options.corruptHeader) {
                // A width code nobody knows and an impossible row count.
                copy.assign(p, p + psize);
                copy[1] = 0xEE;
                copy[12] = 0xFF;
                copy[13] = 0xFF;
                p = copy.data();
            }
            if (socket.sendTo(p, psize, dest) > 0) {
                m_packets.fetch_add(1);
                if (m_options.capturePackets > 0)
                    capture(p, psize);
            }
            if (burst) {
                // The deadline advances by a fixed step, so small delays even out. A lead of up to
                // 1 ms is not slept off: at 0.5 ms per packet a few go out together before a
                // pause.
                nextPacket += packetInterval;
                const auto now = std::chrono::steady_clock::now();
                if (nextPacket < now - std::chrono::milliseconds(100))
                    nextPacket = now;   // far behind: do not try to catch up at once
                else if (nextPacket > now + std::chrono::milliseconds(1))
                    pause(std::chrono::duration<double>(nextPacket - now).count());
            }
        }
        // Counted and numbered even if every packet was dropped, so a fully lost frame shows up as
        // a gap in the numbers received.
        m_frames.fetch_add(1);
        ++frameNumber;
        if (!burst) {
            // The floor of 5 ms limits this to 200 frames per second even for a period of 0.
            // Stepping from the last deadline, not from now, keeps rendering time from stretching
            // the period.
            nextFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(std::max(0.005f, s.effectivePeriod())));
            const auto now = std::chrono::steady_clock::now();
            if (nextFrame < now)
                nextFrame = now;   // fell behind: do not try to catch up in a burst
            pause(std::chrono::duration<double>(nextFrame - now).count());
        }
    }
}

} // namespace sim
