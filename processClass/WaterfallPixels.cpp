#include "processClass/WaterfallPixels.h"

#include <algorithm>
#include <climits>
#include <cmath>

double WaterfallPixels::brightnessGain(int step)
{
    return std::pow(1.4142135, step);
}

int WaterfallPixels::intensityIndex(double s, double gain, double gamma)
{
    const double v = gain * 255.0 * std::pow(s / 255.0, gamma);
    if (v >= 255.0)
        return 255;
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(v);
}

double WaterfallPixels::interpolate(const SampleChannel& p, const SampleChannel& q, int k, double u,
                                    double w)
{
    const int kp = k + 1 < p.count ? k + 1 : p.count - 1;
    const int kq = k + 1 < q.count ? k + 1 : q.count - 1;
    const double p0 = p.base[static_cast<size_t>(k) * p.step];
    const double p1 = p.base[static_cast<size_t>(kp) * p.step];
    const double q0 = q.base[static_cast<size_t>(k) * q.step];
    const double q1 = q.base[static_cast<size_t>(kq) * q.step];
    const double a0 = p0 + (q0 - p0) * w;
    const double a1 = p1 + (q1 - p1) * w;
    return a0 + (a1 - a0) * u;
}

void WaterfallPixels::prepareSidescanTable(double gain, double gamma)
{
    for (int s = 0; s < 256; ++s)
        m_sideTable[s] = static_cast<uint8_t>(intensityIndex(s, gain, gamma));
}

void WaterfallPixels::prepareDownscanTable(double gain, double gamma)
{
    m_downGain = gain;
    m_downGamma = gamma;
    // With a positive gain and gamma the curve rises with s, so the index at s is
    // the number of thresholds at or below s.
    m_downMonotone = std::isfinite(gain) && gain > 0.0 && std::isfinite(gamma) && gamma > 0.0;
    if (!m_downMonotone)
        return;
    for (int j = 0; j <= 4096; ++j)
        m_downCoarse[j] = static_cast<uint8_t>(intensityIndex(j / 16.0, gain, gamma));
    m_downThreshold[0] = 0.0;
    for (int m = 1; m <= 255; ++m)
        m_downThreshold[m] = 255.0 * std::pow(m / (gain * 255.0), 1.0 / gamma);
    m_downThreshold[256] = HUGE_VAL;
}

int WaterfallPixels::downscanIndex(double s) const
{
    if (!m_downMonotone || !(s >= 0.0 && s <= 256.0))
        return intensityIndex(s, m_downGain, m_downGamma);
    const int j = std::min(static_cast<int>(s * 16.0), 4095);
    int lo = m_downCoarse[j];
    int hi = m_downCoarse[j + 1];
    // The answer lies in [lo, hi]: the largest m there whose threshold is <= s.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (s >= m_downThreshold[mid])
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void WaterfallPixels::prepareColumns(int width, long long trackColumn, double samplesPerPixel)
{
    m_width = std::max(width, 0);
    m_track = trackColumn;
    m_spp = samplesPerPixel;
    m_k.assign(static_cast<size_t>(m_width), -1);
    m_u.assign(static_cast<size_t>(m_width), 0.0);
    for (int x = 0; x < m_width; ++x) {
        const long long d = x < trackColumn ? trackColumn - 1 - x : x - trackColumn;
        const double pos = static_cast<double>(d) * samplesPerPixel;
        if (pos < static_cast<double>(INT_MAX)) {
            const int k = static_cast<int>(pos);
            m_k[static_cast<size_t>(x)] = k;
            m_u[static_cast<size_t>(x)] = pos - k;
        }
    }
}

long long WaterfallPixels::validDistances(int usable, long long limit) const
{
    if (usable <= 0 || limit <= 0)
        return 0;
    const double estimate = usable / m_spp;
    long long d = estimate >= static_cast<double>(limit) ? limit : static_cast<long long>(estimate);
    // Settle on the exact boundary of d * spp < usable as the pixels evaluate it.
    while (d > 0 && !(static_cast<double>(d - 1) * m_spp < usable))
        --d;
    while (d < limit && static_cast<double>(d) * m_spp < usable)
        ++d;
    return d;
}

void WaterfallPixels::drawSpan(uint8_t* out, int x0, int x1, const SampleChannel& p,
                               const SampleChannel& q, double w) const
{
    for (int x = x0; x < x1; ++x) {
        const double v = interpolate(p, q, m_k[static_cast<size_t>(x)], m_u[static_cast<size_t>(x)], w);
        out[x] = m_sideTable[static_cast<int>(v) & 255];
    }
}

void WaterfallPixels::drawSidescanRow(uint8_t* out, const SampleChannel& portP,
                                      const SampleChannel& portQ, const SampleChannel& starP,
                                      const SampleChannel& starQ, double w, int usable) const
{
    const long long width = m_width;
    const long long c = m_track;
    // Port: distances 0 .. nLeft - 1 lie at columns c - 1 down to c - nLeft.
    if (c > 0) {
        const long long nLeft = validDistances(usable, c);
        const long long x0 = std::max(0LL, c - nLeft);
        const long long x1 = std::min(c, width);
        if (x0 < x1)
            drawSpan(out, static_cast<int>(x0), static_cast<int>(x1), portP, portQ, w);
    }
    // Starboard: distances 0 .. nRight - 1 lie at columns c .. c + nRight - 1.
    if (c < width) {
        const long long nRight = validDistances(usable, width - c);
        const long long x0 = std::max(0LL, c);
        const long long x1 = std::min(width, c + nRight);
        if (x0 < x1)
            drawSpan(out, static_cast<int>(x0), static_cast<int>(x1), starP, starQ, w);
    }
}
