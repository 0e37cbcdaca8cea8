#pragma once
// The waterfall renderer written the plain way: for every pixel it searches the row
// pair, interpolates and applies brightness and gamma with pow(). It is slow on
// purpose and shares no code with DrawingEngine; tests compare the engine's fast
// paths against it and the render benchmark measures the speed-up over it.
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

// Sample j of channel c; past the last sample reads the last one, a missing channel reads 0.
inline double sample(const History& h, size_t r, int c, int j)
{
    const ScanRow& row = h.rows[r];
    if (j >= row.sampleCount)
        j = row.sampleCount - 1;
    if (j < 0 || static_cast<uint32_t>(c) >= row.rowStride)
        return 0.0;
    return h.samples[r][static_cast<size_t>(j) * row.rowStride + static_cast<size_t>(c)];
}

inline int paletteIndex(double s, int step, float gamma)
{
    const double gain = std::pow(1.4142135, step);
    const double v = gain * 255.0 * std::pow(s / 255.0, static_cast<double>(gamma));
    if (v >= 255.0)
        return 255;
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(v);
}

inline double interpolate(const History& h, size_t p, size_t q, int c, double pos, double w)
{
    const int k = static_cast<int>(pos);
    const double u = pos - k;
    const double ak = sample(h, p, c, k) + (sample(h, q, c, k) - sample(h, p, c, k)) * w;
    const double ak1 = sample(h, p, c, k + 1) + (sample(h, q, c, k + 1) - sample(h, p, c, k + 1)) * w;
    return ak + (ak1 - ak) * u;
}

// Pair (P newer, Q older) = (r, r - 1) with top.path - P.path <= a < top.path - Q.path,
// searched from the top row down; false when none exists.
inline bool findPair(const History& h, size_t top, double a, size_t& p)
{
    const double topPath = h.rows[top].pathOffset;
    for (size_t r = top; r > 0; --r) {
        if (topPath - h.rows[r].pathOffset <= a && a < topPath - h.rows[r - 1].pathOffset) {
            p = r;
            return true;
        }
    }
    return false;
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
    for (int i = 0; i < params.sidescanHeight; ++i) {
        const double a = i * scale;
        size_t p = 0;
        if (!findPair(h, top, a, p))
            return;
        const size_t q = p - 1;
        const double w = (a - (topPath - h.rows[p].pathOffset))
                         / ((topPath - h.rows[q].pathOffset) - (topPath - h.rows[p].pathOffset));
        const int usable = positioned ? rangeUsable(h, p, q) : rowsUsable(h, p, q);
        uint8_t* out = params.sidescanBuffer + static_cast<size_t>(i) * width;
        for (int x = 0; x < width; ++x) {
            const bool port = x < trackColumn;
            const long long d = port ? trackColumn - 1 - x : x - trackColumn;
            const double pos = static_cast<double>(d) * spp;
            if (!(pos < usable))
                continue;
            const double v = interpolate(h, p, q, port ? 0 : 1, pos, w);
            const int s = static_cast<int>(v) % 256;
            out[x] = static_cast<uint8_t>(paletteIndex(s, params.sidescanBrightnessStep, params.sidescanGamma));
        }
    }
}

inline void downscan(const History& h, RenderParams& params, size_t top, double along,
                     long long firstRow, bool positioned)
{
    const int width = params.downscanWidth;
    const double topPath = h.rows[top].pathOffset;
    // Column x lies x * along behind the top row, between the rows p[x] and p[x] - 1.
    std::vector<size_t> pairOf(static_cast<size_t>(width), 0);
    std::vector<bool> hasPair(static_cast<size_t>(width), false);
    for (int x = 0; x < width; ++x) {
        size_t p = 0;
        hasPair[static_cast<size_t>(x)] = findPair(h, top, x * along, p);
        pairOf[static_cast<size_t>(x)] = p;
    }
    for (int y = 0; y < params.downscanHeight; ++y) {
        const double pos = static_cast<double>(firstRow + y) * params.downscanDisplayDistance
                           / params.downscanHeight / h.rows[top].rangeResolution;
        if (pos < 0.0)
            continue;
        for (int x = 0; x < width; ++x) {
            if (!hasPair[static_cast<size_t>(x)])
                break;
            const double a = x * along;
            const size_t p = pairOf[static_cast<size_t>(x)];
            const size_t q = p - 1;
            const int usable = positioned ? rangeUsable(h, p, q) : rowsUsable(h, p, q);
            if (!(pos < usable)) {
                if (positioned)
                    break;
                continue;
            }
            const double w = (a - (topPath - h.rows[p].pathOffset))
                             / ((topPath - h.rows[q].pathOffset) - (topPath - h.rows[p].pathOffset));
            const double v = interpolate(h, p, q, 2, pos, w);
            params.downscanBuffer[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(
                paletteIndex(v, params.downscanBrightnessStep, params.downscanGamma));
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
    if (h.displayedRange == 0.0 || h.displayedRange < newest.range)
        h.displayedRange = newest.range;
    const double visible = 2.0 * h.displayedRange / params.sidescanWidth * params.sidescanHeight;
    double largest = 0.0;
    for (size_t r = n; r-- > 0;) {
        if (!(newest.pathOffset - h.rows[r].pathOffset < visible))
            break;
        largest = std::max(largest, h.rows[r].range);
    }
    if (h.displayedRange > largest)
        h.displayedRange = largest;
    const double scale = 2.0 * h.displayedRange / params.sidescanWidth;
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
    params.sidescanScale = static_cast<float>(scale);
    size_t top = h.rows.size() - 1;
    // Walk back to the first pair (top, top - 1) enclosing topPath; the newer one is the top.
    while (top > 0 && h.rows[top].pathOffset > topPath && h.rows[top - 1].pathOffset > topPath)
        --top;
    writeTop(params, h.rows[top]);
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
