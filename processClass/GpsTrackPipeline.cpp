#include "processClass/GpsTrackPipeline.h"

#include "processClass/TrackSimplifier.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <system_error>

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

// The tolerance of a stage: relative to the batch's extent, but never finer than
// the de-jitter distance, so position noise of a slow or stationary vessel is
// simplified away instead of being kept point by point.
double toleranceFor(double factor, const std::vector<TrackPoint>& batch)
{
    return std::max(factor * TrackSimplifier::diameter(batch), GpsTrackPipeline::kJitterDistance);
}

bool samePlace(const TrackPoint& a, const TrackPoint& b)
{
    return a.longitude == b.longitude && a.latitude == b.latitude;
}

// A level of segments as one polyline: the start of a segment is left out where
// it repeats the end of the one before.
std::vector<TrackPoint> polylineOf(const std::vector<TrackSegment>& segments)
{
    std::vector<TrackPoint> points;
    points.reserve(segments.size() + 1);
    for (const TrackSegment& s : segments) {
        if (points.empty() || !samePlace(points.back(), s.start))
            points.push_back(s.start);
        points.push_back(s.end);
    }
    return points;
}

// The same for a level of segment end points (start, end, start, end, ...).
std::vector<TrackPoint> polylineOf(const std::vector<TrackPoint>& ends)
{
    std::vector<TrackPoint> points;
    points.reserve(ends.size());
    for (const TrackPoint& p : ends) {
        if (points.empty() || !samePlace(points.back(), p))
            points.push_back(p);
    }
    return points;
}

// Simplifies a polyline again, doubling the tolerance (from at least twice the
// de-jitter distance) until it gives at most half of kMaxCoordinates; the
// tolerance reached is left in `tolerance`, so the next pass starts there.
std::vector<TrackSegment> coarsened(const std::vector<TrackPoint>& line, double& tolerance)
{
    tolerance = std::max(tolerance, 2 * GpsTrackPipeline::kJitterDistance);
    std::vector<TrackSegment> coarse = TrackSimplifier::openingWindow(line, tolerance);
    while (2 * coarse.size() > GpsTrackPipeline::kMaxCoordinates / 2) {
        tolerance *= 2;
        coarse = TrackSimplifier::openingWindow(line, tolerance);
    }
    return coarse;
}

// Levels 2 and 3 past their limit (the next stage busy for long) shrink in place.
void limitLevel(std::vector<TrackPoint>& level, double& tolerance)
{
    if (level.size() <= GpsTrackPipeline::kMaxCoordinates)
        return;
    const std::vector<TrackSegment> coarse = coarsened(polylineOf(level), tolerance);
    level.clear();
    appendSegments(level, coarse);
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
        m_generation.fetch_add(1);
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
    m_l2CoarseTolerance = 0.0;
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
        const double tolerance = toleranceFor(kL2Tolerance, batch);
        appendSegments(m_l2, TrackSimplifier::openingWindow(batch, tolerance));
        limitLevel(m_l2, m_l2CoarseTolerance);
        emitL2();
        m_l2Compressing = false;
    }

    // L2 to stage B, whole, unless stage B still works on the previous batch.
    if (m_l2.size() >= kL2Handoff && !m_l3Busy.exchange(true)) {
        {
            std::lock_guard<std::mutex> lk(m_handoffBMutex);
            m_handoffB.swap(m_l2);
            m_l2.clear();
            m_l2CoarseTolerance = 0.0;
            m_handoffBGeneration = m_generationA;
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
            m_generationA = m_generation.load();
            m_workingA = !taken.empty();
        }

        if (taken.empty()) {
            for (Throttled level : {RawLevel, JitterLevel, L1Level}) {
                if (m_pending[level])
                    emitThrottled(level);
            }
            continue;
        }

        for (const TrackPoint& p : taken) {
            // The rest of a burst taken before a clear belongs to the old track.
            if (m_clearA)
                break;
            processPoint(p);
        }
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
            m_l3CoarseTolerance = 0.0;
            m_l3Busy = false;
            emitL3();
            continue;
        }

        std::vector<TrackPoint> batch;
        uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> lk(m_handoffBMutex);
            m_handoffBCv.wait(lk, [this] { return m_clearB || !m_handoffB.empty() || !m_runningB; });
            if (!m_runningB)
                break;
            if (m_clearB)
                continue;
            batch.swap(m_handoffB);
            generation = m_handoffBGeneration;
            m_workingB = true;
        }
        if (generation != m_generation.load()) {   // taken before a clear
            m_l3Busy = false;
            m_workingB = false;
            continue;
        }

        const std::vector<TrackSegment> segments =
            TrackSimplifier::openingWindow(batch, toleranceFor(kL3Tolerance, batch));
        if (generation != m_generation.load()) {
            m_l3Busy = false;
            m_workingB = false;
            continue;
        }
        appendSegments(m_l3, segments);
        limitLevel(m_l3, m_l3CoarseTolerance);
        emitL3();
        m_l3Busy = false;

        // Level 3 goes on whole: handing on only part of it would let it grow
        // whenever a batch yields more points than the hand-off size.
        if (m_l3.size() >= kL3Handoff && !m_l4Busy.exchange(true)) {
            {
                std::lock_guard<std::mutex> lk(m_handoffCMutex);
                m_handoffC.swap(m_l3);
                m_l3.clear();
                m_l3CoarseTolerance = 0.0;
                m_handoffCGeneration = generation;
            }
            emitL3();
            m_handoffCCv.notify_one();
        }
        m_workingB = false;
    }
}

// ---- stage C -------------------------------------------------------------

void GpsTrackPipeline::coarsenL4()
{
    const size_t before = m_l4.size();
    m_l4 = coarsened(polylineOf(m_l4), m_l4CoarseTolerance);
    qCDebug(lcTrack).noquote() << "4 级别重新简化，容差：" << m_l4CoarseTolerance << "线段：" << before << "->"
                               << m_l4.size();
}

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
            m_l4CoarseTolerance = 0.0;
            m_l4Busy = false;
            emitL4();
            emit sigLeftL4Ready(toPath(m_l4));
            emit sigRightL4Ready(toPath(m_l4));
            continue;
        }

        std::vector<TrackPoint> batch;
        uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> lk(m_handoffCMutex);
            m_handoffCCv.wait(lk, [this] { return m_clearC || !m_handoffC.empty() || !m_runningC; });
            if (!m_runningC)
                break;
            if (m_clearC)
                continue;
            batch.swap(m_handoffC);
            generation = m_handoffCGeneration;
            m_workingC = true;
        }
        if (generation != m_generation.load()) {   // taken before a clear
            m_l4Busy = false;
            m_workingC = false;
            continue;
        }

        // Never finer than level 4 was last coarsened with: the level keeps one
        // level of detail, and noise that coarsening removed is not added again.
        const double tolerance = std::max(toleranceFor(kL4Tolerance, batch), m_l4CoarseTolerance);
        // The pair fit is the expensive step: its 50-point chunks are shared
        // between this thread and one helper (every other chunk), and gathered in
        // chunk order, so the result does not depend on timing. One helper per
        // batch, not one thread per chunk: a batch that grew during a fast
        // playback has thousands of chunks.
        const size_t chunkCount = (batch.size() + kL4Chunk - 1) / kL4Chunk;
        std::vector<std::vector<TrackSegment>> results(chunkCount);
        auto fitEvery = [&batch, &results, chunkCount, tolerance](size_t firstChunk) {
            for (size_t c = firstChunk; c < chunkCount; c += 2) {
                const size_t first = c * kL4Chunk;
                results[c] = TrackSimplifier::pairFit(batch.data() + first, std::min(kL4Chunk, batch.size() - first),
                                                      tolerance);
            }
        };
        std::thread helper;
        if (chunkCount > 1) {
            try {
                helper = std::thread(fitEvery, 1);
            } catch (const std::system_error&) {
                fitEvery(1);   // no thread to be had: this one does all
            }
        }
        fitEvery(0);
        if (helper.joinable())
            helper.join();
        std::vector<TrackSegment> found;
        for (const std::vector<TrackSegment>& segments : results)
            found.insert(found.end(), segments.begin(), segments.end());
        if (generation != m_generation.load()) {
            m_l4Busy = false;
            m_workingC = false;
            continue;
        }
        m_l4.insert(m_l4.end(), found.begin(), found.end());
        if (2 * m_l4.size() > kMaxCoordinates)
            coarsenL4();
        qCDebug(lcTrack).noquote() << "4 级别缓冲地数据：" << m_l4.size();
        emitL4();
        m_l4Busy = false;
        m_workingC = false;
    }
}
