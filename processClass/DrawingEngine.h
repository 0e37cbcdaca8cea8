#pragma once
// The waterfall: a ring of recent rows with their sample bytes, and the renderer
// that turns the visible part of it into two 8-bit images (sidescan and downscan).
//
// Rows are added from a worker thread (live processing or playback) while other
// threads render. Only the ring positions are guarded by a lock: rendering takes a
// snapshot of them and then reads rows and sample bytes without holding it. The
// snapshot pins its oldest row (rows are numbered in the order they arrive): the
// writer drops rows from the history at once, but before it reuses a row slot or
// overwrites sample bytes of a row that a live snapshot holds, it waits until
// that rendering has finished. A rendering therefore never reads bytes while they
// are overwritten; the wait happens only when the store wraps onto rows a
// rendering began with, and lasts at most that one rendering.

#include "survey/BottomDetector.h"
#include "processClass/RenderParams.h"
#include "processClass/ScanRow.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class DrawingEngine
{
public:
    static constexpr int kRingSize = 60000;                  // row slots
    static constexpr size_t kDefaultStoreSize = 0x32000000;  // 838,860,800 sample bytes
    // Bytes left free after every row in the store: the kernels' wide loads may
    // reach that far past a row's last sample, and must never touch bytes of a row
    // the writer is storing.
    static constexpr size_t kRowSlack = 128;
    static constexpr double kHistorySeconds = 600.0;         // rows older than this are dropped

    // storeSize: bytes of the sample store (default the full size; tests pass a
    // small one to exercise wrapping). The store is allocated once and not touched
    // up front, so an idle engine costs no resident memory.
    explicit DrawingEngine(size_t storeSize = kDefaultStoreSize);
    ~DrawingEngine();
    DrawingEngine(const DrawingEngine&) = delete;
    DrawingEngine& operator=(const DrawingEngine&) = delete;

    // Appends one frame. `samples` holds `availableBytes` bytes; at most that many
    // are copied and the row's sample count is reduced to the samples really
    // present. The engine sets pathOffset, timeOffset and sampleOffset.
    // Thread-safe against rendering and against other writers.
    void addRow(const ScanRow& row, const uint8_t* samples, size_t availableBytes);
    // Forgets all rows and the displayed range.
    void clear();
    // The same, with the next row placed as if rows travelling `pathOffset` metres
    // in `timeOffset` seconds had come before it (replay from the middle of a file).
    void restartAt(double pathOffset, double timeOffset);
    // What addRow adds to the path (m) and time (s) offsets for `row`.
    static double pathStep(const ScanRow& row);
    static double timeStep(const ScanRow& row);
    // Slant-range correction of the sidescan channels (off at construction): each
    // row's bottom is found as it comes in and its port and starboard samples are
    // stored as ground ranges (water column removed, first return at the track
    // line; BottomDetector.h). The downscan stays as it is. Turning it on or off
    // redraws the whole history: while it is on, the rows' raw samples are kept in
    // a second store of the same size, so turning it off restores them exactly.
    // Turning it on takes as long as the history needs (about 1.5 s for a full
    // one): call it from a worker, never the UI thread. Rows go on being added and
    // rendered meanwhile (the old picture) and the new picture is there at once
    // when it returns; call it from any thread.
    void setSlantCorrection(bool on);
    bool slantCorrection() const { return m_slantCorrection.load(); }
    // The thread that ran the last setSlantCorrection (tests prove where it ran).
    std::thread::id slantSwitchThread() const;

    // (oldest, newest) path offsets of the rows kept; (0, 0) when empty.
    std::pair<double, double> pathOffLimits() const;

    // Renders the newest part of the history, fitting the range to the image width.
    void renderWaterfall(RenderParams& params);
    // Renders the view whose top row lies at path offset topPath, moved panAcross
    // metres across the track, the downscan moved downscanPan metres in depth, at
    // `scale` metres per pixel.
    void renderAt(RenderParams& params, double topPath, double panAcross, double downscanPan,
                  double scale);

    // Read access for the display side and tools.
    int rowCount() const;
    // Row `index` counted from the oldest kept row (0) to the newest (rowCount() - 1).
    // Returns false when index is out of range.
    bool rowAt(int index, ScanRow& out) const;
    // Copies up to `capacity` sample bytes of row `index` (same numbering as rowAt)
    // into `dest`; returns the number of bytes copied (0 when index is out of range).
    // These are the bytes as shown: ground range while the slant-range correction is on.
    size_t rowSamples(int index, uint8_t* dest, size_t capacity) const;
    // The kept row nearest to path offset `path` and the towfish's altitude above
    // the seabed there: the median of the first returns (Bottom::detect) of up to
    // five rows centred on it, found in the raw samples whichever way the rows are
    // shown (NaN when none of them shows a bottom). `groundRange` tells whether the
    // rows are shown in ground range (slant correction on). False when no row is kept.
    bool rowNearPath(double path, ScanRow& row, double& altitude, bool& groundRange) const;
    // One kept row with its raw samples (slant range, as received) and the
    // altitude found in them (NaN when none).
    struct RawRow {
        ScanRow row;
        std::vector<uint8_t> samples;
        double altitude = 0.0;
    };
    // The kept rows whose path offsets lie in [fromPath, toPath], oldest first; at
    // most `maxRows` of them, evenly spread, when more lie there.
    std::vector<RawRow> rawRowsBetween(double fromPath, double toPath, int maxRows) const;
    // Range spread over half the sidescan image by the last waterfall rendering; 0 before.
    double displayedRange() const;
    size_t storeSize() const { return m_storeSize; }

private:
    struct Snapshot {
        int oldest = 0;
        int next = 0;
        int count = 0;
        uint64_t oldestSeq = 0;
    };
    class ReadPin;
    Snapshot snapshot() const;
    // The first row of a pinned snapshot whose path offset is at least `path`
    // (path offsets grow from the oldest row to the newest); s.count when none.
    int firstRowAtLeast(const Snapshot& s, double path) const;
    Snapshot pin() const;
    void unpin(uint64_t seq) const;
    void publish(int oldest, int next);

    mutable std::mutex m_lock;   // guards the positions and the pins
    mutable std::condition_variable m_pinReleased;
    mutable std::vector<uint64_t> m_pins;   // oldest row of each live snapshot
    std::mutex m_writeLock;      // serialises writers (addRow, clear) among themselves
    std::unique_ptr<ScanRow[]> m_rows;
    int m_oldest = 0;
    int m_next = 0;
    int m_count = 0;
    uint64_t m_nextSeq = 0;      // rows ever added; row slot i holds the newest row whose number is i mod kRingSize
    std::unique_ptr<uint8_t[]> m_store;
    size_t m_storeSize = 0;
    size_t m_storeOffset = 0;
    double m_pathAccumulator = 0.0;
    double m_timeAccumulator = 0.0;
    std::atomic<double> m_displayedRange{0.0};
    // Slant-range correction: written under both locks, read by the writer.
    std::atomic<bool> m_slantCorrection{false};
    // While it is on: the raw samples at the store's offsets; while it is off: the
    // spare store a switch corrects into (made on first use). Swapped with m_store
    // under both locks.
    std::unique_ptr<uint8_t[]> m_raw;
    Bottom::AltitudeSmoother m_bottomSmoother;
    mutable std::mutex m_switchLock;   // one switch at a time
    std::thread::id m_switchThread;
    void correctRow(const ScanRow& row, const uint8_t* raw, uint8_t* dest);
    void correctInto(const ScanRow& row, Bottom::AltitudeSmoother& smoother);

    friend class DrawingEngineRenderer;
};
