/*
 * Paints pings into a tiled raster and reads windows of it back. addPing() checks a ping, draws
 * the one before it as a segment up to the new one and keeps the new one pending, so drawing runs
 * one ping behind until endLine() or finish(). draw() normalises the samples if asked to, lets
 * LineImage::cover() find the pixels and a TileSink blend them into tiles, then trims the store.
 * Each drawing has its own serial, stamped on the tiles it reaches, by which changedTiles() picks
 * them. Writer and readers share one mutex for tiles, pending state and error text.
 */
#include "survey/MosaicEngine.h"

#include "survey/MosaicLevel.h"
#include "survey/MosaicTileStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Tile planes (see MosaicTileStore): offsets in units of the tile's pixel count.
constexpr size_t kGrey = 0, kCount = 1, kLine = 2, kAux = 4;

// Bytes per pixel behind the grey, count and line planes. put() relies on the same sizes, so the
// two have to change together. Max and Last need nothing beyond the grey value.
int auxBytesFor(MosaicOptions::Blend blend)
{
    switch (blend) {
    case MosaicOptions::Blend::Priority:
        return 1;   // the sample's distance from its swath's middle
    case MosaicOptions::Blend::Average:
        return 3;   // the sum (2 bytes) and the number of samples (1 byte)
    default:
        return 0;
    }
}

// Rounds towards minus infinity, where plain division rounds towards zero. With tiles of 256,
// pixel -1 belongs to tile -1, not 0, and pixel -257 to tile -2.
int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Copies bytes, as a value inside a tile's byte buffer need not be aligned for a uint16_t.
uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void store16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// Pixel coordinates stay well inside 32 bits (tile keys are 32-bit per axis).
constexpr double kMaxPixel = double(1 << 30);

} // namespace

// What the writer carries from one ping to the next. `ping` counts only while `have` is set, and
// the bounds only once `anyPixel` is. `serial` counts drawings, so it is one behind pingsAdded
// while a ping is pending.
struct MosaicEngine::Pending {
    bool have = false;
    MosaicPing ping;
    MosaicPing normalised;     // scratch for the drawn profile
    std::vector<uint8_t> score[2];
    uint64_t serial = 0;
    Statistics stats;
    bool anyPixel = false;
    int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

namespace {

// Draws the spans of one ping into the tiles by the blending rule.
class TileSink final : public LineImage::SpanSink
{
public:
    // Keeps references to the tiles, the profile and the scores, so it must not outlive them;
    // draw() makes a new one for each ping. `score` is null unless the blend is Priority.
    TileSink(MosaicTileStore& tiles, MosaicOptions::Blend blend, const LineImage::Profile& values,
             const std::vector<uint8_t>* score, uint16_t line, uint64_t serial)
        : m_tiles(tiles)
        , m_blend(blend)
        , m_values(values)
        , m_score(score)
        , m_line(line)
        , m_serial(serial)
        , m_size(tiles.tileSize())
        , m_n(tiles.pixels())
        , m_steps(std::min(values.values[0].size(), values.values[1].size()))
        , m_invStep(1.0 / values.step)
    {
    }

    bool failed = false;
    bool any = false;
    // The bounds start the wrong way round, so the first span drawn sets all four.
    int64_t minX = std::numeric_limits<int64_t>::max(), maxX = std::numeric_limits<int64_t>::min();
    int64_t minY = std::numeric_limits<int64_t>::max(), maxY = std::numeric_limits<int64_t>::min();

    // Walks the row tile by tile, so a tile is looked up once per stretch and not once per pixel.
    // With tiles of 256, a span from 250 to 600 splits into 250..255, 256..511 and 512..600.
    void span(int64_t y, int64_t x0, int64_t x1, double across0, double acrossX) override
    {
        const int64_t ty = floorDiv(y, m_size);
        const size_t row = size_t(y - ty * m_size) * size_t(m_size);
        bool drew = false;
        for (int64_t x = x0; x <= x1;) {
            const int64_t tx = floorDiv(x, m_size);
            const int64_t end = std::min(x1, (tx + 1) * m_size - 1);
            uint8_t* data = tile(tx, ty);
            // Without its tile this stretch is not drawn; `failed` tells draw(), and the rest of
            // the span goes on.
            if (!data) {
                x = end + 1;
                continue;
            }
            const int64_t base = tx * m_size;
            for (; x <= end; ++x) {
                const double s = across0 + acrossX * double(x);
                // Adding 0.5 before the cut to an integer picks the nearest sample: 1.26 m at a
                // step of 0.1 m gives 13.1 and reads sample 13. The negated test that follows also
                // drops a k that is not a number.
                const double k = std::abs(s) * m_invStep + 0.5;
                if (!(k < double(m_steps)))
                    continue;
                const int side = s < 0.0 ? 0 : 1;
                const size_t ki = size_t(k);
                put(data, row + size_t(x - base), m_values.values[side][ki], m_score ? m_score[side][ki] : 0);
                drew = true;
            }
        }
        if (drew) {
            any = true;
            minX = std::min(minX, x0);
            maxX = std::max(maxX, x1);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }

private:
    // Keeps the last tile at hand. After a failed lookup the old pointer stays together with its
    // own tx and ty, so it still matches them. The pointer is raw, which is why draw() trims the
    // store only after cover() has returned.
    uint8_t* tile(int64_t tx, int64_t ty)
    {
        if (m_current && tx == m_tx && ty == m_ty)
            return m_current;
        MosaicTileStore::Tile* t = m_tiles.forDrawing(tx, ty);
        if (!t) {
            failed = true;
            return nullptr;
        }
        t->serial = m_serial;
        m_tx = tx;
        m_ty = ty;
        m_current = t->data.data();
        return m_current;
    }

    // Blends one sample into pixel i. With n pixels in a tile, its grey lies at i, its count at n
    // + i and its line number at 2n + 2i. A count of 0 means unpainted, so `fresh` is taken before
    // the count is raised at the end.
    void put(uint8_t* d, size_t i, uint8_t v, uint8_t score)
    {
        const size_t n = m_n;
        uint8_t& grey = d[kGrey * n + i];
        uint8_t& count = d[kCount * n + i];
        const bool fresh = count == 0;
        switch (m_blend) {
        case MosaicOptions::Blend::Priority: {
            uint8_t& best = d[kAux * n + i];
            // The stored score means nothing on an unpainted pixel, hence `fresh`. The strict
            // comparison leaves a tie with the sample already there.
            if (fresh || score < best) {
                best = score;
                grey = v;
            }
            break;
        }
        case MosaicOptions::Blend::Average: {
            uint8_t* sumAt = d + kAux * n + 2 * i;
            uint8_t& samples = d[(kAux + 2) * n + i];
            // Stops at 255 samples: their sum is at most 255 * 255 = 65025, which fits 16 bits,
            // while the one-byte counter would wrap. Later samples leave the mean as it is. Half
            // the number of samples is added for rounding: 10 and 13 give (23 + 1) / 2 = 12.
            if (samples < 255) {
                const uint16_t sum = uint16_t(load16(sumAt) + v);
                store16(sumAt, sum);
                ++samples;
                grey = uint8_t((sum + samples / 2) / samples);
            }
            break;
        }
        case MosaicOptions::Blend::Max:
            if (fresh || v > grey)
                grey = v;
            break;
        case MosaicOptions::Blend::Last:
            grey = v;
            break;
        }
        // Distinct lines: a new line bumps the count; the same line again (a turn)
        // does not.
        uint8_t* lineAt = d + kLine * n + 2 * i;
        // `fresh` matters for a line whose low 16 bits equal what the unpainted pixel holds:
        // without it the count would stay 0 and the pixel would read as unpainted.
        if (fresh || load16(lineAt) != m_line) {
            store16(lineAt, m_line);
            if (count < 255)
                ++count;
        }
    }

    MosaicTileStore& m_tiles;
    MosaicOptions::Blend m_blend;
    const LineImage::Profile& m_values;
    const std::vector<uint8_t>* m_score;
    uint16_t m_line;
    uint64_t m_serial;
    int64_t m_size;
    size_t m_n;
    size_t m_steps;
    double m_invStep;
    int64_t m_tx = 0, m_ty = 0;
    uint8_t* m_current = nullptr;
};

// The distance of every sample from the middle of its side's swath, as a
// fraction of half the swath, 0 (middle) to 255 (nadir or far range).
void middleScore(const std::vector<uint8_t>& values, std::vector<uint8_t>& score)
{
    score.resize(values.size());
    // With 101 samples half is 50: sample 0 scores 255, sample 25 scores 128 and sample 50 scores
    // 0. The lower limit of 0.5 keeps a single sample from causing a division by 0.
    const double half = std::max(0.5, double(values.size() - 1) / 2.0);
    for (size_t k = 0; k < values.size(); ++k)
        score[k] = uint8_t(std::min(255.0, std::abs(double(k) - half) / half * 255.0 + 0.5));
}

} // namespace

MosaicEngine::MosaicEngine(const MosaicOptions& options)
    : m_options(options)
    , m_pending(std::make_unique<Pending>())
{
    // Changes the engine's own copy, so options() returns the corrected values.
    MosaicOptions& o = m_options;
    if (!(o.resolution > 0.0) || !std::isfinite(o.resolution) || o.resolution > 1000.0)
        m_error = "the mosaic's resolution must be a positive number of metres";
    else if (o.tileSize < 16 || o.tileSize > 4096)
        m_error = "the mosaic's tile size must be 16 to 4096 pixels";
    o.cacheTiles = std::max<size_t>(o.cacheTiles, 4);
    // At 0.1 m per pixel the automatic gap is 10 m, at 1 m per pixel 20 m.
    if (!(o.maxGap > 0.0) || !std::isfinite(o.maxGap))
        o.maxGap = std::max(10.0, 20.0 * o.resolution);
    if (!m_error.empty())
        return;
    m_tiles = std::make_unique<MosaicTileStore>(o.tileSize, o.cacheTiles, auxBytesFor(o.blend), o.tileFolder);
    if (!m_tiles->ok()) {
        // The text is taken before the store goes. A null m_tiles then marks the engine as
        // unusable, which the other methods test.
        m_error = m_tiles->error();
        m_tiles.reset();
        return;
    }
    if (o.normalize)
        m_level = std::make_unique<MosaicLevel>(o.targetLevel, o.maxGain);
}

// Defined here because unique_ptr can delete Pending, the store and the level only where their
// types are complete.
MosaicEngine::~MosaicEngine() = default;

bool MosaicEngine::ok() const
{
    return m_tiles != nullptr;
}

// A skipped ping returns before the pending one is touched, so the next good ping of the line can
// still join up with that one.
bool MosaicEngine::addPing(const MosaicPing& ping)
{
    if (!m_tiles)
        return false;
    Pending& p = *m_pending;
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t steps = std::min(ping.profile.values[0].size(), ping.profile.values[1].size());
    if (!std::isfinite(ping.east) || !std::isfinite(ping.north) || !std::isfinite(ping.heading)) {
        ++p.stats.pingsSkippedBadPose;
        return false;
    }
    if (steps < 2 || !(ping.profile.step > 0.0) || !std::isfinite(ping.profile.step)) {
        ++p.stats.pingsSkippedEmpty;
        return false;
    }
    // Taken with the full reach of the swath, so the limit holds whatever the heading. At 0.1 m
    // per pixel it lies about 107374 km from the origin.
    const double reach = double(steps) * ping.profile.step;
    if (std::abs(ping.east) + reach > kMaxPixel * m_options.resolution
        || std::abs(ping.north) + reach > kMaxPixel * m_options.resolution) {
        ++p.stats.pingsSkippedOffGrid;
        return false;
    }
    // The pending ping is drawn with its own line's level, before this ping's
    // samples (perhaps of a new line) enter the estimate.
    if (p.have)
        draw(p.ping, p.ping.line == ping.line ? &ping : nullptr);
    if (m_level)
        m_level->add(ping.profile, ping.line);
    // A copy is kept, since this ping is drawn only in a later call.
    p.ping = ping;
    p.have = true;
    ++p.stats.pingsAdded;
    return true;
}

void MosaicEngine::endLine()
{
    if (!m_tiles)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Pending& p = *m_pending;
    if (p.have)
        draw(p.ping, nullptr);
    // The next ping then has nothing to join, even if it carries the same line number.
    p.have = false;
}

void MosaicEngine::finish()
{
    // Takes no lock of its own: endLine() locks the mutex, and a std::mutex must not be locked
    // twice by one thread.
    endLine();
}

// The pending ping is not drawn here; call endLine() or finish() first to have it in the files.
bool MosaicEngine::flush()
{
    if (!m_tiles)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tiles->flush()) {
        m_error = m_tiles->error();
        return false;
    }
    return true;
}

// Called with the mutex held: one ping's segment up to `b`, then the tiles
// over the memory limit go to disk.
void MosaicEngine::draw(const MosaicPing& a, const MosaicPing* b)
{
    Pending& p = *m_pending;
    const LineImage::Profile* values = &a.profile;
    if (m_level) {
        m_level->normalise(a.profile, p.normalised.profile);
        values = &p.normalised.profile;
    }
    const std::vector<uint8_t>* score = nullptr;
    if (m_options.blend == MosaicOptions::Blend::Priority) {
        middleScore(values->values[0], p.score[0]);
        middleScore(values->values[1], p.score[1]);
        score = p.score;
    }
    const size_t steps = std::min(values->values[0].size(), values->values[1].size());
    // Both poses use the number of samples of `a`, whose samples fill the whole segment. The swath
    // ends at the last sample: 401 samples at 0.1 m reach 40 m.
    const auto pose = [steps](const MosaicPing& q) {
        return LineImage::Pose{q.east, q.north, q.heading, double(steps - 1) * q.profile.step};
    };
    const LineImage::Pose pa = pose(a);
    LineImage::Pose pb;
    if (b)
        pb = pose(*b);
    LineImage::Grid grid;
    grid.pixel = m_options.resolution;
    grid.x0 = grid.y0 = -int64_t(kMaxPixel);
    grid.x1 = grid.y1 = int64_t(kMaxPixel);
    // Raised before the tiles are stamped, so a reader that noted the previous serial finds them
    // changed.
    ++p.serial;
    TileSink sink(*m_tiles, m_options.blend, *values, score, uint16_t(a.line), p.serial);
    LineImage::cover(grid, pa, b ? &pb : nullptr, m_options.maxGap, sink);
    if (sink.failed)
        m_error = m_tiles->error();
    if (sink.any) {
        if (!p.anyPixel) {
            p.minX = sink.minX;
            p.maxX = sink.maxX;
            p.minY = sink.minY;
            p.maxY = sink.maxY;
            p.anyPixel = true;
        } else {
            p.minX = std::min(p.minX, sink.minX);
            p.maxX = std::max(p.maxX, sink.maxX);
            p.minY = std::min(p.minY, sink.minY);
            p.maxY = std::max(p.maxY, sink.maxY);
        }
    }
    // Measured before trim(), while the tiles this ping brought in are still held.
    const size_t memory = m_tiles->memoryBytes() + (m_level ? m_level->memoryBytes() : 0);
    p.stats.peakMemoryBytes = std::max(p.stats.peakMemoryBytes, memory);
    m_tiles->trim();
    // Being over the limit even after trimming is reported with the store's own error text.
    if (m_tiles->tilesInMemory() > m_options.cacheTiles && !m_tiles->error().empty())
        m_error = m_tiles->error();
}

MosaicEngine::Extent MosaicEngine::extent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Extent e;
    const Pending& p = *m_pending;
    if (!p.anyPixel)
        return e;
    e.empty = false;
    e.x0 = p.minX;
    e.y0 = p.minY;
    e.width = p.maxX - p.minX + 1;
    e.height = p.maxY - p.minY + 1;
    e.west = westOf(e.x0);
    e.north = northOf(e.y0);
    // One pixel past the last, as westOf() and northOf() give the top left corner: maxX = 9 at 0.1
    // m puts the east edge at 1.0 m.
    e.east = westOf(p.maxX + 1);
    e.south = northOf(p.maxY + 1);
    return e;
}

bool MosaicEngine::read(int64_t x0, int64_t y0, int w, int h, uint8_t* grey, uint8_t* alpha, uint8_t* count) const
{
    if (w <= 0 || h <= 0)
        return true;
    const size_t total = size_t(w) * size_t(h);
    // Cleared first, because tiles without data are skipped below and have to read as unpainted.
    for (uint8_t* b : {grey, alpha, count})
        if (b)
            std::memset(b, 0, total);
    if (!m_tiles)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t T = m_tiles->tileSize();
    const size_t n = m_tiles->pixels();
    std::vector<uint8_t> scratch;
    bool good = true;
    for (int64_t ty = floorDiv(y0, T); ty <= floorDiv(y0 + h - 1, T); ++ty) {
        for (int64_t tx = floorDiv(x0, T); tx <= floorDiv(x0 + w - 1, T); ++tx) {
            bool failed = false;
            const uint8_t* d = m_tiles->forReading(tx, ty, scratch, &failed);
            // One tile that fails makes the result false, but the rest of the window is still
            // filled.
            if (failed) {
                good = false;
                m_error = m_tiles->error();
            }
            if (!d)
                continue;
            // Clips the tile to the window, ends exclusive. With T = 256, x0 = -10 and w = 20,
            // tile -1 gives its columns 246..255 to window columns 0..9, and tile 0 its columns
            // 0..9 to 10..19.
            const int64_t ya = std::max(y0, ty * T), yb = std::min(y0 + h, (ty + 1) * T);
            const int64_t xa = std::max(x0, tx * T), xb = std::min(x0 + w, (tx + 1) * T);
            for (int64_t y = ya; y < yb; ++y) {
                const size_t src = size_t(y - ty * T) * size_t(T) + size_t(xa - tx * T);
                const size_t dst = size_t(y - y0) * size_t(w) + size_t(xa - x0);
                const size_t len = size_t(xb - xa);
                if (grey)
                    std::memcpy(grey + dst, d + kGrey * n + src, len);
                if (count)
                    std::memcpy(count + dst, d + kCount * n + src, len);
                // There is no alpha plane: a pixel is painted when its line count is above 0.
                if (alpha)
                    for (size_t i = 0; i < len; ++i)
                        alpha[dst + i] = d[kCount * n + src + i] ? 255 : 0;
            }
        }
    }
    return good;
}

uint64_t MosaicEngine::serial() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending->serial;
}

std::vector<MosaicEngine::TileChange> MosaicEngine::changedTiles(uint64_t since, uint64_t* now) const
{
    std::vector<TileChange> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Read under the same lock as the list, so no drawing can fall between the two and be missed
    // by the next call.
    if (now)
        *now = m_pending->serial;
    if (!m_tiles)
        return out;
    // The first drawing has serial 1, so a `since` of 0 lists every tile drawn on.
    m_tiles->forEachTile([&](const MosaicTileStore::Tile& t) {
        if (t.serial > since)
            out.push_back({t.tx, t.ty, t.serial});
    });
    std::sort(out.begin(), out.end(), [](const TileChange& a, const TileChange& b) {
        return a.ty != b.ty ? a.ty < b.ty : a.tx < b.tx;
    });
    return out;
}

MosaicEngine::Statistics MosaicEngine::statistics() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statistics s = m_pending->stats;
    // Tile figures come from the store at the time of the call; only the ping counters and the
    // memory peak are kept in Pending.
    if (m_tiles) {
        s.tilesInMemory = int64_t(m_tiles->tilesInMemory());
        s.tilesTotal = int64_t(m_tiles->tilesTotal());
        s.tilesWritten = m_tiles->tilesWritten();
        s.tilesRead = m_tiles->tilesRead();
        s.memoryBytes = m_tiles->memoryBytes() + (m_level ? m_level->memoryBytes() : 0);
    }
    return s;
}

std::string MosaicEngine::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}
