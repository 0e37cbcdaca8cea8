#pragma once
// A north-up raster of one survey line on a metric grid (easting, northing), and
// the drawing of pings into it. Plain C++, no projection and no file format: the
// GeoTIFF writer places the grid, this only lays samples across the track.
//
// Each ping is drawn as a swath segment from its own across-track line up to the
// next ping's across-track line, with its own samples, so the image has no gaps
// along the track however far apart the pings are (within a segment limit) and
// also none on the outside of a turn. Where segments overlap (the inside of a
// turn, neighbouring lines) the brighter value wins: the maximum is independent
// of drawing order and keeps targets seen from two passes at their strongest.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZkSideScanSDK {
struct packageInfo;
}

namespace LineImage {

// What a frame's samples are, read from its header: `stride` channel values per
// range sample, `bytesPerValue` 1 or 2, `samples` range samples present (no more
// than `bytes` hold), `resolution` m apart. Not usable with fewer than two
// channels or two samples, an odd sample width or a range step that is not a
// number of metres (0 < r <= 100).
struct SampleLayout {
    bool usable = false;
    int stride = 0;
    int bytesPerValue = 0;
    int samples = 0;
    double resolution = 0.0;
};
SampleLayout layoutOf(const ZkSideScanSDK::packageInfo& header, size_t bytes);

// Where a ping was and which way it pointed, on the grid.
struct Pose {
    double east = 0.0;      // m
    double north = 0.0;     // m
    double heading = 0.0;   // degrees clockwise from grid north
    double swath = 0.0;     // ground range drawn on each side, m
};

// One ping's echo as a function of ground range, per side, sampled every `step`
// metres from the track outwards: values[side][k] lies at ground range k * step.
struct Profile {
    double step = 0.0;
    std::vector<uint8_t> values[2];   // 0 port, 1 starboard
};

// Builds a ping's profile from its samples: `samples` is channel-interleaved
// (`stride` bytes per range sample, 1 or 2 bytes per value as `bytesPerValue`
// says, 16-bit values shown through the integer square root), `count` range
// samples `resolution` metres apart. `altitude` (0 = none) turns slant ranges into
// ground ranges: ground g is read at slant sqrt(g^2 + altitude^2), so the water
// column above the first bottom return drops out. Each profile value is the mean
// of the samples within half a pixel (`pixel` metres of ground) of its ground range.
// Returns the ground range covered (0 when there is nothing to draw).
double buildProfile(const uint8_t* samples, size_t bytes, int stride, int bytesPerValue, int count,
                    double resolution, double altitude, double pixel, Profile& out);

// A metric grid of square pixels: the top left corner of pixel (0, 0) lies at
// (west, north), columns grow eastwards and rows southwards; pixels outside
// columns [x0, x1] and rows [y0, y1] are never handed out.
struct Grid {
    double west = 0.0, north = 0.0, pixel = 1.0;
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// Receives the pixels of one ping's swath, row by row: pixels x0..x1 of row y,
// whose signed across-track distance from the track (starboard positive, m) is
// across0 + acrossX * x.
class SpanSink
{
public:
    virtual void span(int64_t y, int64_t x0, int64_t x1, double across0, double acrossX) = 0;

protected:
    ~SpanSink() = default;
};

// The pixels ping `a` draws as the swath segment up to `b` (the next ping of the
// line), or as a segment one pixel long when `b` is null or cannot continue the
// line (behind `a`, turned by 45 degrees or more, or more than maxGap metres
// away). In a turn, beyond the point where the two across-track lines cross,
// the ping's own line is added one pixel long, so a pixel may come twice.
void cover(const Grid& grid, const Pose& a, const Pose* b, double maxGap, SpanSink& sink);

class Raster
{
public:
    // `width` x `height` pixels of `pixel` metres; the top left corner of pixel
    // (0, 0) lies at (west, north).
    Raster(double west, double north, int width, int height, double pixel);

    // Draws ping `a` as the segment up to `b` (the next ping of the line), or as a
    // segment one pixel long when `b` is null or cannot continue the line (behind
    // `a`, turned by more than 45 degrees, or more than maxGap metres away).
    void drawPing(const Pose& a, const Pose* b, const Profile& profile, double maxGap);

    int width() const { return m_width; }
    int height() const { return m_height; }
    double pixel() const { return m_pixel; }
    double west() const { return m_west; }
    double north() const { return m_north; }
    // Grey and alpha per pixel, rows top (north) to bottom: alpha is 255 where a ping
    // was drawn and 0 outside every swath.
    const uint8_t* row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_width) * 2; }
    uint8_t value(int x, int y) const { return row(y)[2 * x]; }
    uint8_t alpha(int x, int y) const { return row(y)[2 * x + 1]; }

private:
    double m_west, m_north;
    int m_width, m_height;
    double m_pixel;
    std::vector<uint8_t> m_pixels;
};

} // namespace LineImage
