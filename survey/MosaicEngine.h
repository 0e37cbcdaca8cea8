#pragma once
// The survey mosaic: pings from any source (live processing, playback, DB and
// XTF files) laid across their track on one UTM grid into a tiled raster that
// lives on disk, with a few tiles in memory. Plain C++, no Qt.
//
// Grid. Pixel (x, y) covers east [x * r, (x + 1) * r) and north
// (-(y + 1) * r, -y * r] for resolution r: pixel coordinates are global on the
// zone's grid (y grows southwards), so mosaics at one resolution line up pixel
// for pixel with each other and with the line images. The top left corner of
// pixel (x, y) is (west, north) = (x * r, -y * r); a GeoTIFF of the window
// starting at (x0, y0) has the geotransform (x0 * r, r, 0, -y0 * r, 0, -r).
// Tiles are tileSize x tileSize pixels; tile (tx, ty) holds the pixels
// x in [tx * tileSize, (tx + 1) * tileSize), likewise y.
//
// Drawing. Each ping is drawn as the swath segment from its across-track line
// to the next ping's of the same line (LineImage::Raster's rule: a segment that
// would run backwards, turn by 45 degrees or more, or span more than maxGap
// metres is drawn one pixel long instead), so a 1 Hz GPS under 15 pings/s leaves
// no gaps. The engine keeps the last ping of each line until the next one
// arrives; a ping of another line, endLine() or finish() draws it. Lines never
// join one another.
//
// Gain normalisation (on by default). The level of the seabed as a function of
// ground range and side is the running median of the samples in 0.5 m bins of
// ground range, per side (a 256-bin histogram per bin: the median is exact and
// cheap to keep up to date), kept for the survey and for the current line; a
// line's own medians take over from the survey's as its pings come (after some
// 20 pings they weigh as much), so a line recorded with another gain comes out
// like the others. Each sample is scaled by target / level(side, range), the
// level interpolated between bin centres, so the level is flat across the
// swath and the same in every line; the target is one level for the survey
// (targetLevel, or automatically the median of the survey's first 100 pings,
// then held, so later lines are not made brighter or darker). The gain
// is capped at maxGain, and a bin that has seen no echo leaves its samples as
// they are. A ping's own samples enter the estimate before it is drawn.
//
// Blending where swaths overlap (the value of a pixel):
//  - Priority (default): the sample nearest the middle of its side's swath wins
//    (the distance from the middle as a fraction of half the swath), so neither
//    the nadir nor the far range of one line covers good data of another; on a
//    tie the pixel keeps what it has.
//  - Average: the mean of every sample drawn on the pixel.
//  - Max: the brightest.
//  - Last: the latest drawn.
// The coverage band counts the distinct lines that drew a pixel (1 = 100 %,
// 2 = 200 %, saturating at 255). A line that comes back over its own swath (a
// turn) counts once; lines are taken to come one after another, so a line that
// draws again after another line drew the pixel counts again (each pixel keeps
// the last line that drew it, its number modulo 65536).
//
// Tiles and memory. At most cacheTiles tiles are held in memory (least recently
// used beyond that are written to tileFolder, one file per tile, and read back
// when needed), so memory does not grow with the survey. A tile that cannot be
// written stays in memory (nothing drawn is lost) and lastError() says why.
// Tile files in a folder the caller gave are left there; the engine's own
// temporary folder is removed with it. A reader asking for a tile on disk reads
// it there without taking it into memory.
//
// Threads. One thread writes (addPing, endLine, finish); any other threads may
// read (read, extent, changedTiles, statistics) at the same time. One mutex
// guards the tiles: the writer holds it for one whole ping, a reader for its
// window, so a read never sees half a ping.

#include "survey/MosaicPing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MosaicTileStore;
class MosaicLevel;

struct MosaicOptions {
    enum class Blend { Priority, Average, Max, Last };

    double resolution = 0.1;      // m per pixel
    Blend blend = Blend::Priority;
    bool normalize = true;        // gain normalisation across the survey
    double targetLevel = 0.0;     // the normalised level (1..255); 0: automatic
    double maxGain = 8.0;         // the largest scale a sample gets from normalisation
    int tileSize = 256;           // pixels per tile side (16..4096)
    // Where tiles go when they leave memory; created when missing. Empty: a
    // folder of its own in the system's temporary folder, removed with the engine.
    std::string tileFolder;
    size_t cacheTiles = 256;      // tiles held in memory at most (at least 4)
    int epsg = 0;                 // the grid, 326zz north / 327zz south (kept for the products)
    double maxGap = 0.0;          // m; pings further apart are not joined; 0: max(10 m, 20 pixels)
};

class MosaicEngine
{
public:
    struct Extent {
        bool empty = true;
        int64_t x0 = 0, y0 = 0;   // the first painted column and row (global pixels)
        int64_t width = 0, height = 0;
        double west = 0.0, north = 0.0;   // metres: the top left corner of (x0, y0)
        double east = 0.0, south = 0.0;   // the bottom right corner of the last pixel
    };
    struct Statistics {
        int64_t pingsAdded = 0;           // drawn (or pending as a line's last)
        int64_t pingsSkippedBadPose = 0;  // position or heading not a finite number
        int64_t pingsSkippedEmpty = 0;    // no samples, or a step that is not a positive number
        int64_t pingsSkippedOffGrid = 0;  // beyond the reach of the pixel grid
        int64_t tilesInMemory = 0;
        int64_t tilesTotal = 0;           // tiles drawn on so far, in memory or on disk
        int64_t tilesWritten = 0;         // writes to the tile folder
        int64_t tilesRead = 0;            // reads back from it
        size_t memoryBytes = 0;           // tiles and level estimate held now
        size_t peakMemoryBytes = 0;
    };
    struct TileChange {
        int64_t tx = 0, ty = 0;
        uint64_t serial = 0;              // the change serial of its latest drawing
    };

    explicit MosaicEngine(const MosaicOptions& options);
    ~MosaicEngine();
    MosaicEngine(const MosaicEngine&) = delete;
    MosaicEngine& operator=(const MosaicEngine&) = delete;

    // False when the options cannot make a mosaic (lastError() says why); such
    // an engine draws nothing.
    bool ok() const;
    const MosaicOptions& options() const { return m_options; }

    // Writer thread. Takes a ping; draws the line's previous ping up to it. False
    // when the ping was skipped (statistics say why).
    bool addPing(const MosaicPing& ping);
    // Draws the pending last ping of the current line (a line has ended).
    void endLine();
    // Draws what is pending; the mosaic is then complete for reading.
    void finish();
    // Writes every tile held in memory to the tile folder (they stay in memory).
    bool flush();

    // Any thread. The painted part of the grid.
    Extent extent() const;
    // A window of w x h pixels starting at global pixel (x0, y0), rows north to
    // south, into any of the buffers (null: not wanted; each w * h bytes): grey,
    // alpha (255 painted, 0 not), count (distinct lines). Unpainted pixels read
    // 0, 0, 0. False with lastError() when a tile could not be read back.
    bool read(int64_t x0, int64_t y0, int w, int h, uint8_t* grey, uint8_t* alpha, uint8_t* count) const;
    // The serial of the latest drawing (0: nothing drawn yet); it grows by one per
    // ping drawn.
    uint64_t serial() const;
    // The tiles drawn on after `since` (a serial from an earlier call), with their
    // latest serial; `now` (optional) gets the current serial, for the next call.
    std::vector<TileChange> changedTiles(uint64_t since, uint64_t* now = nullptr) const;
    Statistics statistics() const;
    std::string lastError() const;

    // The grid: resolution and the metres of a pixel's top left corner.
    double resolution() const { return m_options.resolution; }
    double westOf(int64_t x) const { return double(x) * m_options.resolution; }
    double northOf(int64_t y) const { return -double(y) * m_options.resolution; }

private:
    struct Pending;
    void draw(const MosaicPing& a, const MosaicPing* b);

    MosaicOptions m_options;
    mutable std::mutex m_mutex;
    std::unique_ptr<MosaicTileStore> m_tiles;
    std::unique_ptr<MosaicLevel> m_level;
    std::unique_ptr<Pending> m_pending;
    mutable std::string m_error;
};
