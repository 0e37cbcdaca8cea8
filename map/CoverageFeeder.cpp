/*
 * Builds a coverage mosaic on a worker thread from pings handed in by other threads, and delivers
 * changed tiles as images in batches. tapPing() queues copies; run() takes the whole queue, merges
 * it, ends lines that have waited too long, publishes at intervals and serves the survey area.
 * m_lock guards the queue, the requests and the outgoing batch and report, while line and drawing
 * state belongs to the worker. A listener answers tilesReady() with takeBatch(), which also arms
 * the next signal. Saving runs on a thread of its own.
 */
#include "map/CoverageFeeder.h"

#include "map/CoverageTileImages.h"
#include "geo/Utm.h"
#include "sdk/packageInfo.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicEngineRaster.h"
#include "survey/MosaicPing.h"
#include "survey/MosaicProducts.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

Q_LOGGING_CATEGORY(lcCoverage, "oq.coverage")

namespace {

// Monotonic time for waits and intervals, which a change of the system clock must not upset;
// wallUs() is for arrival stamps only.
int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t wallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A ping later than this after the one before ends its line (drawn to its end),
// so the newest ping shows although no next ping comes to join it.
int64_t lateUs(double period)
{
    // One and a half ping periods, but at least 0.4 s: a period of 0.1 gives 0.4 s, a period of 1
    // gives 1.5 s. A non-finite period counts as 0, since converting it to an integer would be
    // undefined.
    return std::max<int64_t>(400'000, int64_t(1.5e6 * (std::isfinite(period) ? period : 0.0)));
}

// Pings further apart in their own time than this are two lines.
int64_t jumpUs(double period)
{
    return std::max<int64_t>(3'000'000, int64_t(5e6 * (std::isfinite(period) ? period : 0.0)));
}

} // namespace

CoverageFeeder::CoverageFeeder(QObject* parent)
    : QObject(parent), m_tileImages(std::make_unique<CoverageTileImages>(kShrink))
{
    // Started in the constructor's body, when the members are already initialised, because run()
    // uses them at once.
    m_worker = std::thread(&CoverageFeeder::run, this);
}

CoverageFeeder::~CoverageFeeder()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock so that a thread about to wait cannot miss it. All three conditions
        // are then notified, as a caller may be blocked in tapPing() or waitIdle(). A running save
        // is waited for, because its thread uses this object.
        m_stop = true;
    }
    m_wake.notify_all();
    m_room.notify_all();
    m_idle.notify_all();
    m_worker.join();
    if (m_saver.joinable())
        m_saver.join();
}

void CoverageFeeder::tapPing(const ScanRow& row, const ZkSideScanSDK::packageInfo& header, const uint8_t* samples,
                             size_t bytes, Source source)
{
    Ping p;
    p.row = row;
    p.header = header;
    p.source = source;
    p.arrivalUs = source == Source::Live && row.receptionUs > 0 ? row.receptionUs : wallUs();
    // Only the samples the header says the frame has: a frame buffer may be larger.
    const LineImage::SampleLayout layout = LineImage::layoutOf(header, bytes);
    const size_t wanted = layout.usable ? size_t(layout.stride) * size_t(layout.bytesPerValue) * size_t(layout.samples) : 0;
    const size_t n = samples ? std::min(bytes, wanted) : 0;
    p.samples.assign(samples, samples + n);

    std::unique_lock<std::mutex> lock(m_lock);
    if (m_queue.size() >= kQueuePings) {
        // A live ping is dropped and counted when the queue is full, so the caller is not held up.
        // Other sources wait for room instead and lose nothing to a full queue, which means such a
        // call can block until the worker takes the queue.
        if (source == Source::Live) {
            m_dropped.fetch_add(1);
            return;
        }
        m_room.wait(lock, [this] { return m_stop || m_queue.size() < kQueuePings; });
        if (m_stop)
            return;
    }
    m_queue.push_back(std::move(p));
    // Reset under the same lock as the push, so a waitIdle() that follows cannot return on an idle
    // state from before this ping.
    m_idleNow = false;
    lock.unlock();
    m_wake.notify_one();
}

void CoverageFeeder::clear()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.clear();
        // The queue is emptied here, but the mosaic belongs to the worker, which resets it when it
        // sees the count differ. Several requests made before it looks lead to one reset.
        ++m_clearRequests;
        m_idleNow = false;
    }
    m_room.notify_all();
    m_wake.notify_one();
}

CoverageBatch CoverageFeeder::takeBatch()
{
    CoverageBatch b;
    std::lock_guard<std::mutex> guard(m_lock);
    // From here the next publish() signals again. A publish() that has stored its tiles but not
    // yet signalled can cause a signal whose tiles this call already took, so a listener must
    // accept an empty batch.
    m_signalled.store(false);
    b.cleared = m_outCleared;
    b.oldestArrivalUs = m_outOldestUs;
    b.newestArrivalUs = m_outNewestUs;
    b.pings = m_outPings;
    b.tiles.reserve(m_outTiles.size());
    for (auto& [key, tile] : m_outTiles)
        b.tiles.push_back(std::move(tile));
    m_outTiles.clear();
    m_outCleared = false;
    m_outOldestUs = m_outNewestUs = 0;
    return b;
}

bool CoverageFeeder::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Idle means nothing queued, no ping waiting for its successor and nothing unpublished, so the
    // last line's timeout is included in the wait. False means the time ran out; stopping also
    // returns true.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_stop || m_idleNow; });
}

void CoverageFeeder::run()
{
    std::deque<Ping> work;
    for (;;) {
        bool clearNow = false;
        bool areaLoad = false, areaClear = false;
        QString areaPath;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            const auto due = [this] {
                return m_stop || !m_queue.empty() || m_clearRequests != m_clearsSeen || m_areaLoad || m_areaClear;
            };
            if (!due()) {
                // Nothing queued: a line waiting too long for its next ping is
                // drawn to its end, and what was drawn goes to the map.
                const int64_t now = steadyUs();
                const bool late = m_havePending && now - m_lastTapSteadyUs >= lateUs(m_lastPeriod);
                const bool publishDue = m_unpublished && now - m_lastPublishUs >= kPublishEveryUs;
                if (!late && !publishDue) {
                    if (!m_havePending && !m_unpublished) {
                        m_idleNow = true;
                        m_idle.notify_all();
                    }
                    // Waking at least every 0.2 s also gives serveArea() its chance to run an
                    // analysis that was put off, even when no ping arrives.
                    int64_t waitUs = 200'000;
                    if (m_unpublished)
                        waitUs = std::min(waitUs, kPublishEveryUs - (now - m_lastPublishUs));
                    if (m_havePending)
                        waitUs = std::min(waitUs, lateUs(m_lastPeriod) - (now - m_lastTapSteadyUs));
                    // The wait is cut to the nearest deadline but kept at 1 ms or more, so that a
                    // deadline almost reached does not make the loop spin.
                    m_wake.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(waitUs, 1000)), due);
                }
            }
            if (m_stop)
                return;
            if (m_clearRequests != m_clearsSeen) {
                m_clearsSeen = m_clearRequests;
                clearNow = true;
            }
            // Taking the whole queue in one swap keeps the lock short, and merging then runs
            // without it. `work` must be empty here, or old pings would return to the queue; it is
            // cleared after each round.
            work.swap(m_queue);
            areaLoad = std::exchange(m_areaLoad, false);
            areaClear = std::exchange(m_areaClear, false);
            areaPath = m_areaPath;
        }
        m_room.notify_all();
        // The reset must precede the merge: clear() emptied the queue, so whatever was taken along
        // with the request was queued after it and belongs to the new mosaic.
        if (clearNow)
            resetMosaic();
        for (Ping& p : work)
            merge(p);
        work.clear();
        const int64_t now = steadyUs();
        // Line ends are drawn before the publish check so that a batch due now includes them.
        if (m_havePending && now - m_lastTapSteadyUs >= lateUs(m_lastPeriod))
            endLine();
        if (m_unpublished && now - m_lastPublishUs >= kPublishEveryUs)
            publish();
        serveArea(areaLoad, areaPath, areaClear);
    }
}

void CoverageFeeder::loadArea(const QString& path)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_areaPath = path;
        m_areaLoad = true;
        m_idleNow = false;
    }
    m_wake.notify_one();
}

void CoverageFeeder::clearArea()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_areaClear = true;
        // The later request wins: this cancels a load still waiting, while loadArea() leaves a
        // waiting clear alone, because serveArea() clears first and loads afterwards.
        m_areaLoad = false;
        m_idleNow = false;
    }
    m_wake.notify_one();
}

CoverageAreaReport CoverageFeeder::areaReport() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_areaOut;
}

void CoverageFeeder::serveArea(bool loadNow, const QString& path, bool clearNow)
{
    // m_areaReport is the worker's own copy, and m_areaOut the one other threads read. The flag is
    // raised by resetMosaic(), whose fresh report would otherwise go unannounced.
    bool changed = std::exchange(m_areaTell, false);
    QString refused;
    if (clearNow) {
        m_area = SurveyArea();
        m_areaReport = CoverageAreaReport();
        changed = true;
    }
    if (loadNow) {
        SurveyArea area;
        std::string why;
        if (SurveyArea::load(path.toStdString(), area, why)) {
            m_area = std::move(area);
            m_areaReport = CoverageArea::ofArea(m_area);
            m_areaStale = true;
            // Forgets the last analysis time, so a new area does not have to wait out the rest of
            // the interval.
            m_lastAnalysisUs = 0;
        } else {
            // The area shown so far stays; the operator is told why.
            refused = QString::fromStdString(why);
            qCWarning(lcCoverage).noquote() << "测区文件无法读取：" << path << refused;
        }
        changed = true;
    }
    const int64_t now = steadyUs();
    // Analysis needs an area, a mosaic and a change since the last run, and is held to one per
    // kAnalyseEveryUs. When it is too soon the stale flag stays set and a later pass does the
    // work.
    if (!m_area.empty() && m_engine && m_utm && m_areaStale && now - m_lastAnalysisUs >= kAnalyseEveryUs) {
        m_areaStale = false;
        m_lastAnalysisUs = now;
        CoverageArea::analyse(m_area, *m_engine, *m_utm, m_areaReport);
        m_areaReport.pings = m_merged.load();
        changed = true;
    }
    if (!changed)
        return;
    // Set after the analysis, which overwrites the error text.
    if (!refused.isEmpty())
        m_areaReport.error = refused;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_areaOut = m_areaReport;
    }
    // A failed load's (or analysis's) reason is told once.
    m_areaReport.error.clear();
    emit areaChanged();
}

bool CoverageFeeder::save(const QString& path)
{
    // Only one save runs at a time; a second call returns false. True means merely that the save
    // has started: its outcome comes with sigSaved(), emitted on the saving thread.
    if (m_saving.exchange(true))
        return false;
    // The previous thread has done its work but is still joinable, and assigning over a joinable
    // std::thread ends the program.
    if (m_saver.joinable())
        m_saver.join();
    // The shared pointer keeps this mosaic alive until it is written, even if clear() makes the
    // worker let go of it meanwhile.
    std::shared_ptr<MosaicEngine> engine;
    {
        // The worker swaps engines only between pings; the pointer is read under the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        engine = m_engine;
    }
    m_saver = std::thread([this, engine, path] {
        MosaicProducts::Result r;
        if (!engine) {
            r.error = tr("the mosaic is empty: no ping could be placed");
        } else {
            const MosaicEngineRaster raster(*engine);
            r = MosaicProducts::writeGeoTiff(raster, path, MosaicProducts::Options());
        }
        m_saving.store(false);
        emit sigSaved(r.ok, r.ok ? path : r.error);
    });
    return true;
}

void CoverageFeeder::merge(Ping& p)
{
    const ScanRow& r = p.row;
    if (!ZkSideScanSDK::hasPosition(r.longitude, r.latitude) || !std::isfinite(r.heading)
        || std::abs(r.latitude) > 90.0 || std::abs(r.longitude) > 180.0) {
        // A gap in the navigation ends the line; the ping has no place.
        endLine();
        m_skipped.fetch_add(1);
        return;
    }
    // The first ping with a place fixes the zone and hemisphere until the next clear. At longitude
    // 122 north of the equator that is zone 51, EPSG 32651; later pings across a zone border stay
    // on this grid.
    if (!m_engine) {
        const int zone = Utm::zoneFor(r.longitude);
        const bool south = r.latitude < 0.0;
        m_utm = std::make_unique<Utm>(zone, south);
        MosaicOptions options;
        options.resolution = kResolution;
        options.tileSize = kTileSize;
        options.epsg = Utm::epsgFor(zone, south);
        auto engine = std::make_shared<MosaicEngine>(options);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_engine = engine;
        }
        m_areaStale = true;
        m_maker = std::make_unique<MosaicPingMaker>(*m_utm, kResolution, true);
        if (!m_utm->ok() || !m_engine->ok())
            qCWarning(lcCoverage).noquote() << "覆盖图无法建立：" << QString::fromStdString(m_engine->lastError());
        m_epsg.store(options.epsg);
    }
    // Time running backwards breaks the line as well as a long gap. With a period of 0.1 the limit
    // is the 3 s minimum, so a 1 s gap continues the line and a 4 s gap starts another. A time of
    // 0 is unknown and breaks nothing.
    const bool jumped = r.receptionUs > 0 && m_lastTimeUs > 0
                        && (r.receptionUs < m_lastTimeUs || r.receptionUs - m_lastTimeUs > jumpUs(r.pingPeriod));
    if (!m_lineOpen || p.source != m_lastSource || jumped) {
        endLine();
        ++m_line;
        m_maker->reset();
        m_turns.reset();
        m_lineOpen = true;
    }
    // The legs of a survey run without a break are lines of their own.
    if (m_turns.turned(r.heading)) {
        endLine();
        ++m_line;
        m_lineOpen = true;
    }
    m_lastSource = p.source;
    m_lastTimeUs = r.receptionUs;
    m_lastPeriod = r.pingPeriod;
    m_lastTapSteadyUs = steadyUs();

    NavigationModel::Pose pose;
    pose.ok = true;
    pose.latitude = r.latitude;
    pose.longitude = r.longitude;
    pose.heading = r.heading;
    MosaicPing ping;
    const MosaicPingMaker::Result made = m_maker->make(
        p.samples.data(), p.samples.size(), LineImage::layoutOf(p.header, p.samples.size()), pose, m_line, ping);
    if (made != MosaicPingMaker::Result::Made || !m_engine->addPing(ping)) {
        m_skipped.fetch_add(1);
        return;
    }
    // The engine draws a line's ping once the next one comes.
    if (m_havePending)
        noteDrawn(m_pendingArrivalUs);
    m_havePending = true;
    m_pendingArrivalUs = p.arrivalUs;
    m_areaStale = true;
    m_merged.fetch_add(1);
    m_mergedOn.store(std::this_thread::get_id());
}

// May be called with no line open. Marking the line closed makes the next placed ping take a new
// line number; the engine is told only if a ping is still waiting to be drawn.
void CoverageFeeder::endLine()
{
    m_lineOpen = false;
    if (!m_engine || !m_havePending)
        return;
    m_engine->endLine();
    noteDrawn(m_pendingArrivalUs);
    m_havePending = false;
}

void CoverageFeeder::noteDrawn(int64_t arrivalUs)
{
    // Zero stands for no arrival noted yet, so it must not win the comparison for the oldest.
    if (m_oldestArrivalUs == 0 || arrivalUs < m_oldestArrivalUs)
        m_oldestArrivalUs = arrivalUs;
    m_newestArrivalUs = std::max(m_newestArrivalUs, arrivalUs);
    m_unpublished = true;
}

// The tiles drawn on since the last batch, made into images here, off the UI thread.
void CoverageFeeder::publish()
{
    m_lastPublishUs = steadyUs();
    m_unpublished = false;
    std::vector<CoverageTile> tiles;
    if (m_engine) {
        uint64_t serial = m_serial;
        // Asks for the tiles changed since the serial of the last publish, and keeps the new
        // serial for the next one.
        const std::vector<MosaicEngine::TileChange> changes = m_engine->changedTiles(m_serial, &serial);
        m_serial = serial;
        tiles.reserve(changes.size());
        for (const MosaicEngine::TileChange& c : changes) {
            CoverageTile t = m_tileImages->make(*m_engine, *m_utm, c.tx, c.ty);
            if (!t.image.isNull())
                tiles.push_back(std::move(t));
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A newer image replaces one of the same tile not yet collected, so a slow listener gets
        // the latest state of each tile rather than a backlog.
        for (CoverageTile& t : tiles)
            m_outTiles[t.key] = std::move(t);
        if (m_oldestArrivalUs > 0 && (m_outOldestUs == 0 || m_oldestArrivalUs < m_outOldestUs))
            m_outOldestUs = m_oldestArrivalUs;
        m_outNewestUs = std::max(m_outNewestUs, m_newestArrivalUs);
        m_outPings = m_merged.load();
    }
    m_oldestArrivalUs = m_newestArrivalUs = 0;
    // One signal stays outstanding until takeBatch() clears the flag; batches in between simply
    // add to the waiting one.
    if (!m_signalled.exchange(true))
        emit tilesReady();
}

void CoverageFeeder::resetMosaic()
{
    {
        // save() reads this pointer on another thread, so it is changed under the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_engine.reset();
    }
    // The area stays; nothing of it is covered any more.
    if (!m_area.empty()) {
        m_areaReport = CoverageArea::ofArea(m_area);
        m_areaTell = true;
    }
    m_areaStale = true;
    // The maker was built on *m_utm, so it is released before the grid.
    m_maker.reset();
    m_utm.reset();
    m_epsg.store(0);
    m_tileImages = std::make_unique<CoverageTileImages>(kShrink);
    m_serial = 0;
    m_line = 0;
    m_lineOpen = false;
    m_turns.reset();
    m_havePending = false;
    m_lastTimeUs = 0;
    m_oldestArrivalUs = m_newestArrivalUs = 0;
    m_merged.store(0);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Images of the old mosaic not yet collected must not appear after the clear; the flag
        // tells the listener to drop those it already has.
        m_outTiles.clear();
        m_outCleared = true;
        m_outOldestUs = m_outNewestUs = 0;
    }
    // Makes the next publish go out although no ping was drawn, so the cleared state reaches the
    // map.
    m_unpublished = true;
}
