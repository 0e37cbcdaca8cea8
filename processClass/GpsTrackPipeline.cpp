#include "processClass/GpsTrackPipeline.h"

#include "processClass/TrackSimplifier.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <future>

Q_LOGGING_CATEGORY(lcTrack, "oq.track")

namespace {

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void appendSegments(std::vector<TrackPoint>& level, const std::vector<TrackSegment>& segments)
{
    level.reserve(level.size() + 2 * segments.size());
    for (const TrackSegment& s : segments) {
        level.push_back(s.start);
        level.push_back(s.end);
    }
}

// Moves the oldest `size` points of a level into an (empty) hand-off buffer.
// A level that grew while the next stage was busy is handed on in batches of the
// hand-off size, never whole: the next stage's work is quadratic in the batch, so
// handing on a grown level would make it slower still and the level would grow
// without bound whenever points arrive faster than in real time (a playback).
void takeBatch(std::vector<TrackPoint>& level, std::vector<TrackPoint>& handoff, size_t size)
{
    const size_t n = std::min(size, level.size());
    handoff.assign(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(n));
    level.erase(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

GpsTrackPipeline::GpsTrackPipeline(QObject* parent)
    : QObject(parent)
{
    m_stageA = std::thread(&GpsTrackPipeline::runStageA, this);
    m_stageB = std::thread(&GpsTrackPipeline::runStageB, this);
    m_stageC = std::thread(&GpsTrackPipeline::runStageC, this);
}

GpsTrackPipeline::~GpsTrackPipeline()
{
    m_runningA = false;
    m_runningB = false;
    m_runningC = false;
    // Notify under each mutex: a stage that has just checked its predicate and
    // is about to block must not miss the wake-up.
    { std::lock_guard<std::mutex> lk(m_inputMutex); m_inputCv.notify_all(); }
    { std::lock_guard<std::mutex> lk(m_handoffBMutex); m_handoffBCv.notify_all(); }
    { std::lock_guard<std::mutex> lk(m_handoffCMutex); m_handoffCCv.notify_all(); }
    m_stageA.join();
    m_stageB.join();
    m_stageC.join();
}

void GpsTrackPipeline::pushPoint(const TrackPoint& point)
{
    {
        std::lock_guard<std::mutex> lk(m_inputMutex);
        m_input.push_back(point);
    }
    m_inputCv.notify_one();
}

void GpsTrackPipeline::fclear()
{
    {
        // Points queued before the clear are dropped here, under the input mutex
        // and together with stage A's request, so that points pushed right after
        // fclear (a playback that starts at once) survive the clear.
        std::lock_guard<std::mutex> lk(m_inputMutex);
        m_input.clear();
        m_clearA = true;
        m_inputCv.notify_all();
    }
    {
        std::lock_guard<std::mutex> lk(m_handoffBMutex);
        m_clearB = true;
        m_handoffBCv.notify_all();
    }
    {
        std::lock_guard<std::mutex> lk(m_handoffCMutex);
        m_clearC = true;
        m_handoffCCv.notify_all();
    }
}

bool GpsTrackPipeline::isIdle()
{
    // Checked upstream first: once a stage is idle it cannot feed the next one.
    {
        std::lock_guard<std::mutex> lk(m_inputMutex);
        if (!m_input.empty() || m_workingA || m_clearA)
            return false;
    }
    {
        std::lock_guard<std::mutex> lk(m_handoffBMutex);
        if (!m_handoffB.empty() || m_workingB || m_clearB)
            return false;
    }
    std::lock_guard<std::mutex> lk(m_handoffCMutex);
    return m_handoffC.empty() && !m_workingC && !m_clearC;
}

template <typename Container>
QList<QGeoCoordinate> GpsTrackPipeline::toPath(const Container& points)
{
    QList<QGeoCoordinate> path;
    path.reserve(static_cast<qsizetype>(points.size()));
    for (const TrackPoint& p : points)
        path.append(QGeoCoordinate(p.latitude, p.longitude));
    return path;
}

QList<QGeoCoordinate> GpsTrackPipeline::toPath(const std::vector<TrackSegment>& segments)
{
    QList<QGeoCoordinate> path;
    path.reserve(static_cast<qsizetype>(2 * segments.size()));
    for (const TrackSegment& s : segments) {
        path.append(QGeoCoordinate(s.start.latitude, s.start.longitude));
        path.append(QGeoCoordinate(s.end.latitude, s.end.longitude));
    }
    return path;
}

// ---- stage A -------------------------------------------------------------

void GpsTrackPipeline::emitLevelNow(Throttled level)
{
    switch (level) {
    case RawLevel: emit sigRawReady(toPath(m_raw)); break;
    case JitterLevel: emit sigJitterReady(toPath(m_jitter)); break;
    case L1Level: emit sigL1Ready(toPath(m_l1)); break;
    }
}

// Raw, Jitter and L1 change with every point; the map gets them at most every
// 100 ms each, and a skipped emission stays pending until stage A is idle.
void GpsTrackPipeline::emitThrottled(Throttled level)
{
    m_pending[level] = true;
    const int64_t now = nowNs();
    if (now - m_lastEmitNs[level] < kEmitIntervalNs)
        return;
    m_lastEmitNs[level] = now;
    m_pending[level] = false;
    emitLevelNow(level);
}

void GpsTrackPipeline::emitL2()
{
    emit sigL2Ready(toPath(m_l2));
}

void GpsTrackPipeline::clearStageA()
{
    m_raw.clear();
    m_jitter.clear();
    m_l1.clear();
    m_l2.clear();
    m_lastPassed.reset();
    emitThrottled(RawLevel);
    emitThrottled(JitterLevel);
    emitThrottled(L1Level);
    emitL2();
}

void GpsTrackPipeline::processPoint(const TrackPoint& p)
{
    // Raw window.
    m_raw.push_back(p);
    std::optional<TrackPoint> left;
    if (m_raw.size() > kRawWindow) {
        left = m_raw.front();
        m_raw.pop_front();
    }
    emitThrottled(RawLevel);

    // De-jitter: a point that left the window passes only if it moved far enough
    // from the last one that passed.
    if (left) {
        if (!m_lastPassed || TrackSimplifier::distance(*left, *m_lastPassed) >= kJitterDistance) {
            m_jitter.push_back(*left);
            m_lastPassed = *left;
        }
    }
    emitThrottled(JitterLevel);
    m_l1.insert(m_l1.end(), m_jitter.begin(), m_jitter.end());
    m_jitter.clear();
    emitThrottled(L1Level);

    // L1 to L2.
    if (m_l1.size() >= kL1Batch && !m_l2Compressing.exchange(true)) {
        std::vector<TrackPoint> batch;
        batch.swap(m_l1);
        emitLevelNow(L1Level);
        const double tolerance = kL2Tolerance * TrackSimplifier::diameter(batch);
        appendSegments(m_l2, TrackSimplifier::openingWindow(batch, tolerance));
        emitL2();
        m_l2Compressing = false;
    }

    // L2 to stage B, unless stage B still works on the previous batch.
    if (m_l2.size() >= kL2Handoff && !m_l3Busy.exchange(true)) {
        {
            std::lock_guard<std::mutex> lk(m_handoffBMutex);
            takeBatch(m_l2, m_handoffB, kL2Handoff);
        }
        emitL2();
        m_handoffBCv.notify_one();
    }
}

void GpsTrackPipeline::runStageA()
{
    while (m_runningA) {
        if (m_clearA.exchange(false)) {
            clearStageA();
            continue;
        }

        std::vector<TrackPoint> taken;
        {
            std::unique_lock<std::mutex> lk(m_inputMutex);
            m_inputCv.wait_for(lk, std::chrono::milliseconds(kStageAWaitMs),
                               [this] { return !m_input.empty() || !m_runningA || m_clearA; });
            if (!m_runningA)
                break;
            // A clear that came in meanwhile is carried out before new points.
            if (m_clearA)
                continue;
            taken.swap(m_input);
            m_workingA = !taken.empty();
        }

        if (taken.empty()) {
            for (Throttled level : {RawLevel, JitterLevel, L1Level}) {
                if (m_pending[level])
                    emitThrottled(level);
            }
            continue;
        }

        for (const TrackPoint& p : taken)
            processPoint(p);
        m_workingA = false;
    }
}

// ---- stage B -------------------------------------------------------------

void GpsTrackPipeline::emitL3()
{
    emit sigL3Ready(toPath(m_l3));
}

void GpsTrackPipeline::runStageB()
{
    while (m_runningB) {
        if (m_clearB.exchange(false)) {
            {
                std::lock_guard<std::mutex> lk(m_handoffBMutex);
                m_handoffB.clear();
            }
            m_l3.clear();
            m_l3Busy = false;
            emitL3();
            continue;
        }

        std::vector<TrackPoint> batch;
        {
            std::unique_lock<std::mutex> lk(m_handoffBMutex);
            m_handoffBCv.wait(lk, [this] { return m_clearB || !m_handoffB.empty() || !m_runningB; });
            if (!m_runningB)
                break;
            if (m_clearB)
                continue;
            batch.swap(m_handoffB);
            m_workingB = true;
        }

        const double tolerance = kL3Tolerance * TrackSimplifier::diameter(batch);
        appendSegments(m_l3, TrackSimplifier::openingWindow(batch, tolerance));
        emitL3();
        m_l3Busy = false;

        if (m_l3.size() >= kL3Handoff && !m_l4Busy.exchange(true)) {
            {
                std::lock_guard<std::mutex> lk(m_handoffCMutex);
                takeBatch(m_l3, m_handoffC, kL3Handoff);
            }
            emitL3();
            m_handoffCCv.notify_one();
        }
        m_workingB = false;
    }
}

// ---- stage C -------------------------------------------------------------

void GpsTrackPipeline::emitL4()
{
    emit sigL4Ready(toPath(m_l4));
}

void GpsTrackPipeline::runStageC()
{
    while (m_runningC) {
        if (m_clearC.exchange(false)) {
            {
                std::lock_guard<std::mutex> lk(m_handoffCMutex);
                m_handoffC.clear();
            }
            m_l4.clear();
            m_l4Busy = false;
            emitL4();
            emit sigLeftL4Ready(toPath(m_l4));
            emit sigRightL4Ready(toPath(m_l4));
            continue;
        }

        std::vector<TrackPoint> batch;
        {
            std::unique_lock<std::mutex> lk(m_handoffCMutex);
            m_handoffCCv.wait(lk, [this] { return m_clearC || !m_handoffC.empty() || !m_runningC; });
            if (!m_runningC)
                break;
            if (m_clearC)
                continue;
            batch.swap(m_handoffC);
            m_workingC = true;
        }

        const double tolerance = kL4Tolerance * TrackSimplifier::diameter(batch);
        // The pair fit is the expensive step: its 50-point chunks run in parallel
        // and are gathered in order, so the result does not depend on timing.
        std::vector<std::future<std::vector<TrackSegment>>> chunks;
        for (size_t first = 0; first < batch.size(); first += kL4Chunk) {
            const size_t count = std::min(kL4Chunk, batch.size() - first);
            chunks.push_back(std::async(std::launch::async, [&batch, first, count, tolerance] {
                return TrackSimplifier::pairFit(batch.data() + first, count, tolerance);
            }));
        }
        for (auto& chunk : chunks) {
            const std::vector<TrackSegment> segments = chunk.get();
            m_l4.insert(m_l4.end(), segments.begin(), segments.end());
        }
        qCDebug(lcTrack).noquote() << "4 级别缓冲地数据：" << m_l4.size();
        emitL4();
        m_l4Busy = false;
        m_workingC = false;
    }
}
