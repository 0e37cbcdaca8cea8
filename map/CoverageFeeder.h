#pragma once
// The worker behind the map's "Coverage" layer: every ping the window takes
// (live processing and playback hand them over as a PingTap) goes into one
// survey mosaic (MosaicEngine) on a thread of its own, never the UI thread. The
// same thread turns the tiles the pings changed into finished images, placed by
// their corners on the map, and hands them over in batches: the UI thread only
// swaps them in and paints (MapCoverageItem).
//
// The mosaic is kept for the session: its grid is the UTM zone of the first
// ping with a position, at kResolution. Pings are joined into lines as they
// come; a ping without a position, a source that changes (live or playback), a
// time that goes back or jumps (a new file, a seek) begins a new line. A line
// whose next ping is late is drawn to its end, so the newest ping shows even
// when the pings stop.
//
// Live pings never wait: with the queue full (the worker far behind) a ping is
// dropped and counted. Played-back pings wait for room instead, so a fast load
// goes at the mosaic's pace and loses nothing.

#include "map/CoverageArea.h"
#include "map/CoverageTile.h"
#include "processClass/PingTap.h"
#include "survey/SurveyArea.h"
#include "survey/TurnSplitter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class CoverageTileImages;
class MosaicEngine;
class MosaicPingMaker;
class Utm;

class CoverageFeeder : public QObject, public PingTap
{
    Q_OBJECT

public:
    static constexpr double kResolution = 0.25;   // m per mosaic pixel
    static constexpr int kTileSize = 256;         // mosaic pixels per tile side
    static constexpr int kShrink = 2;             // mosaic pixels per image pixel on a side
    static constexpr size_t kQueuePings = 2048;   // pings waiting at most
    static constexpr int64_t kPublishEveryUs = 100'000;

    explicit CoverageFeeder(QObject* parent = nullptr);
    ~CoverageFeeder() override;

    // PingTap: any thread (the frame processor, the playback player).
    void tapPing(const ScanRow& row, const ZkSideScanSDK::packageInfo& header, const uint8_t* samples,
                 size_t bytes, Source source) override;

    // Forgets the mosaic and every ping still queued (any thread); a batch with
    // `cleared` follows.
    void clear();
    // What was finished since the last call, as one batch (UI thread, after
    // tilesReady): a tile changed twice in between comes once, as it is now.
    CoverageBatch takeBatch();

    // The area to survey, read from a vector file (GeoJSON or what GDAL reads)
    // on the worker's thread; areaChanged follows, with the reason in
    // areaReport().error when it could not be read (the area before stays).
    void loadArea(const QString& path);
    void clearArea();
    // The area, what the mosaic covers of it and its holidays (any thread; the
    // figures are worked out again every kAnalyseEveryUs while pings come).
    CoverageAreaReport areaReport() const;
    static constexpr int64_t kAnalyseEveryUs = 2'000'000;

    // Writes the mosaic so far as a GeoTIFF (the survey mosaic product) on a
    // thread of its own while pings go on coming; sigSaved tells how it went.
    // False (and nothing started) while a save runs.
    bool save(const QString& path);
    bool saving() const { return m_saving.load(); }

    // Waits until every ping handed over so far is in the mosaic and its tiles
    // are handed over (tests, tools); false after `timeoutMs`.
    bool waitIdle(int timeoutMs);
    // The thread the mosaic is made on, and the one that drew the last ping into
    // it (for the proof that it is neither the UI's nor the caller's).
    std::thread::id workerThread() const { return m_worker.get_id(); }
    std::thread::id lastMergeThread() const { return m_mergedOn.load(); }
    // Counters: pings taken into the mosaic, pings dropped (live, queue full),
    // pings without a usable position or samples.
    uint64_t pingsMerged() const { return m_merged.load(); }
    uint64_t pingsDropped() const { return m_dropped.load(); }
    uint64_t pingsSkipped() const { return m_skipped.load(); }
    // The survey's grid (0 before the first ping with a position).
    int epsg() const { return m_epsg.load(); }

signals:
    // Batches are waiting (emitted from the worker; once until they are taken).
    void tilesReady();
    // The area report changed (emitted from the worker).
    void areaChanged();
    // A save ended (emitted from its thread): the file written, or why not.
    void sigSaved(bool ok, QString pathOrReason);

private:
    struct Ping {
        ScanRow row;
        ZkSideScanSDK::packageInfo header;
        std::vector<uint8_t> samples;
        Source source = Source::Live;
        int64_t arrivalUs = 0;   // wall clock, µs since 1970 UTC
    };
    void run();
    void merge(Ping& ping);
    void endLine();
    void noteDrawn(int64_t arrivalUs);
    void publish();
    void resetMosaic();
    // Area requests, and the figures again when they are due (worker).
    void serveArea(bool loadNow, const QString& path, bool clearNow);

    // Between the taps, clear() and the worker.
    mutable std::mutex m_lock;
    std::condition_variable m_wake;    // the worker: pings, clear or stop
    std::condition_variable m_room;    // playback: room in the queue
    std::condition_variable m_idle;    // waitIdle()
    std::deque<Ping> m_queue;
    bool m_stop = false;
    uint64_t m_clearRequests = 0;
    bool m_idleNow = true;
    // The batch being filled for the UI: tiles by key, as last made.
    std::unordered_map<int64_t, CoverageTile> m_outTiles;
    bool m_outCleared = false;
    int64_t m_outOldestUs = 0;
    int64_t m_outNewestUs = 0;
    uint64_t m_outPings = 0;
    std::atomic<bool> m_signalled{false};
    QString m_areaPath;                 // a load asked for
    bool m_areaLoad = false;
    bool m_areaClear = false;
    CoverageAreaReport m_areaOut;

    // The worker's own.
    std::unique_ptr<Utm> m_utm;
    std::unique_ptr<MosaicPingMaker> m_maker;
    // Shared with a save running while the mosaic grows (or is cleared).
    std::shared_ptr<MosaicEngine> m_engine;
    uint64_t m_clearsSeen = 0;
    uint64_t m_serial = 0;
    int m_line = 0;
    bool m_lineOpen = false;
    TurnSplitter m_turns;       // a turn of 90 degrees ends a leg: the next is a line of its own
    Source m_lastSource = Source::Live;
    int64_t m_lastTimeUs = 0;           // the last ping's own time
    int64_t m_lastTapSteadyUs = 0;      // when it was merged
    double m_lastPeriod = 0.0;
    bool m_havePending = false;         // the line's last ping waits for the next
    int64_t m_pendingArrivalUs = 0;
    int64_t m_oldestArrivalUs = 0;      // of the pings drawn since the last publish
    int64_t m_newestArrivalUs = 0;
    int64_t m_lastPublishUs = 0;        // steady clock
    bool m_unpublished = false;         // drawn since the last publish
    std::unique_ptr<CoverageTileImages> m_tileImages;
    SurveyArea m_area;
    CoverageAreaReport m_areaReport;
    bool m_areaStale = false;           // pings drawn since the last analysis
    bool m_areaTell = false;            // the report changed without an analysis
    int64_t m_lastAnalysisUs = 0;

    std::atomic<uint64_t> m_merged{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_skipped{0};
    std::atomic<int> m_epsg{0};
    std::atomic<std::thread::id> m_mergedOn{};

    std::atomic<bool> m_saving{false};
    std::thread m_saver;
    std::thread m_worker;   // last: started once everything above exists
};
