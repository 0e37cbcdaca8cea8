/*
 * Keeps the pings of a recording in a growing list and answers lookups by position, by time and by
 * range. One mutex guards the list and the running path and time sums, so lookups may run while
 * pings are still being added. Results are handed out as copies, because an append can move the
 * list's storage. Ping times never decrease, and the binary search by time depends on that.
 */
#include "processClass/ReplayIndex.h"

#include "processClass/DrawingEngine.h"
#include "processClass/RowFromHeader.h"

#include <algorithm>
#include <cmath>

using ZkSideScanSDK::packageInfo;

int64_t ReplayIndex::pingTimeUs(const packageInfo& header, int64_t previousUs)
{
    const int64_t own = ZkSideScanSDK::receptionTimeUs(header);
    // With a previous time of 10,000,000, an own time of 9,500,000 is raised to 10,000,000, so
    // neighbours may share a time.
    if (own > 0)
        return previousUs < 0 ? own : std::max(own, previousUs);
    if (previousUs < 0)
        return 0;
    // A workCycle of 0.2 gives a step of 200,000 µs; zero, negative, non-finite values or 60 and
    // above fall back to 100,000.
    const double period = header.workCycle;
    const int64_t step = std::isfinite(period) && period > 0.0 && period < 60.0 ? int64_t(period * 1e6) : 100'000;
    return previousUs + step;
}

void ReplayIndex::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pings.clear();
    m_path = m_time = 0.0;
    m_finished.store(false);
}

void ReplayIndex::add(const packageInfo& header, int64_t offset)
{
    Ping p;
    p.offset = offset;
    p.frameNumber = header.frameSerialNum;
    p.longitude = header.longitude;
    p.latitude = header.latitude;
    p.heading = header.direction;
    p.speed = header.speed;
    p.maxDist = header.maxDist;
    const ScanRow row = rowFromHeader(header, playbackSpeed(header));
    std::lock_guard<std::mutex> guard(m_lock);
    p.timeUs = pingTimeUs(header, m_pings.empty() ? -1 : m_pings.back().timeUs);
    // Stored before this ping's own step is added: after steps of 0.5 and 0.4 the third ping gets
    // 0.9, and the first gets 0.
    p.pathBefore = m_path;
    p.timeBefore = m_time;
    // The sums the drawing engine makes, in the same order: a replay restarted at
    // this ping places its rows exactly where a straight load puts them.
    m_path += DrawingEngine::pathStep(row);
    m_time += DrawingEngine::timeStep(row);
    m_pings.push_back(p);
}

void ReplayIndex::finish()
{
    m_finished.store(true);
}

int64_t ReplayIndex::size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int64_t(m_pings.size());
}

bool ReplayIndex::at(int64_t i, Ping& out) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (i < 0 || i >= int64_t(m_pings.size()))
        return false;
    out = m_pings[size_t(i)];
    return true;
}

int64_t ReplayIndex::pingAtTime(int64_t timeUs) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pings.empty())
        return -1;
    // For times 100, 200, 200, 300, a search for 200 stops at index 3 and returns 2, the later
    // duplicate; 400 returns 3.
    const auto after = std::upper_bound(m_pings.begin(), m_pings.end(), timeUs,
                                        [](int64_t t, const Ping& p) { return t < p.timeUs; });
    return after == m_pings.begin() ? 0 : int64_t(after - m_pings.begin()) - 1;
}

int64_t ReplayIndex::firstTimeUs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pings.empty() ? 0 : m_pings.front().timeUs;
}

int64_t ReplayIndex::lastTimeUs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pings.empty() ? 0 : m_pings.back().timeUs;
}

std::vector<ReplayIndex::Ping> ReplayIndex::range(int64_t first, int64_t last) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // For three pings, -5..1 becomes 0..1; an empty index makes last -1, which gives an empty
    // result.
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, int64_t(m_pings.size()) - 1);
    if (last < first)
        return {};
    return std::vector<Ping>(m_pings.begin() + first, m_pings.begin() + last + 1);
}
