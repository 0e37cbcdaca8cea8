#include "processClass/DrawingEngine.h"

#include "geo/TransverseMercator.h"
#include "processClass/WaterfallPixels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr int kN = DrawingEngine::kRingSize;
// The kernels load whole windows (up to 128 bytes for the sidescan) that may reach
// past a row's last sample: every row is followed by kRowSlack bytes that no other
// row's bytes occupy, and the store by as many past its end.
constexpr size_t kRowSlack = DrawingEngine::kRowSlack;
constexpr size_t kStorePadding = kRowSlack;

// Asked once: the answer may cost a system call, and renderings run 25 times a second.
const bool kSeveralCores = std::thread::hardware_concurrency() > 1;

// Columns xa .. xb - 1 of a column-major image (column x at src + x * height) into
// a row-major one (row y at dst + y * width): 16 x 16 blocks by byte unpacks.
void transposeColumns(const uint8_t* src, int height, uint8_t* dst, int width, int xa, int xb)
{
    const size_t h = static_cast<size_t>(height);
    const size_t wd = static_cast<size_t>(width);
    int x = xa;
#ifdef __SSE2__
    for (; x + 16 <= xb; x += 16) {
        int y = 0;
        for (; y + 16 <= height; y += 16) {
            __m128i a[16];
            __m128i b[16];
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i)
                a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<size_t>(x + i) * h + y));
            // Bytes of columns 2i, 2i + 1 paired; then 4, 8 and 16 columns together.
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                b[i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
                b[i + 8] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
            }
#pragma GCC unroll 2
            for (int half = 0; half < 16; half += 8) {
#pragma GCC unroll 4
                for (int i = 0; i < 4; ++i) {
                    a[half + i] = _mm_unpacklo_epi16(b[half + 2 * i], b[half + 2 * i + 1]);
                    a[half + i + 4] = _mm_unpackhi_epi16(b[half + 2 * i], b[half + 2 * i + 1]);
                }
            }
#pragma GCC unroll 4
            for (int base = 0; base < 16; base += 4) {
                b[base] = _mm_unpacklo_epi32(a[base], a[base + 1]);
                b[base + 1] = _mm_unpackhi_epi32(a[base], a[base + 1]);
                b[base + 2] = _mm_unpacklo_epi32(a[base + 2], a[base + 3]);
                b[base + 3] = _mm_unpackhi_epi32(a[base + 2], a[base + 3]);
            }
            // b[base], b[base + 1]: rows base .. base + 3 of columns 0..7, two rows in
            // each; b[base + 2], b[base + 3]: the same of columns 8..15.
#pragma GCC unroll 4
            for (int base = 0; base < 16; base += 4) {
                const int row = base;  // rows base .. base + 3
                const __m128i r0 = _mm_unpacklo_epi64(b[base], b[base + 2]);
                const __m128i r1 = _mm_unpackhi_epi64(b[base], b[base + 2]);
                const __m128i r2 = _mm_unpacklo_epi64(b[base + 1], b[base + 3]);
                const __m128i r3 = _mm_unpackhi_epi64(b[base + 1], b[base + 3]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(y + row) * wd + x), r0);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(y + row + 1) * wd + x), r1);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(y + row + 2) * wd + x), r2);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(y + row + 3) * wd + x), r3);
            }
        }
        for (; y < height; ++y)
            for (int i = 0; i < 16; ++i)
                dst[static_cast<size_t>(y) * wd + x + i] = src[static_cast<size_t>(x + i) * h + y];
    }
#endif
    for (; x < xb; ++x)
        for (int y = 0; y < height; ++y)
            dst[static_cast<size_t>(y) * wd + x] = src[static_cast<size_t>(x) * h + y];
}

inline int prevIndex(int i) { return i == 0 ? kN - 1 : i - 1; }
inline int nextIndex(int i) { return i == kN - 1 ? 0 : i + 1; }

// A distance or duration added per row: anything that is not a finite, non-negative
// number (corrupt header) adds nothing, so the track stays ordered.
inline double sanePositive(double v)
{
    return (std::isfinite(v) && v > 0.0) ? v : 0.0;
}

// A row whose range or resolution is not a positive number (a corrupt header)
// is drawn as far as it can be but never sets the displayed range.
inline bool rangeUsable(const ScanRow& r)
{
    return std::isfinite(r.range) && r.range > 0.0 && std::isfinite(r.rangeResolution) && r.rangeResolution > 0.0;
}
} // namespace

// Keeps the oldest row of a snapshot from being overwritten while it is read.
class DrawingEngine::ReadPin
{
public:
    explicit ReadPin(const DrawingEngine& engine) : m_engine(engine), m_snapshot(engine.pin()) {}
    ~ReadPin() { m_engine.unpin(m_snapshot.oldestSeq); }
    ReadPin(const ReadPin&) = delete;
    ReadPin& operator=(const ReadPin&) = delete;
    const Snapshot& snapshot() const { return m_snapshot; }

private:
    const DrawingEngine& m_engine;
    Snapshot m_snapshot;
};

DrawingEngine::DrawingEngine(size_t storeSize)
    : m_rows(new ScanRow[kRingSize]),
      // Row offsets are kept as int32; never allocate a store they cannot address.
      m_storeSize(std::min<size_t>(storeSize, static_cast<size_t>(INT32_MAX)))
{
    // Deliberately not value-initialised: pages are only committed when rows land.
    m_store.reset(new uint8_t[m_storeSize + kStorePadding]);
    std::memset(m_store.get() + m_storeSize, 0, kStorePadding);
}

DrawingEngine::~DrawingEngine() = default;

DrawingEngine::Snapshot DrawingEngine::snapshot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return Snapshot{m_oldest, m_next, m_count, m_nextSeq - uint64_t(m_count)};
}

DrawingEngine::Snapshot DrawingEngine::pin() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const Snapshot s{m_oldest, m_next, m_count, m_nextSeq - uint64_t(m_count)};
    m_pins.push_back(s.oldestSeq);
    return s;
}

void DrawingEngine::unpin(uint64_t seq) const
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = std::find(m_pins.begin(), m_pins.end(), seq);
        if (it != m_pins.end())
            m_pins.erase(it);
    }
    m_pinReleased.notify_all();
}

// Called with m_lock held.
void DrawingEngine::publish(int oldest, int next)
{
    m_oldest = oldest;
    m_next = next;
    m_count = (next - oldest + kN) % kN;
}

void DrawingEngine::addRow(const ScanRow& in, const uint8_t* samples, size_t availableBytes)
{
    std::lock_guard<std::mutex> writer(m_writeLock);

    ScanRow row = in;
    // Keep only the samples whose bytes are really there: a header may declare more
    // than the frame carried, and a row may not be larger than the whole store.
    const size_t stride = row.rowStride;
    size_t samplesPresent = row.sampleCount > 0 ? static_cast<size_t>(row.sampleCount) : 0;
    if (samples == nullptr || stride == 0) {
        samplesPresent = 0;
    } else {
        samplesPresent = std::min(samplesPresent, availableBytes / stride);
        samplesPresent = std::min(samplesPresent, m_storeSize / stride);
    }
    row.sampleCount = static_cast<int32_t>(samplesPresent);
    const size_t length = samplesPresent * stride;

    row.pathOffset = m_pathAccumulator + pathStep(row);
    row.timeOffset = m_timeAccumulator + timeStep(row);

    // Where the bytes go: after the previous row, or back at 0 when they would
    // cross the end of the store.
    // (The previous row's slack may end in the padding past the store.)
    const size_t previousEnd = std::min(m_storeOffset, m_storeSize);
    const bool wraps = previousEnd + length > m_storeSize;
    const size_t start = wraps ? 0 : previousEnd;
    row.sampleOffset = static_cast<int32_t>(start);

    // Rows whose bytes the new row overwrites leave the history first, together
    // with every older row, so no view ever shows another frame's bytes. Rows
    // whose bytes are intact lie in the store in ring order starting just after
    // previousEnd, so the rows in danger are a prefix: those starting within
    // `reach` bytes.
    int oldest = m_oldest;
    const int next = m_next;
    const size_t reach = wraps ? (m_storeSize - previousEnd) + length : length;
    auto inReach = [&](int i) {
        const size_t keptStart = static_cast<size_t>(m_rows[i].sampleOffset);
        return (keptStart + m_storeSize - previousEnd % m_storeSize) % m_storeSize < reach;
    };
    auto overwritten = [&](int i) {
        const ScanRow& kept = m_rows[i];
        const size_t keptStart = static_cast<size_t>(kept.sampleOffset);
        const size_t keptLength = static_cast<size_t>(kept.sampleCount) * kept.rowStride;
        // A rendering may read the kept row's slack too.
        return keptLength > 0 && keptStart < start + length && keptStart + keptLength + kRowSlack > start;
    };
    int firstSafe = oldest;
    if (length > 0) {
        for (int i = oldest; i != next && inReach(i); i = nextIndex(i)) {
            if (overwritten(i))
                firstSafe = nextIndex(i);
        }
    }

    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Dropped first, so no rendering that begins from now on reads them and
        // the wait below is for renderings already running only.
        if (firstSafe != oldest) {
            oldest = firstSafe;
            publish(oldest, m_next);
        }
        // Wait while a live snapshot holds the row slot about to be reused or a row
        // whose bytes are about to be overwritten (dropped rows included: a
        // rendering that began before they were dropped still reads them).
        for (;;) {
            const uint64_t minPin = m_pins.empty() ? UINT64_MAX : *std::min_element(m_pins.begin(), m_pins.end());
            bool blocked = false;
            if (minPin < m_nextSeq) {
                blocked = m_nextSeq >= uint64_t(kN) && m_nextSeq - uint64_t(kN) >= minPin;
                if (!blocked && length > 0) {
                    const int first = static_cast<int>((uint64_t(next) + uint64_t(kN) - (m_nextSeq - minPin) % uint64_t(kN))
                                                       % uint64_t(kN));
                    for (int i = first; i != next && inReach(i); i = nextIndex(i)) {
                        if (overwritten(i)) {
                            blocked = true;
                            break;
                        }
                    }
                }
            }
            if (!blocked)
                break;
            m_pinReleased.wait(guard);
        }
    }

    if (length > 0) {
        if (m_slantCorrection.load(std::memory_order_relaxed)) {
            std::memcpy(m_raw.get() + start, samples, length);
            correctRow(row, m_raw.get() + start, m_store.get() + start);
        } else {
            std::memcpy(m_store.get() + start, samples, length);
        }
    }
    m_storeOffset = length > 0 ? start + length + kRowSlack : start;
    m_pathAccumulator = row.pathOffset;
    m_timeAccumulator = row.timeOffset;
    m_rows[next] = row;

    // Keep the last 600 s: the first row within that time of the new one becomes
    // the oldest (if none is, nothing is dropped). Times are sums of ping periods,
    // so allow for their rounding: 6,001 pings of 0.1 s span 600 s.
    for (int i = oldest; i != next; i = nextIndex(i)) {
        if (row.timeOffset - m_rows[i].timeOffset <= kHistorySeconds + 1e-6) {
            oldest = i;
            break;
        }
    }

    int newNext = nextIndex(next);
    // A full ring drops its oldest row rather than wrapping onto it (which would
    // make the count read 0 and empty the view).
    if (newNext == oldest)
        oldest = nextIndex(oldest);

    std::lock_guard<std::mutex> guard(m_lock);
    ++m_nextSeq;
    publish(oldest, newNext);
}

double DrawingEngine::pathStep(const ScanRow& row)
{
    return sanePositive(row.speed * sanePositive(row.pingPeriod));
}

double DrawingEngine::timeStep(const ScanRow& row)
{
    return sanePositive(row.pingPeriod);
}

void DrawingEngine::clear()
{
    restartAt(0.0, 0.0);
}

void DrawingEngine::restartAt(double pathOffset, double timeOffset)
{
    std::lock_guard<std::mutex> writer(m_writeLock);
    std::lock_guard<std::mutex> guard(m_lock);
    // Row numbers and the store position go on: a rendering that began before
    // still reads its rows, and the next rows are placed after them as usual.
    publish(m_next, m_next);
    m_pathAccumulator = sanePositive(pathOffset);
    m_timeAccumulator = sanePositive(timeOffset);
    m_displayedRange.store(0.0);
    m_bottomSmoother.reset();
}

void DrawingEngine::correctRow(const ScanRow& row, const uint8_t* raw, uint8_t* dest)
{
    const Bottom::Result found = Bottom::detect(raw, row.rowStride, row.sampleCount, row.rangeResolution);
    const Bottom::Result bottom = m_bottomSmoother.add(found, row.rangeResolution);
    // A row without a usable bottom is kept as it came.
    Bottom::frameToGroundRange(raw, dest, row.rowStride, row.sampleCount, row.rangeResolution, bottom);
}

// Two stores: the one shown (m_store) and the other (m_raw). While the correction
// is on, the other holds the raw samples; while it is off it is spare. Turning it
// on corrects every kept row from the shown store into the spare one without
// holding either lock (the rows are pinned, the writer goes on adding rows, the
// views keep showing the old picture), then corrects the few rows added since
// under the writer's lock, and swaps the two stores once no rendering runs.
// Turning it off swaps them back. A rendering never waits longer than for the
// swap; the writer waits for the rows added since the pass, and, only when the
// store wraps onto the oldest kept row during the pass, for the pass.
void DrawingEngine::setSlantCorrection(bool on)
{
    std::lock_guard<std::mutex> switching(m_switchLock);
    m_switchThread = std::this_thread::get_id();
    if (m_slantCorrection.load() == on)
        return;
    Bottom::AltitudeSmoother smoother;
    int from = -1;   // the first row the pass did not correct
    if (on) {
        if (!m_raw) {
            // Committed only where rows land; the padding is read by the kernels' wide loads.
            m_raw.reset(new uint8_t[m_storeSize + kStorePadding]);
            std::memset(m_raw.get() + m_storeSize, 0, kStorePadding);
        }
        const ReadPin pinned(*this);
        const Snapshot& s = pinned.snapshot();
        for (int i = s.oldest; i != s.next; i = nextIndex(i))
            correctInto(m_rows[i], smoother);
        from = s.next;
    }
    std::lock_guard<std::mutex> writer(m_writeLock);
    if (on) {
        // Rows the writer added during the pass (if a clear came, those after it).
        int i = from;
        if (((m_next - from + kN) % kN) > m_count)
            i = m_oldest;
        for (; i != m_next; i = nextIndex(i))
            correctInto(m_rows[i], smoother);
        m_bottomSmoother = smoother;
    }
    // No rendering may read a store while the two change places.
    std::unique_lock<std::mutex> guard(m_lock);
    m_pinReleased.wait(guard, [this] { return m_pins.empty(); });
    std::swap(m_store, m_raw);
    m_slantCorrection.store(on);
}

std::thread::id DrawingEngine::slantSwitchThread() const
{
    std::lock_guard<std::mutex> switching(m_switchLock);
    return m_switchThread;
}

// The shown (raw) bytes of `row` corrected into the other store.
void DrawingEngine::correctInto(const ScanRow& row, Bottom::AltitudeSmoother& smoother)
{
    const size_t length = static_cast<size_t>(std::max(row.sampleCount, 0)) * row.rowStride;
    if (length == 0 || row.sampleOffset < 0 || static_cast<size_t>(row.sampleOffset) + length > m_storeSize)
        return;
    const uint8_t* raw = m_store.get() + row.sampleOffset;
    const Bottom::Result found = Bottom::detect(raw, row.rowStride, row.sampleCount, row.rangeResolution);
    const Bottom::Result bottom = smoother.add(found, row.rangeResolution);
    Bottom::frameToGroundRange(raw, m_raw.get() + row.sampleOffset, row.rowStride, row.sampleCount,
                               row.rangeResolution, bottom);
}

std::pair<double, double> DrawingEngine::pathOffLimits() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count == 0)
        return {0.0, 0.0};
    return {m_rows[m_oldest].pathOffset, m_rows[prevIndex(m_next)].pathOffset};
}

int DrawingEngine::rowCount() const
{
    return snapshot().count;
}

bool DrawingEngine::rowAt(int index, ScanRow& out) const
{
    const ReadPin pinned(*this);
    const Snapshot& s = pinned.snapshot();
    if (index < 0 || index >= s.count)
        return false;
    out = m_rows[(s.oldest + index) % kN];
    return true;
}

size_t DrawingEngine::rowSamples(int index, uint8_t* dest, size_t capacity) const
{
    if (dest == nullptr)
        return 0;
    const ReadPin pinned(*this);
    const Snapshot& s = pinned.snapshot();
    if (index < 0 || index >= s.count)
        return 0;
    const ScanRow row = m_rows[(s.oldest + index) % kN];
    const size_t length = std::min(static_cast<size_t>(row.sampleCount) * row.rowStride, capacity);
    if (row.sampleOffset < 0 || static_cast<size_t>(row.sampleOffset) + length > m_storeSize)
        return 0;
    std::memcpy(dest, m_store.get() + row.sampleOffset, length);
    return length;
}

int DrawingEngine::firstRowAtLeast(const Snapshot& s, double path) const
{
    int lo = 0, hi = s.count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_rows[(s.oldest + mid) % kN].pathOffset < path)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool DrawingEngine::rowNearPath(double path, ScanRow& row, double& altitude, bool& groundRange) const
{
    altitude = std::numeric_limits<double>::quiet_NaN();
    // The pin keeps the rows and both stores where they are (a slant switch
    // swaps the stores only when no pin is held).
    const ReadPin pinned(*this);
    const Snapshot& s = pinned.snapshot();
    groundRange = m_slantCorrection.load();
    if (s.count == 0 || !std::isfinite(path))
        return false;
    const auto at = [&](int k) -> const ScanRow& { return m_rows[(s.oldest + k) % kN]; };
    int lo = std::min(firstRowAtLeast(s, path), s.count - 1);
    if (lo > 0 && std::abs(at(lo - 1).pathOffset - path) <= std::abs(at(lo).pathOffset - path))
        --lo;
    row = at(lo);
    const uint8_t* raw = groundRange ? m_raw.get() : m_store.get();
    double found[5];
    int n = 0;
    for (int k = std::max(0, lo - 2); k <= std::min(s.count - 1, lo + 2); ++k) {
        const ScanRow& r = at(k);
        const size_t length = static_cast<size_t>(std::max(r.sampleCount, 0)) * r.rowStride;
        if (!raw || length == 0 || r.sampleOffset < 0 || static_cast<size_t>(r.sampleOffset) + length > m_storeSize)
            continue;
        const Bottom::Result b = Bottom::detect(raw + r.sampleOffset, r.rowStride, r.sampleCount, r.rangeResolution);
        if (b.found())
            found[n++] = b.altitude;
    }
    if (n > 0) {
        // At most five values: sorted in place by hand (std::sort's unrolled
        // path for long ranges makes GCC 12 warn of reads past the array, which
        // breaks the -Werror Windows build).
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && found[j - 1] > found[j]; --j)
                std::swap(found[j - 1], found[j]);
        altitude = n % 2 ? found[n / 2] : 0.5 * (found[n / 2 - 1] + found[n / 2]);
    }
    return true;
}

std::vector<DrawingEngine::RawRow> DrawingEngine::rawRowsBetween(double fromPath, double toPath, int maxRows) const
{
    std::vector<RawRow> out;
    if (!(fromPath <= toPath) || maxRows <= 0)
        return out;
    const ReadPin pinned(*this);
    const Snapshot& s = pinned.snapshot();
    const uint8_t* raw = m_slantCorrection.load() ? m_raw.get() : m_store.get();
    if (s.count == 0 || !raw)
        return out;
    const auto at = [&](int k) -> const ScanRow& { return m_rows[(s.oldest + k) % kN]; };
    const int first = firstRowAtLeast(s, fromPath);
    int end = first;
    while (end < s.count && at(end).pathOffset <= toPath)
        ++end;
    const int n = end - first;
    const int take = std::min(n, maxRows);
    out.reserve(size_t(std::max(take, 0)));
    for (int i = 0; i < take; ++i) {
        const int k = first + (take > 1 ? int((long long)(n - 1) * i / (take - 1)) : 0);
        const ScanRow& r = at(k);
        const size_t length = static_cast<size_t>(std::max(r.sampleCount, 0)) * r.rowStride;
        if (length == 0 || r.sampleOffset < 0 || static_cast<size_t>(r.sampleOffset) + length > m_storeSize)
            continue;
        RawRow copy;
        copy.row = r;
        copy.samples.assign(raw + r.sampleOffset, raw + r.sampleOffset + length);
        const Bottom::Result b = Bottom::detect(copy.samples.data(), r.rowStride, r.sampleCount, r.rangeResolution);
        copy.altitude = b.found() ? b.altitude : std::numeric_limits<double>::quiet_NaN();
        out.push_back(std::move(copy));
    }
    return out;
}

double DrawingEngine::displayedRange() const
{
    return m_displayedRange.load();
}

// Rendering. Works on a snapshot of the ring positions: rows between the snapshot's
// oldest and newest row are read without the lock (see the class comment).
class DrawingEngineRenderer
{
public:
    DrawingEngineRenderer(const DrawingEngine& engine, const DrawingEngine::Snapshot& snap)
        : m_rows(engine.m_rows.get()),
          m_store(engine.m_store.get()),
          m_storeSize(engine.m_storeSize),
          m_oldest(snap.oldest),
          m_newest(prevIndex(snap.next)),
          m_count(snap.count)
    {
    }

    const ScanRow& row(int index) const { return m_rows[index]; }
    int newest() const { return m_newest; }
    int oldest() const { return m_oldest; }
    int count() const { return m_count; }

    // Samples of a row that its bytes really hold (0 for a record that does not fit the store).
    int samplesOf(const ScanRow& r) const
    {
        if (r.sampleCount <= 0 || r.sampleOffset < 0)
            return 0;
        const size_t end = static_cast<size_t>(r.sampleOffset)
                           + static_cast<size_t>(r.sampleCount) * r.rowStride;
        return end <= m_storeSize ? r.sampleCount : 0;
    }

    SampleChannel channel(const ScanRow& r, int c) const
    {
        static const uint8_t zeros[16] = {};
        SampleChannel ch;
        ch.count = samplesOf(r);
        if (ch.count > 0 && static_cast<uint32_t>(c) < r.rowStride) {
            ch.base = m_store + r.sampleOffset + c;
            ch.step = r.rowStride;
        } else {
            ch.base = zeros;  // a channel the row does not carry reads as zeros
            ch.step = 0;
        }
        return ch;
    }

    // Moves p (the newer row of the pair) back until the pair (p, p - 1) encloses
    // track distance a behind topPath. False when the walk reaches the oldest row.
    bool walk(int& p, double a, double topPath) const
    {
        for (;;) {
            if (p == m_oldest)
                return false;
            const int q = prevIndex(p);
            if (a < topPath - m_rows[q].pathOffset)
                return true;
            p = q;
        }
    }

    // Samples usable between P and Q in positioned views: the shorter range in
    // P's samples, never more than either row really holds.
    int rangeUsable(const ScanRow& p, const ScanRow& q) const
    {
        const int held = std::min(samplesOf(p), samplesOf(q));
        const double fit = std::min(p.range, q.range) / p.rangeResolution;
        if (!(fit > 0.0))
            return 0;
        return fit >= held ? held : static_cast<int>(fit);
    }

    int countUsable(const ScanRow& p, const ScanRow& q) const
    {
        return std::min(samplesOf(p), samplesOf(q));
    }

    struct SideView {
        int top = 0;
        double scale = 0.0;
        long long trackColumn = 0;
        bool positioned = false;
        double panAcross = 0.0;
    };

    // split: large images may be drawn by the calling thread and a helper.
    void sidescan(RenderParams& params, const SideView& view, WaterfallPixels& pixels, bool split) const
    {
        const int width = params.sidescanWidth;
        const int height = params.sidescanHeight;
        const ScanRow& top = m_rows[view.top];
        const double topPath = top.pathOffset;
        const double spp = view.scale / top.rangeResolution;
        const bool drawPixels = std::isfinite(spp) && spp > 0.0;
        if (drawPixels) {
            pixels.prepareSidescanTable(WaterfallPixels::brightnessGain(params.sidescanBrightnessStep),
                                        params.sidescanGamma);
            pixels.prepareColumns(width, view.trackColumn, spp, static_cast<int>(std::min<uint32_t>(top.rowStride, 64)));
        }

        // First the walk (sequential by nature), then the pixels, which need only
        // the pair and weight of each image row and may be drawn in two halves.
        thread_local std::vector<SideRow> jobs;
        jobs.clear();
        // The footprint spans the newest and the oldest drawn rows that have a
        // position; rows without one (NaN) are passed over, and with none at all
        // there is no footprint.
        const auto positioned = [&params](const ScanRow& r) {
            if (!std::isfinite(r.longitude) || !std::isfinite(r.latitude))
                return;
            if (!std::isfinite(params.footprintTopLatitude)) {
                params.footprintTopLongitude = r.longitude;
                params.footprintTopLatitude = r.latitude;
            }
            params.bottomLongitude = r.longitude;
            params.bottomLatitude = r.latitude;
        };
        int p = view.top;
        for (int i = 0; i < height; ++i) {
            const double a = i * view.scale;
            if (!walk(p, a, topPath)) {
                if (m_count >= 2)
                    positioned(m_rows[nextIndex(m_oldest)]);
                break;
            }
            const ScanRow& rp = m_rows[p];
            const ScanRow& rq = m_rows[prevIndex(p)];
            positioned(rp);
            if (i == height / 2) {
                if (view.positioned) {
                    const TransverseMercator::Geo g = TransverseMercator::moveAcross(
                        rp.latitude, rp.longitude, rp.heading, view.panAcross);
                    params.centreLongitude = g.longitude;
                    params.centreLatitude = g.latitude;
                } else {
                    params.centreLongitude = rp.longitude;
                    params.centreLatitude = rp.latitude;
                }
                params.centreHeading = static_cast<float>(rp.heading);
            }
            if (!drawPixels)
                continue;
            const double dp = topPath - rp.pathOffset;
            const double dq = topPath - rq.pathOffset;
            SideRow job;
            job.out = params.sidescanBuffer + static_cast<size_t>(i) * width;
            job.portP = channel(rp, 0);
            job.portQ = channel(rq, 0);
            job.starP = channel(rp, 1);
            job.starQ = channel(rq, 1);
            job.w = (a - dp) / (dq - dp);
            job.usable = view.positioned ? rangeUsable(rp, rq) : countUsable(rp, rq);
            jobs.push_back(job);
        }

        // Rows below the oldest data stay black.
        const size_t drawnRows = jobs.size();
        if (drawnRows < static_cast<size_t>(height))
            std::memset(params.sidescanBuffer + drawnRows * static_cast<size_t>(width), 0,
                        (static_cast<size_t>(height) - drawnRows) * static_cast<size_t>(width));

        const WaterfallPixels& px = pixels;
        // Image rows between the same two rows (at this scale there are about two
        // image rows per ping) are drawn together: their samples are fetched once.
        auto samePair = [](const SideRow& a, const SideRow& b) {
            auto same = [](const SampleChannel& x, const SampleChannel& y) {
                return x.base == y.base && x.step == y.step && x.count == y.count;
            };
            return a.usable == b.usable && same(a.portP, b.portP) && same(a.portQ, b.portQ)
                   && same(a.starP, b.starP) && same(a.starQ, b.starQ);
        };
        auto draw = [&px, width, samePair](const SideRow* first, const SideRow* last) {
            constexpr int kShared = WaterfallPixels::kMaxSharedRows;
            uint8_t* out[kShared];
            double w[kShared];
            for (const SideRow* j = first; j != last;) {
                int n = 0;
                for (const SideRow* k = j; k != last && n < kShared && samePair(*j, *k); ++k, ++n) {
                    out[n] = k->out;
                    w[n] = k->w;
                    std::memset(k->out, 0, static_cast<size_t>(width));
                }
                px.drawSidescanRows(out, w, n, j->portP, j->portQ, j->starP, j->starQ, j->usable);
                j += n;
            }
        };
        const SideRow* begin = jobs.data();
        const SideRow* end = begin + jobs.size();
        // Large images are split over two threads; small ones are not worth a thread.
        if (static_cast<long long>(jobs.size()) * width >= kParallelPixels
            && split && kSeveralCores) {
            const SideRow* middle = begin + jobs.size() / 2;
            std::thread helper(draw, begin, middle);
            draw(middle, end);
            helper.join();
        } else {
            draw(begin, end);
        }
    }

    // firstDepthRow: R0 of positioned views (0 in the waterfall).
    // split: a large image may be drawn by the calling thread and a helper.
    void downscan(RenderParams& params, int topIndex, double along, long long firstDepthRow,
                  bool positioned, WaterfallPixels& pixels, bool split) const
    {
        const int width = params.downscanWidth;
        const int height = params.downscanHeight;
        const ScanRow& top = m_rows[topIndex];
        const double topPath = top.pathOffset;
        pixels.prepareDownscanTable(WaterfallPixels::brightnessGain(params.downscanBrightnessStep),
                                    params.downscanGamma);

        // Columns to row pairs, once per rendering.
        thread_local std::vector<Column> columns;
        columns.assign(static_cast<size_t>(width), Column{});
        int p = topIndex;
        for (int x = 0; x < width; ++x) {
            if (!walk(p, x * along, topPath))
                break;  // this and all further columns lie beyond the oldest row
            const ScanRow& rp = m_rows[p];
            const ScanRow& rq = m_rows[prevIndex(p)];
            Column& c = columns[static_cast<size_t>(x)];
            const double dp = topPath - rp.pathOffset;
            const double dq = topPath - rq.pathOffset;
            c.valid = true;
            c.w = (x * along - dp) / (dq - dp);
            c.usable = positioned ? rangeUsable(rp, rq) : countUsable(rp, rq);
            c.p = channel(rp, 2);
            c.q = channel(rq, 2);
        }

        // Depth rows to sample positions, once per rendering.
        thread_local std::vector<double> rowPos;
        thread_local std::vector<int> rowK;
        rowPos.assign(static_cast<size_t>(height), -1.0);
        rowK.assign(static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y) {
            const double pos = static_cast<double>(firstDepthRow + y) * params.downscanDisplayDistance
                               / height / top.rangeResolution;
            if (pos >= 0.0 && pos < static_cast<double>(INT_MAX)) {
                rowPos[static_cast<size_t>(y)] = pos;
                rowK[static_cast<size_t>(y)] = static_cast<int>(pos);
            }
        }

        // Column by column, so each column reads its two rows' bytes in order.
        // Positioned views stop an image row at the first column that cannot be
        // drawn. Sample positions grow with the row, so the rows a column draws are
        // one run: from the first row at or below the surface to the first row past
        // the column's usable samples (in positioned views, past any column's so far).
        int firstRow = 0;
        while (firstRow < height && rowPos[static_cast<size_t>(firstRow)] < 0.0)
            ++firstRow;
        bool ordered = true;
        for (int y = firstRow + 1; y < height && ordered; ++y)
            ordered = rowPos[static_cast<size_t>(y)] >= rowPos[static_cast<size_t>(y - 1)];
        if (ordered) {
            pixels.prepareDownscanRows(rowPos.data(), rowK.data(), height,
                                       static_cast<int>(std::min<uint32_t>(top.rowStride, 64)));
            // Each column's run, worked out first (in positioned views it depends on
            // the columns before), so the columns may then be drawn in any order.
            thread_local std::vector<int> runEnd;
            runEnd.assign(static_cast<size_t>(width), firstRow);
            int limitRow = height;
            for (int x = 0; x < width; ++x) {
                const Column& c = columns[static_cast<size_t>(x)];
                if (!c.valid)
                    break;
                const double usable = c.usable;
                const int past = static_cast<int>(
                    std::lower_bound(rowPos.begin() + firstRow, rowPos.end(), usable) - rowPos.begin());
                const int end = positioned ? std::min(past, limitRow) : past;
                if (positioned)
                    limitRow = end;
                runEnd[static_cast<size_t>(x)] = std::max(firstRow, end);
            }
            // Columns go to a column-major scratch image first, where each column's
            // pixels are contiguous (the kernels store whole words and stay in cache),
            // and are then turned into the image's rows in blocks. Pointers, not the
            // thread_local vectors, go to the helper thread.
            thread_local std::vector<uint8_t> scratch;
            scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            uint8_t* const columnMajor = scratch.data();
            uint8_t* const image = params.downscanBuffer;
            const Column* const cols = columns.data();
            const int* const ends = runEnd.data();
            const double* const pos = rowPos.data();
            const int* const ks = rowK.data();
            const WaterfallPixels& px = pixels;
            auto draw = [=, &px](int xa, int xb) {
                for (int x = xa; x < xb; ++x) {
                    uint8_t* column = columnMajor + static_cast<size_t>(x) * static_cast<size_t>(height);
                    const int end = ends[x];
                    std::memset(column, 0, static_cast<size_t>(firstRow));
                    if (end > firstRow)
                        px.drawDownscanColumn(column, 1, firstRow, end, pos, ks, cols[x].p, cols[x].q, cols[x].w);
                    std::memset(column + end, 0, static_cast<size_t>(height - end));
                }
                transposeColumns(columnMajor, height, image, width, xa, xb);
            };
            // A large image is drawn in two halves of whole 64-column blocks (no
            // cache line of the image is written by both threads).
            const int middle = (width / 2) & ~63;
            if (split && kSeveralCores && middle > 0
                && static_cast<long long>(width) * height >= kParallelColumnPixels) {
                std::thread helper(draw, 0, middle);
                draw(middle, width);
                helper.join();
            } else {
                draw(0, width);
            }
            return;
        }

        // Positions out of order (a distance that is not a positive number): row by
        // row, `stopAt[y]` carrying each row's stop column across the column loop.
        thread_local std::vector<int> stopAt;
        stopAt.assign(static_cast<size_t>(height), width);
        for (int x = 0; x < width; ++x) {
            const Column& c = columns[static_cast<size_t>(x)];
            if (!c.valid)
                break;
            uint8_t* column = params.downscanBuffer + x;
            for (int y = 0; y < height; ++y) {
                const double pos = rowPos[static_cast<size_t>(y)];
                if (pos < 0.0 || x >= stopAt[static_cast<size_t>(y)])
                    continue;
                if (!(pos < c.usable)) {
                    if (positioned)
                        stopAt[static_cast<size_t>(y)] = x;
                    continue;
                }
                const int k = rowK[static_cast<size_t>(y)];
                column[static_cast<size_t>(y) * width] = static_cast<uint8_t>(
                    pixels.downscanIndex(WaterfallPixels::interpolate(c.p, c.q, k, pos - k, c.w)));
            }
        }
    }

private:
    static constexpr long long kParallelPixels = 512 * 1024;
    static constexpr long long kParallelColumnPixels = 128 * 1024;

    struct SideRow {
        uint8_t* out = nullptr;
        SampleChannel portP;
        SampleChannel portQ;
        SampleChannel starP;
        SampleChannel starQ;
        double w = 0.0;
        int usable = 0;
    };

    struct Column {
        bool valid = false;
        double w = 0.0;
        int usable = 0;
        SampleChannel p;
        SampleChannel q;
    };

    const ScanRow* m_rows;
    const uint8_t* m_store;
    size_t m_storeSize;
    int m_oldest;
    int m_newest;
    int m_count;
};

namespace {
bool imageWanted(bool enabled, int width, int height, const uint8_t* buffer)
{
    return enabled && width > 0 && height > 0 && buffer != nullptr;
}

void zeroImages(RenderParams& params, bool sidescan, bool downscan = true)
{
    if (sidescan && imageWanted(params.sidescanEnabled, params.sidescanWidth, params.sidescanHeight, params.sidescanBuffer))
        std::memset(params.sidescanBuffer, 0,
                    static_cast<size_t>(params.sidescanWidth) * static_cast<size_t>(params.sidescanHeight));
    if (downscan && imageWanted(params.downscanEnabled, params.downscanWidth, params.downscanHeight, params.downscanBuffer))
        std::memset(params.downscanBuffer, 0,
                    static_cast<size_t>(params.downscanWidth) * static_cast<size_t>(params.downscanHeight));
}

// The sidescan image clears its own rows while it draws them (in cache, by the
// thread drawing the row); a rendering that ends before drawing it clears it here.
struct PendingSidescanClear {
    RenderParams& params;
    bool drawn = false;
    ~PendingSidescanClear()
    {
        // Only the sidescan: a downscan drawn without it must stay.
        if (!drawn)
            zeroImages(params, true, false);
    }
};

// No footprint until the sidescan walk finds rows with a position.
void clearFootprint(RenderParams& params)
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    params.footprintTopLongitude = params.footprintTopLatitude = kNone;
    params.bottomLongitude = params.bottomLatitude = kNone;
}

void writeTop(RenderParams& params, const ScanRow& row)
{
    params.topFrameNumber = row.frameNumber;
    params.topPath = row.pathOffset;
    params.topHeading = static_cast<float>(row.heading);
    params.topLongitude = row.longitude;
    params.topLatitude = row.latitude;
}

// Truncated quotient as a column or row number, held well inside the integer range.
long long clampedTrunc(double v)
{
    constexpr double kLimit = 1e12;
    if (!(v == v))
        return 0;
    return static_cast<long long>(std::max(-kLimit, std::min(kLimit, std::trunc(v))));
}

// Pixel tables of the rendering thread: one set per image, so each keeps its
// palette table from one refresh to the next while gain and gamma stay.
thread_local WaterfallPixels t_sidePixels;
thread_local WaterfallPixels t_downPixels;

namespace {

// With both images large, each is drawn on a worker thread of its own while the
// calling thread (the UI thread, whose time per refresh counts) waits: the two
// images share no pixels and only read the rows, and two workers keep both cores
// busy without a third thread competing for them. A sidescan image alone is
// split between the caller and one helper.
constexpr long long kParallelDownscanPixels = 256 * 1024;

template <typename Side, typename Down>
void drawImages(bool side, bool down, long long downscanPixelCount, Side&& drawSide, Down&& drawDown)
{
    WaterfallPixels& sideTables = t_sidePixels;
    WaterfallPixels& downTables = t_downPixels;
    if (side && down && downscanPixelCount >= kParallelDownscanPixels && kSeveralCores) {
        // The calling thread's tables are lent to the workers while it waits.
        std::thread sideWorker([&] { drawSide(sideTables, false); });
        std::thread downWorker([&] { drawDown(downTables, false); });
        sideWorker.join();
        downWorker.join();
        return;
    }
    if (side)
        drawSide(sideTables, true);
    if (down)
        drawDown(downTables, true);
}

} // namespace
} // namespace

void DrawingEngine::renderWaterfall(RenderParams& params)
{
    const ReadPin pinned(*this);
    const Snapshot& snap = pinned.snapshot();
    zeroImages(params, false);
    clearFootprint(params);
    PendingSidescanClear sidescanClear{params};
    if (snap.count == 0)
        return;
    const DrawingEngineRenderer r(*this, snap);
    const ScanRow& newest = r.row(r.newest());
    writeTop(params, newest);
    if (snap.count == 1)
        return;

    // Fit the range to the width: grow to the newest row's range at once, shrink
    // to the largest range among the rows still on screen. Only rows with a
    // usable range and resolution take part.
    double displayed = m_displayedRange.load();
    if (rangeUsable(newest) && (displayed == 0.0 || displayed < newest.range))
        displayed = newest.range;
    const int width = params.sidescanWidth;
    const int height = params.sidescanHeight;
    if (width <= 0) {
        m_displayedRange.store(displayed);
        return;
    }
    const double visible = 2.0 * displayed / width * height;
    double largest = 0.0;
    int i = prevIndex(r.newest());
    for (int n = 1; n < snap.count; ++n, i = prevIndex(i)) {
        const ScanRow& row = r.row(i);
        if (!(newest.pathOffset - row.pathOffset < visible))
            break;
        if (rangeUsable(row) && row.range > largest)
            largest = row.range;
    }
    if (displayed > largest)
        displayed = largest;
    m_displayedRange.store(displayed);
    const double scale = 2.0 * displayed / width;
    const float storedScale = static_cast<float>(scale);
    if (!(std::isfinite(scale) && scale > 0.0 && std::isfinite(storedScale) && storedScale > 0.0f))
        return;  // nothing sensible to draw at a zero or broken range; the scale is not kept
    params.sidescanScale = storedScale;

    const bool side = imageWanted(params.sidescanEnabled, width, height, params.sidescanBuffer);
    const bool down = imageWanted(params.downscanEnabled, params.downscanWidth, params.downscanHeight,
                                  params.downscanBuffer);
    const double along = down ? height * scale / params.downscanWidth : 0.0;
    if (down)
        params.downscanAlongScale = static_cast<float>(along);
    drawImages(
        side, down, static_cast<long long>(params.downscanWidth) * params.downscanHeight,
        [&](WaterfallPixels& pixels, bool split) {
            sidescanClear.drawn = true;
            DrawingEngineRenderer::SideView view;
            view.top = r.newest();
            view.scale = scale;
            view.trackColumn = width / 2;
            r.sidescan(params, view, pixels, split);
        },
        [&](WaterfallPixels& pixels, bool split) { r.downscan(params, r.newest(), along, 0, false, pixels, split); });
}

void DrawingEngine::renderAt(RenderParams& params, double topPath, double panAcross,
                             double downscanPan, double scale)
{
    const ReadPin pinned(*this);
    const Snapshot& snap = pinned.snapshot();
    zeroImages(params, false);
    clearFootprint(params);
    PendingSidescanClear sidescanClear{params};
    if (snap.count == 0)
        return;
    // A zero or broken scale is never kept: zoom and pan multiply it.
    if (std::isfinite(scale) && scale > 0.0 && std::isfinite(static_cast<float>(scale))
        && static_cast<float>(scale) > 0.0f)
        params.sidescanScale = static_cast<float>(scale);
    const DrawingEngineRenderer r(*this, snap);

    // The top row: the newer row of the first pair enclosing topPath, the newest
    // row when topPath lies beyond it, the oldest when it lies before it.
    int top = r.newest();
    if (r.row(top).pathOffset > topPath) {
        while (top != r.oldest() && !(r.row(prevIndex(top)).pathOffset <= topPath))
            top = prevIndex(top);
    }
    const ScanRow& topRow = r.row(top);
    writeTop(params, topRow);
    // What a point marked on this row needs to be put on the seabed: with slant
    // correction off the view is in slant range, so the row's own altitude.
    params.topReceptionUs = topRow.receptionUs;
    params.topGroundRange = m_slantCorrection.load();
    params.topAltitude = std::numeric_limits<double>::quiet_NaN();
    if (!params.topGroundRange && r.samplesOf(topRow) > 1 && topRow.rowStride >= 1) {
        const Bottom::Result bottom = Bottom::detect(m_store.get() + topRow.sampleOffset, topRow.rowStride,
                                                     topRow.sampleCount, topRow.rangeResolution);
        if (bottom.found())
            params.topAltitude = bottom.altitude;
    }
    if (!(std::isfinite(scale) && scale > 0.0))
        return;

    const int width = params.sidescanWidth;
    const int height = params.sidescanHeight;
    const bool side = imageWanted(params.sidescanEnabled, width, height, params.sidescanBuffer);
    const bool down = imageWanted(params.downscanEnabled, params.downscanWidth, params.downscanHeight,
                                  params.downscanBuffer);
    const double along = down ? height * scale / params.downscanWidth : 0.0;
    long long firstRow = 0;
    if (down) {
        params.downscanAlongScale = static_cast<float>(along);
        firstRow = clampedTrunc(
            downscanPan / (static_cast<double>(params.downscanDisplayDistance) / params.downscanHeight));
    }
    drawImages(
        side, down, static_cast<long long>(params.downscanWidth) * params.downscanHeight,
        [&](WaterfallPixels& pixels, bool split) {
            sidescanClear.drawn = true;
            DrawingEngineRenderer::SideView view;
            view.top = top;
            view.scale = scale;
            view.trackColumn = clampedTrunc(panAcross / scale) + width / 2;
            view.positioned = true;
            view.panAcross = panAcross;
            r.sidescan(params, view, pixels, split);
        },
        [&](WaterfallPixels& pixels, bool split) { r.downscan(params, top, along, firstRow, true, pixels, split); });
}
