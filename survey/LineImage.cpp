#include "survey/LineImage.h"

#include "processClass/XtfDecoder.h"
#include "sdk/packageInfo.h"

#include <algorithm>
#include <cmath>

namespace LineImage {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The x interval [lo, hi] of a row, narrowed to where f0 + fx * x lies in [fmin, fmax].
void narrow(double f0, double fx, double fmin, double fmax, double& lo, double& hi)
{
    if (std::abs(fx) < 1e-12) {
        if (f0 < fmin || f0 > fmax)
            hi = lo - 1.0;   // empty
        return;
    }
    double a = (fmin - f0) / fx;
    double b = (fmax - f0) / fx;
    if (a > b)
        std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

double headingDifference(double a, double b)
{
    double d = std::fmod(b - a, 360.0);
    if (d > 180.0)
        d -= 360.0;
    if (d < -180.0)
        d += 360.0;
    return d;
}

} // namespace

double buildProfile(const uint8_t* samples, size_t bytes, int stride, int bytesPerValue, int count,
                    double resolution, double altitude, double pixel, Profile& out)
{
    out.values[0].clear();
    out.values[1].clear();
    out.step = pixel / 2.0;
    if (!samples || stride < 2 || (bytesPerValue != 1 && bytesPerValue != 2) || count <= 0
        || !(resolution > 0.0) || !std::isfinite(resolution) || !(pixel > 0.0))
        return 0.0;
    const size_t rowBytes = size_t(stride) * size_t(bytesPerValue);
    const int usable = int(std::min<size_t>(size_t(count), bytes / rowBytes));
    if (usable < 2)
        return 0.0;
    if (!std::isfinite(altitude) || altitude < 0.0)
        altitude = 0.0;
    const double maxSlant = (usable - 1) * resolution;
    if (altitude >= maxSlant)
        return 0.0;
    // A profile longer than this (200 km at 0.1 m) is cut: no swath is that wide, and
    // a header claiming one must not cost gigabytes.
    constexpr size_t kMaxSteps = size_t(1) << 22;
    const size_t n = size_t(std::min(double(kMaxSteps - 1), std::sqrt(maxSlant * maxSlant - altitude * altitude) / out.step)) + 1;
    const double ground = double(n - 1) * out.step;

    // Prefix sums per side, so every profile value is one subtraction.
    std::vector<uint32_t> sums(size_t(usable) + 1);
    for (int side = 0; side < 2; ++side) {
        sums[0] = 0;
        for (int k = 0; k < usable; ++k) {
            const uint8_t* p = samples + size_t(k) * rowBytes + size_t(side) * size_t(bytesPerValue);
            const uint32_t v = bytesPerValue == 1 ? *p : XtfDecoder::mapSample16(uint16_t(p[0] | (p[1] << 8)));
            sums[size_t(k) + 1] = sums[size_t(k)] + v;
        }
        std::vector<uint8_t>& values = out.values[side];
        values.resize(n);
        const double a2 = altitude * altitude;
        const double last = double(usable - 1);
        for (size_t k = 0; k < n; ++k) {
            const double g = double(k) * out.step;
            const double g0 = std::max(0.0, g - pixel / 2.0);
            const double g1 = g + pixel / 2.0;
            // Sample positions, kept within the samples before they become ints.
            const double s0 = std::min(last, std::sqrt(g0 * g0 + a2) / resolution);
            const double s1 = std::min(last, std::sqrt(g1 * g1 + a2) / resolution);
            int i0 = int(std::ceil(s0));
            int i1 = int(std::floor(s1));
            if (i1 < i0)   // the pixel is narrower than a sample: the nearest one
                i0 = i1 = int(std::lround((s0 + s1) / 2.0));
            i0 = std::clamp(i0, 0, usable - 1);
            i1 = std::clamp(i1, i0, usable - 1);
            values[k] = uint8_t((sums[size_t(i1) + 1] - sums[size_t(i0)]) / uint32_t(i1 - i0 + 1));
        }
    }
    return ground;
}

SampleLayout layoutOf(const ZkSideScanSDK::packageInfo& h, size_t bytes)
{
    SampleLayout p;
    p.bytesPerValue = ZkSideScanSDK::bytesPerSample(h.dataWidth);
    p.stride = h.numPerRow;
    p.resolution = double(h.distReso);
    if (p.stride < 2 || (p.bytesPerValue != 1 && p.bytesPerValue != 2) || !std::isfinite(p.resolution)
        || p.resolution <= 0.0 || p.resolution > 100.0)
        return p;
    const size_t rowBytes = size_t(p.stride) * size_t(p.bytesPerValue);
    p.samples = int(std::min<size_t>(h.dataHeight, bytes / rowBytes));
    p.usable = p.samples >= 2;
    return p;
}

namespace {

// The rows of one segment: ahead of a's across-track line and behind b's, or
// `length` m ahead of a's when b is null; within the swath.
void fill(const Grid& g, const Pose& a, const Pose* b, double length, SpanSink& sink)
{
    const double R = a.swath;
    const double pixel = g.pixel;
    const double sa = std::sin(a.heading * kDegToRad), ca = std::cos(a.heading * kDegToRad);
    // Forward is (sin h, cos h) in (east, north); starboard is forward turned a
    // quarter clockwise, (cos h, -sin h).
    double minN = 0.0, maxN = 0.0;
    double sb = 0.0, cb = 0.0;
    if (b) {
        sb = std::sin(b->heading * kDegToRad);
        cb = std::cos(b->heading * kDegToRad);
        // The corners of the segment, padded for the wedge on the outside of a turn.
        const double pad = R * std::abs(sa * cb - ca * sb) + pixel;
        const double n[4] = {a.north - R * sa, a.north + R * sa, b->north - R * sb, b->north + R * sb};
        minN = *std::min_element(n, n + 4) - pad;
        maxN = *std::max_element(n, n + 4) + pad;
    } else {
        const double n[4] = {a.north - R * sa, a.north + R * sa, a.north - R * sa + length * ca,
                             a.north + R * sa + length * ca};
        minN = *std::min_element(n, n + 4) - pixel;
        maxN = *std::max_element(n, n + 4) + pixel;
    }
    // Clamped as doubles: a ping far off the grid must not overflow an integer.
    const double top = std::max(double(g.y0), std::floor((g.north - maxN) / pixel - 0.5));
    const double bottom = std::min(double(g.y1), std::ceil((g.north - minN) / pixel - 0.5));
    if (!(top <= bottom))
        return;
    const int64_t y0 = int64_t(top), y1 = int64_t(bottom);
    const double e0 = g.west + 0.5 * pixel;   // centre of column 0
    for (int64_t y = y0; y <= y1; ++y) {
        const double N = g.north - (double(y) + 0.5) * pixel;
        const double dn = N - a.north;
        double lo = double(g.x0), hi = double(g.x1);
        // Ahead of ping a's across-track line ...
        const double along0 = sa * (e0 - a.east) + ca * dn;
        const double alongX = sa * pixel;
        if (b) {
            narrow(along0, alongX, 0.0, 1e300, lo, hi);
            // ... and behind the next ping's.
            narrow(sb * (e0 - b->east) + cb * (N - b->north), sb * pixel, -1e300, 0.0, lo, hi);
        } else {
            narrow(along0, alongX, 0.0, length, lo, hi);
        }
        // Within the swath.
        const double across0 = ca * (e0 - a.east) - sa * dn;
        const double acrossX = ca * pixel;
        narrow(across0, acrossX, -R, R, lo, hi);
        if (hi < lo)
            continue;
        const int64_t x0 = std::max(g.x0, int64_t(std::ceil(lo)));
        const int64_t x1 = std::min(g.x1, int64_t(std::floor(hi)));
        if (x0 <= x1)
            sink.span(y, x0, x1, across0, acrossX);
    }
}

// Draws spans into a raster, the brighter value winning.
class RasterSink final : public SpanSink
{
public:
    RasterSink(std::vector<uint8_t>& pixels, int width, const Profile& profile)
        : m_pixels(pixels)
        , m_width(width)
        , m_profile(profile)
        , m_steps(std::min(profile.values[0].size(), profile.values[1].size()))
        , m_invStep(1.0 / profile.step)
    {
    }
    void span(int64_t y, int64_t x0, int64_t x1, double across0, double acrossX) override
    {
        uint8_t* px = m_pixels.data() + (size_t(y) * size_t(m_width) + size_t(x0)) * 2;
        for (int64_t x = x0; x <= x1; ++x, px += 2) {
            const double s = across0 + acrossX * double(x);
            const double k = std::abs(s) * m_invStep + 0.5;
            if (!(k < double(m_steps)))
                continue;
            const uint8_t v = m_profile.values[s < 0.0 ? 0 : 1][size_t(k)];
            if (v > px[0])
                px[0] = v;
            px[1] = 255;
        }
    }

private:
    std::vector<uint8_t>& m_pixels;
    int m_width;
    const Profile& m_profile;
    size_t m_steps;
    double m_invStep;
};

} // namespace

void cover(const Grid& grid, const Pose& a, const Pose* b, double maxGap, SpanSink& sink)
{
    if (!(a.swath > 0.0) || !std::isfinite(a.swath) || !std::isfinite(a.east) || !std::isfinite(a.north)
        || !std::isfinite(a.heading) || !(grid.pixel > 0.0))
        return;
    if (b && std::isfinite(b->east) && std::isfinite(b->north) && std::isfinite(b->heading)) {
        const double de = b->east - a.east;
        const double dn = b->north - a.north;
        const double dist = std::hypot(de, dn);
        const double turn = headingDifference(a.heading, b->heading);
        const double ha = a.heading * kDegToRad;
        const double hb = b->heading * kDegToRad;
        const bool ahead = de * std::sin(ha) + dn * std::cos(ha) > 0.0 && de * std::sin(hb) + dn * std::cos(hb) > 0.0;
        if (dist <= maxGap && ahead && std::abs(turn) < 45.0) {
            fill(grid, a, b, 0.0, sink);
            // In a turn the across-track lines of the two pings cross at the turn's
            // centre; beyond it the segment is empty, so the ping's own line is drawn
            // there one pixel long.
            const double crossing = dist / std::max(1e-9, std::tan(std::abs(turn) * kDegToRad));
            if (crossing < a.swath)
                fill(grid, a, nullptr, grid.pixel, sink);
            return;
        }
    }
    fill(grid, a, nullptr, grid.pixel, sink);
}

Raster::Raster(double west, double north, int width, int height, double pixel)
    : m_west(west)
    , m_north(north)
    , m_width(std::max(0, width))
    , m_height(std::max(0, height))
    , m_pixel(pixel)
    , m_pixels(size_t(m_width) * size_t(m_height) * 2, 0)
{
}

void Raster::drawPing(const Pose& a, const Pose* b, const Profile& profile, double maxGap)
{
    if (std::min(profile.values[0].size(), profile.values[1].size()) == 0 || !(profile.step > 0.0))
        return;
    Grid grid;
    grid.west = m_west;
    grid.north = m_north;
    grid.pixel = m_pixel;
    grid.x1 = m_width - 1;
    grid.y1 = m_height - 1;
    RasterSink sink(m_pixels, m_width, profile);
    cover(grid, a, b, maxGap, sink);
}

} // namespace LineImage
