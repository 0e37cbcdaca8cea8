#pragma once
// The pings of a recording in file order: where each one starts in the file, its
// time and its navigation, so that replay can seek by time and rebuild the track
// up to any ping without reading the file again. Built on a thread of its own
// while the replay reads the same file; read by the replay thread and the UI.
// About 80 bytes a ping: an hour at 15 pings/s is about 4 MB.

#include "sdk/packageInfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class ReplayIndex
{
public:
    struct Ping {
        int64_t offset = 0;        // FrameReader::frameOffset() of the ping
        int64_t timeUs = 0;        // replay time, microseconds since 1970 UTC (see pingTimeUs)
        uint32_t frameNumber = 0;
        double longitude = 0.0;    // as recorded (NaN or 0, 0: no position)
        double latitude = 0.0;
        float heading = 0.0f;
        float speed = 0.0f;
        float maxDist = 0.0f;
        double pathBefore = 0.0;   // the drawing engine's path offset before this ping, m
        double timeBefore = 0.0;   // and its time offset, s
    };

    // Pings whose times step by more than this are a gap in the recording
    // (a reconnection, a paused sonar): paced replay passes over it in
    // FileLoader::kGapPlayedUs.
    static constexpr int64_t kGapUs = 5'000'000;

    // The replay time of a ping after one at `previousUs` (-1 for the first): the
    // time it was received or recorded; a ping without one (older recordings)
    // comes one ping period after the one before. Never earlier than the ping
    // before, so times only grow and a seek by time finds one place.
    static int64_t pingTimeUs(const ZkSideScanSDK::packageInfo& header, int64_t previousUs);

    void clear();
    // Appends the ping read at `offset` (the indexer thread).
    void add(const ZkSideScanSDK::packageInfo& header, int64_t offset);
    // Marks the index whole: every ping of the file is in it.
    void finish();
    bool finished() const { return m_finished.load(); }

    int64_t size() const;
    // False when `i` is not (yet) in the index.
    bool at(int64_t i, Ping& out) const;
    // The last ping at or before `timeUs` (0 when the time lies before the first);
    // -1 while the index is empty.
    int64_t pingAtTime(int64_t timeUs) const;
    int64_t firstTimeUs() const;
    int64_t lastTimeUs() const;
    // Pings first..last (clamped), in order.
    std::vector<Ping> range(int64_t first, int64_t last) const;

private:
    mutable std::mutex m_lock;
    std::vector<Ping> m_pings;
    double m_path = 0.0;
    double m_time = 0.0;
    std::atomic<bool> m_finished{false};
};
