#pragma once
// The waterfall renderer written the plain, straightforward way: one thread, one
// walk down the row pairs per image, and for every pixel the interpolation and the
// brightness and gamma curve. Constants of a rendering are worked out once, as
// anyone writing it plainly would: the gain, the row pair of each image row, and
// the sidescan's curve as a 256-entry table (its input is a whole byte value; the
// downscan's input is an interpolated fraction, so it calls pow()). It is a fair
// yardstick, not a slow one. It
// shares no code with DrawingEngine; tests compare the engine's fast paths against
// it and the render benchmark measures the speed-up over it.
//
// It works on a copy of the engine's history (rows oldest first with their bytes),
// so it sees exactly the rows the engine keeps but reads them independently.

#include "processClass/DrawingEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace reference {

struct History {
    std::vector<ScanRow> rows;                  // oldest first
    std::vector<std::vector<uint8_t>> samples;  // bytes of each row
    double displayedRange = 0.0;                // state of the range fit
};

inline History capture(const DrawingEngine& engine)
{
    History h;
    const int n = engine.rowCount();
    h.rows.resize(static_cast<size_t>(n));
    h.samples.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        engine.rowAt(i, h.rows[static_cast<size_t>(i)]);
        const ScanRow& r = h.rows[static_cast<size_t>(i)];
        h.samples[static_cast<size_t>(i)].resize(static_cast<size_t>(r.sampleCount) * r.rowStride);
        engine.rowSamples(i, h.samples[static_cast<size_t>(i)].data(), h.samples[static_cast<size_t>(i)].size());
    }
    h.displayedRange = engine.displayedRange();
    return h;
}

// One channel of one row, read the literal way: sample j past the last sample
// reads the last one, a row without samples or without the channel reads 0.
struct Channel {
    const uint8_t* bytes = nullptr;
    int count = 0;
    uint32_t stride = 0;
    bool present = false;

    Channel(const History& h, size_t r, int c)
        : bytes(h.samples[r].data()),
          count(h.rows[r].sampleCount),
          stride(h.rows[r].rowStride),
          present(static_cast<uint32_t>(c) < h.rows[r].rowStride && h.rows[r].sampleCount > 0)
    {
        bytes += present ? c : 0;
    }
    double at(int j) const
    {
        if (!present)
            return 0.0;
        return bytes[static_cast<size_t>(j < count ? j : count - 1) * stride];
    }
};

// The palette index of value s: gain * 255 * (s / 255)^gamma, cut to 0 .. 255.
inline int paletteIndex(double s, double gain, double gamma)
{
    const double v = gain * 255.0 * std::pow(s / 255.0, gamma);
    if (v >= 255.0)
        return 255;
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(v);
}

inline double brightnessGain(int step)
{
    return std::pow(1.4142135, step);
}

// Between the newer row P and the older row Q (weight w), at sample position pos.
inline double interpolate(const Channel& p, const Channel& q, double pos, double w)
{
    const int k = static_cast<int>(pos);
    const double u = pos - k;
    const double pk = p.at(k);
    const double pk1 = p.at(k + 1);
    const double ak = pk + (q.at(k) - pk) * w;
    const double ak1 = pk1 + (q.at(k + 1) - pk1) * w;
    return ak + (ak1 - ak) * u;
}

// Moves p (the newer row of the pair (p, p - 1)) back until the pair encloses
// track distance a behind the top row; distances only grow, so the walk goes on
// from where the last one stopped. False once it reaches the oldest row.
inline bool walk(const History& h, double topPath, double a, size_t& p)
{
    for (;;) {
        if (p == 0)
            return false;
        if (a < topPath - h.rows[p - 1].pathOffset)
            return true;
        --p;
    }
}

inline int rowsUsable(const History& h, size_t p, size_t q)
{
    return std::min(h.rows[p].sampleCount, h.rows[q].sampleCount);
}

inline int rangeUsable(const History& h, size_t p, size_t q)
{
    const double fit = std::min(h.rows[p].range, h.rows[q].range) / h.rows[p].rangeResolution;
    const int held = rowsUsable(h, p, q);
    if (!(fit > 0.0))
        return 0;
    return fit >= held ? held : static_cast<int>(fit);
}

inline void writeTop(RenderParams& params, const ScanRow& row)
{
    params.topFrameNumber = row.frameNumber;
    params.topPath = row.pathOffset;
    params.topHeading = static_cast<float>(row.heading);
    params.topLongitude = row.longitude;
    params.topLatitude = row.latitude;
}

inline void zeroBuffers(RenderParams& params)
{
    if (params.sidescanEnabled && params.sidescanBuffer)
        std::memset(params.sidescanBuffer, 0, static_cast<size_t>(params.sidescanWidth) * params.sidescanHeight);
    if (params.downscanEnabled && params.downscanBuffer)
        std::memset(params.downscanBuffer, 0, static_cast<size_t>(params.downscanWidth) * params.downscanHeight);
}

// Sidescan drawing shared by both renderings; trackColumn is C (width / 2 in the waterfall).
inline void sidescan(const History& h, RenderParams& params, size_t top, double scale,
                     long long trackColumn, bool positioned)
{
    const int width = params.sidescanWidth;
    const double spp = scale / h.rows[top].rangeResolution;
    const double topPath = h.rows[top].pathOffset;
    // The curve of every byte value, once per rendering.
    const double gain = brightnessGain(params.sidescanBrightnessStep);
    uint8_t curve[256];
    for (int s = 0; s < 256; ++s)
        curve[s] = static_cast<uint8_t>(paletteIndex(s, gain, params.sidescanGamma));
    size_t p = top;
    for (int i = 0; i < params.sidescanHeight; ++i) {
        const double a = i * scale;
        if (!walk(h, topPath, a, p))
            return;
        const size_t q = p - 1;
        const double w = (a - (topPath - h.rows[p].pathOffset))
                         / ((topPath - h.rows[q].pathOffset) - (topPath - h.rows[p].pathOffset));
        const int usable = positioned ? rangeUsable(h, p, q) : rowsUsable(h, p, q);
        const Channel portP(h, p, 0), portQ(h, q, 0), starP(h, p, 1), starQ(h, q, 1);
        uint8_t* out = params.sidescanBuffer + static_cast<size_t>(i) * width;
        for (int x = 0; x < width; ++x) {
            const bool port = x < trackColumn;
            const long long d = port ? trackColumn - 1 - x : x - trackColumn;
            const double pos = static_cast<double>(d) * spp;
            if (!(pos < usable))
                continue;
            const double v = port ? interpolate(portP, portQ, pos, w) : interpolate(starP, starQ, pos, w);
            const int s = static_cast<int>(v) % 256;
            out[x] = s >= 0 ? curve[s] : static_cast<uint8_t>(paletteIndex(s, gain, params.sidescanGamma));
        }
    }
}

inline void downscan(const History& h, RenderParams& params, size_t top, double along,
                     long long firstRow, bool positioned)
{
    const int width = params.downscanWidth;
    const double topPath = h.rows[top].pathOffset;
    const double gain = brightnessGain(params.downscanBrightnessStep);
    const double gamma = params.downscanGamma;
    // Column x lies x * along behind the top row, between the rows p[x] and p[x] - 1.
    std::vector<size_t> pairOf(static_cast<size_t>(width), 0);
    int columns = 0;
    size_t p = top;
    for (int x = 0; x < width && walk(h, topPath, x * along, p); ++x, ++columns)
        pairOf[static_cast<size_t>(x)] = p;
    for (int y = 0; y < params.downscanHeight; ++y) {
        const double pos = static_cast<double>(firstRow + y) * params.downscanDisplayDistance
                           / params.downscanHeight / h.rows[top].rangeResolution;
        if (pos < 0.0)
            continue;
        for (int x = 0; x < columns; ++x) {
            const double a = x * along;
            const size_t pp = pairOf[static_cast<size_t>(x)];
            const size_t q = pp - 1;
            const int usable = positioned ? rangeUsable(h, pp, q) : rowsUsable(h, pp, q);
            if (!(pos < usable)) {
                if (positioned)
                    break;
                continue;
            }
            const double w = (a - (topPath - h.rows[pp].pathOffset))
                             / ((topPath - h.rows[q].pathOffset) - (topPath - h.rows[pp].pathOffset));
            const double v = interpolate(Channel(h, pp, 2), Channel(h, q, 2), pos, w);
            params.downscanBuffer[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(paletteIndex(v, gain, gamma));
        }
    }
}

inline void renderWaterfall(History& h, RenderParams& params)
{
    zeroBuffers(params);
    if (h.rows.empty())
        return;
    const size_t n = h.rows.size() - 1;
    const ScanRow& newest = h.rows[n];
    writeTop(params, newest);
    if (n == 0)
        return;
    // Rows with a broken range or resolution (not finite, not positive) take no
    // part in the fit.
    const auto usable = [](const ScanRow& r) {
        return std::isfinite(r.range) && r.range > 0.0 && std::isfinite(r.rangeResolution) && r.rangeResolution > 0.0;
    };
    if (usable(newest) && (h.displayedRange == 0.0 || h.displayedRange < newest.range))
        h.displayedRange = newest.range;
    const double visible = 2.0 * h.displayedRange / params.sidescanWidth * params.sidescanHeight;
    double largest = 0.0;
    for (size_t r = n; r-- > 0;) {
        if (!(newest.pathOffset - h.rows[r].pathOffset < visible))
            break;
        if (usable(h.rows[r]))
            largest = std::max(largest, h.rows[r].range);
    }
    if (h.displayedRange > largest)
        h.displayedRange = largest;
    const double scale = 2.0 * h.displayedRange / params.sidescanWidth;
    // A range fitted down to zero (every row on screen has range 0) has no scale:
    // nothing is drawn, and the last good scale stays.
    if (!(std::isfinite(scale) && scale > 0.0 && static_cast<float>(scale) > 0.0f))
        return;
    params.sidescanScale = static_cast<float>(scale);
    if (params.sidescanEnabled)
        sidescan(h, params, n, scale, params.sidescanWidth / 2, false);
    if (params.downscanEnabled) {
        const double along = params.sidescanHeight * scale / params.downscanWidth;
        params.downscanAlongScale = static_cast<float>(along);
        downscan(h, params, n, along, 0, false);
    }
}

inline void renderAt(const History& h, RenderParams& params, double topPath, double panAcross,
                     double downscanPan, double scale)
{
    zeroBuffers(params);
    if (h.rows.empty())
        return;
    if (std::isfinite(scale) && scale > 0.0 && std::isfinite(static_cast<float>(scale))
        && static_cast<float>(scale) > 0.0f)
        params.sidescanScale = static_cast<float>(scale);
    size_t top = h.rows.size() - 1;
    // Walk back to the first pair (top, top - 1) enclosing topPath; the newer one is the top.
    while (top > 0 && h.rows[top].pathOffset > topPath && h.rows[top - 1].pathOffset > topPath)
        --top;
    writeTop(params, h.rows[top]);
    if (!(std::isfinite(scale) && scale > 0.0))
        return;
    if (params.sidescanEnabled) {
        const long long c = static_cast<long long>(std::trunc(panAcross / scale)) + params.sidescanWidth / 2;
        sidescan(h, params, top, scale, c, true);
    }
    if (params.downscanEnabled) {
        const double along = params.sidescanHeight * scale / params.downscanWidth;
        params.downscanAlongScale = static_cast<float>(along);
        const long long r0 = static_cast<long long>(
            std::trunc(downscanPan / (static_cast<double>(params.downscanDisplayDistance) / params.downscanHeight)));
        downscan(h, params, top, along, r0, true);
    }
}

} // namespace reference
