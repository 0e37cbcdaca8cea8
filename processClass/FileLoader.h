#pragma once
// Playback: replays a DB or XTF file into the waterfall on a thread of its own,
// handing every ping to the drawing engine exactly as live processing does and
// announcing its header and the waterfall's new extent.
//
// Two threads per file, each with its own FrameReader (one chunk and one frame in
// memory, never the whole file):
// - the indexer walks the file once and builds the ReplayIndex (where each ping
//   starts, its time and navigation); it also tells what is wrong with the file;
// - the player feeds pings to the engine: as fast as possible (a load shows the
//   whole file, as it always has) or paced by the pings' times at 1x to 20x
//   against a clock that tests can replace. It pauses, steps one ping and seeks:
//   a seek refills the waterfall with the kSeekRows pings up to the one sought.
// The UI thread only posts commands and never waits for file reading.
//
// startLoad() checks on the calling thread that the file opens (and, for XTF,
// that its file header is accepted), so a true result means a load really runs.
// Problems found later (a truncated file, a bad record, nothing to show) reach
// the operator through sigloadProblem as well as the log.

#include "processClass/FrameReader.h"
#include "processClass/RowNavigation.h"
#include "processClass/ReplayIndex.h"
#include "sdk/packageInfo.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DrawingEngine;
class PingTap;

class FileLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kChunkPackets = int(FrameReader::kChunkPackets);   // DB packets read at a time
    static constexpr int kChunkPauseMs = 10;     // pause after each DB chunk (as fast as possible)
    static constexpr int64_t kSeekRows = 2000;   // pings drawn up to the one sought
    static constexpr double kMaxSpeed = 20.0;    // fastest paced replay
    static constexpr int64_t kGapPlayedUs = 1'000'000;   // wall time a gap in the recording takes

    // Microseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    explicit FileLoader(DrawingEngine* engine, QObject* parent = nullptr);
    ~FileLoader() override;

    // Waits until the index is whole and the replay is paused, at the end of the
    // file or ended (tools, benchmarks and tests).
    void waitForFinished();
    // Pause after each DB chunk when replaying as fast as possible (kChunkPauseMs
    // unless changed): it leaves the UI thread room while a long file loads;
    // batch tools and fuzzing set 0.
    void setChunkPauseMs(int ms) { m_chunkPauseMs = ms; }
    // The clock paced replay follows (a steady clock unless replaced; before startLoad).
    void setClock(Clock clock);
    // Pings drawn up to the one sought (kSeekRows unless changed; before startLoad).
    void setSeekRows(int64_t rows) { m_seekRows = std::max<int64_t>(1, rows); }
    // The index of the file loaded last (grows while the indexer runs).
    const ReplayIndex& index() const { return m_index; }
    // Where the played-back rows are placed: offsets and towfish (any thread).
    RowNavigation& navigation() { return m_navigation; }
    // Every ping of a load is also handed to `tap` (null: none) on the player's
    // thread, once per load: the pings a seek draws again are not handed twice.
    // The tap must outlive the loader or be taken away first.
    void setPingTap(PingTap* tap) { m_tap.store(tap); }

    // Replay state as last set by the player thread (any thread may read it).
    bool playing() const { return m_playing.load(); }
    double speed() const;
    int64_t currentPing() const { return m_fed.load(); }

public slots:
    // filePath is a file URL (or a local path). True when a load thread runs; it
    // replays at speed() from the first ping.
    bool startLoad(QString filePath);
    // Ends the load in progress (after its current packet or ping) and waits for it.
    void stop();

    // Replay commands; each returns at once, the player carries it out.
    void play();
    void pause();
    // 0: as fast as possible; otherwise clamped to 1..kMaxSpeed. Kept for later loads.
    void setSpeed(double speed);
    // Shows the pings up to the last one at or before timeUs (microseconds since
    // 1970 UTC); the earliest ping for a time before it. Playing goes on from there.
    void seekTime(qint64 timeUs);
    void seekPing(qint64 ping);
    // Pauses and moves `pings` pings forward (positive) or back (negative).
    void step(int pings);
    // Makes the player look at its clock now (tests that move their clock).
    void wake();

signals:
    void sigsidescanPathOffLimits(double inpathOffBegin, double inpathOffEnd);
    void sigpackageInfo(ZkSideScanSDK::packageInfo a_curFrameInfo);
    // An operator-facing message about a load that failed or found bad data.
    void sigloadProblem(QString inMsg);
    // Once per load, on the loader thread: when the replay first reaches the end
    // of the file or the load is ended before, with the pings handed on so far.
    void sigloadFinished(qint64 inFrames);
    // The last ping shown (its number in the file from 0, and its time).
    void sigreplayPosition(qint64 inPing, qint64 inTimeUs);
    void sigreplayState(bool inPlaying, double inSpeed, bool inAtEnd);
    // The index so far: pings, first and last time, whether it is whole.
    void sigindexProgress(qint64 inPings, qint64 inFirstUs, qint64 inLastUs, bool inWhole);
    // After a seek the waterfall holds the pings up to inPing; the track is to be
    // rebuilt from the index up to it, and inHeader is the header of that ping.
    void sigreplaySought(qint64 inPing, ZkSideScanSDK::packageInfo inHeader);

private:
    struct Commands {
        bool playing = true;
        double speed = 0.0;
        int64_t seekPing = -1;
        int64_t seekTimeUs = INT64_MIN;
        int steps = 0;
        bool changed = false;   // playing or speed set since the player last looked
    };
    class Player;

    void runIndexer(std::shared_ptr<FrameReader> reader, QString path);
    void runPlayer(std::shared_ptr<FrameReader> reader);
    // What the reader passed over or stopped at, told to the operator.
    void tellProblems(const FrameReader& reader, const QString& path, int64_t pings);
    void tellReadFailure(const FrameReader& reader);
    // Sets one of the two flags waitForFinished() waits for.
    void setIdle(std::atomic<bool>& flag, bool on);
    void problem(const QString& msg);
    void post(const std::function<void(Commands&)>& change);

    DrawingEngine* m_engine;
    std::atomic<PingTap*> m_tap{nullptr};
    RowNavigation m_navigation;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_chunkPauseMs{kChunkPauseMs};
    Clock m_clock;
    int64_t m_seekRows = kSeekRows;
    ReplayIndex m_index;
    std::thread m_thread;
    std::thread m_indexer;

    mutable std::mutex m_commandLock;
    std::condition_variable m_commandWake;
    Commands m_commands;
    double m_defaultSpeed = 0.0;   // UI thread: the speed a load starts with

    std::atomic<bool> m_playing{false};
    std::atomic<int64_t> m_fed{-1};
    std::mutex m_idleLock;
    std::condition_variable m_idleChanged;
    std::atomic<bool> m_playerIdle{true};
    std::atomic<bool> m_indexDone{true};
    QString m_path;   // of the load running (set before its threads start)
    std::atomic<bool> m_failureTold{false};
};
