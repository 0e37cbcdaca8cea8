#include "survey/BottomDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Bottom {
namespace {

constexpr int kBins = 256;

bool usable(const void* data, size_t stride, int channel, int count, double resolution)
{
    return data != nullptr && stride > 0 && channel >= 0 && size_t(channel) < stride && count > 0
           && std::isfinite(resolution) && resolution > 0.0;
}

// The value below which `fraction` of the histogrammed samples lie, in the
// histogram's units (bin = value * kBins / (top + 1)).
int percentileBin(const int* hist, int total, double fraction)
{
    const int want = std::max(1, int(std::ceil(total * fraction)));
    int seen = 0;
    for (int b = 0; b < kBins; ++b) {
        seen += hist[b];
        if (seen >= want)
            return b;
    }
    return kBins - 1;
}

template <typename T>
int firstReturnT(const T* data, size_t stride, int channel, int count, double resolution, const Options& o)
{
    if (!usable(data, stride, channel, count, resolution))
        return -1;
    const int minRun = std::max(1, o.minRun);
    const double blankM = std::isfinite(o.blankMetres) && o.blankMetres > 0.0 ? o.blankMetres : 0.0;
    const double blankSamples = std::min(double(count), std::ceil(blankM / resolution));
    const int blank = std::max(std::max(0, o.minBlankSamples), int(blankSamples));
    if (blank + minRun > count)
        return -1;
    auto at = [&](int k) { return double(data[size_t(k) * stride + size_t(channel)]); };

    // The ping's own levels past the transmit pulse: a histogram scaled to the
    // ping's brightest sample, so 8-bit and 16-bit pings of any gain are alike.
    double top = 0.0;
    for (int k = blank; k < count; ++k)
        top = std::max(top, at(k));
    if (top <= 0.0)
        return -1;
    const double toBin = kBins / (top + 1.0);
    int hist[kBins] = {};
    for (int k = blank; k < count; ++k)
        ++hist[std::min(kBins - 1, int(at(k) * toBin))];
    const int samples = count - blank;
    // The water column may be a small part of the ping: its level is a low
    // percentile. Strong echoes (the first return among them) are the top one.
    const double dark = (percentileBin(hist, samples, 0.05) + 0.5) / toBin;
    const double bright = (percentileBin(hist, samples, 0.99) + 0.5) / toBin;
    // Nothing stands out of the ping (all noise or all seabed at one level).
    if (bright < 2.0 * dark || (bright - dark) * toBin < 3.0)
        return -1;
    const double level = std::clamp(std::isfinite(o.level) ? o.level : 0.5, 0.05, 0.95);
    const double threshold = dark + level * (bright - dark);
    // Water above the echo must be dark, and the seabed goes on reflecting after its
    // first echo: most of the metre after it stays above the water's level. A fish
    // or a speckle burst in the water does neither.
    const double waterLimit = dark + 0.5 * (threshold - dark);
    const int minWater = std::max(2 * minRun, 8);
    const int window = std::max({2 * minRun, 8, int(std::lround(std::min(1.0 / resolution, 128.0)))});

    // A pulse that rings past the blanking distance: its tail is not water.
    int start = blank;
    while (start < count && at(start) >= threshold)
        ++start;

    double waterSum = 0.0;   // sum of the samples in [start, k)
    int k = start;
    while (k + minRun <= count) {
        // The echo starts at k and holds: minRun of the next minRun + 1 samples are
        // above the threshold (one speckle dip allowed).
        int run = 0;
        if (at(k) >= threshold) {
            const int last = std::min(count, k + minRun + 1);
            int above = 0;
            for (int j = k; j < last; ++j)
                above += at(j) >= threshold ? 1 : 0;
            run = above >= minRun ? minRun : 0;
        }
        if (run < minRun) {
            waterSum += at(k);
            ++k;
            continue;
        }
        const int water = k - start;
        // Enough water to judge its level: a few dark samples in a noisy ping
        // are no water column.
        const bool darkWater = water >= minWater && waterSum / water <= waterLimit;
        if (darkWater) {
            const int end = std::min(count, k + window);
            int lit = 0;
            int gap = 0;
            int longestGap = 0;
            double echoSum = 0.0;
            for (int j = k; j < end; ++j) {
                const bool on = at(j) > waterLimit;
                lit += on ? 1 : 0;
                gap = on ? 0 : gap + 1;
                longestGap = std::max(longestGap, gap);
                echoSum += at(j);
            }
            const int span = end - k;
            if (lit * 10 >= span * 6 && longestGap <= std::max(minRun, span / 4)
                && echoSum / span >= 2.5 * waterSum / water) {
                // The echo's leading edge: back to where it leaves the water's level,
                // steadier from ping to ping than the threshold crossing.
                while (k > start && at(k - 1) > waterLimit)
                    --k;
                return k;
            }
        }
        // Not the seabed: step past this run's first sample.
        waterSum += at(k);
        ++k;
    }
    return -1;
}

template <typename T>
Result detectT(const T* data, size_t stride, int count, double resolution, const Options& o)
{
    Result r;
    if (!usable(data, stride, 0, count, resolution)) {
        r.status = Status::BadPing;
        return r;
    }
    int sample = -1;
    if (stride >= 3) {
        sample = firstReturnT(data, stride, 2, count, resolution, o);
        if (sample >= 0)
            r.source = Source::Downscan;
    }
    if (sample < 0) {
        // Both sides see the seabed straight below at the same slant range; the
        // nearer return wins, so a side with a weak first echo does not push the
        // bottom deeper.
        const int port = firstReturnT(data, stride, 0, count, resolution, o);
        const int starboard = stride >= 2 ? firstReturnT(data, stride, 1, count, resolution, o) : -1;
        if (port >= 0 && starboard >= 0)
            sample = std::min(port, starboard);
        else
            sample = std::max(port, starboard);
        if (sample >= 0)
            r.source = Source::Sidescan;
    }
    if (sample < 0)
        return r;
    r.status = Status::Found;
    r.sample = sample;
    r.altitude = sample * resolution;
    return r;
}

// Channels first .. first + channels - 1 of a ping into ground range; the slant
// position of each ground sample is worked out once for all of them.
template <typename T>
Status toGroundT(const T* src, T* dest, size_t stride, int first, int channels, int count, double resolution,
                 double altitude)
{
    if (!usable(src, stride, first, count, resolution) || dest == nullptr || channels < 1
        || size_t(first + channels) > stride)
        return Status::BadPing;
    auto copy = [&] {
        for (int k = 0; k < count; ++k)
            for (int c = first; c < first + channels; ++c)
                dest[size_t(k) * stride + size_t(c)] = src[size_t(k) * stride + size_t(c)];
    };
    if (!std::isfinite(altitude) || altitude < 0.0) {
        copy();
        return Status::BadPing;
    }
    const double a = altitude / resolution;   // in samples
    if (a >= double(count - 1)) {
        copy();
        return Status::BeyondRange;
    }
    const double a2 = a * a;
    const double last = double(count - 1);
    // Ground sample j reads the source at slant position sqrt(j^2 + a^2) >= j:
    // reads never fall behind writes, so src and dest may be the same block.
    for (int j = 0; j < count; ++j) {
        const double pos = std::sqrt(double(j) * double(j) + a2);
        T* out = dest + size_t(j) * stride;
        if (pos > last) {
            for (int c = first; c < first + channels; ++c)
                out[c] = 0;
            continue;
        }
        const int k = int(pos);
        const double u = pos - k;
        const T* p0 = src + size_t(k) * stride;
        const T* p1 = k + 1 < count ? p0 + stride : p0;
        for (int c = first; c < first + channels; ++c) {
            const double v0 = double(p0[c]);
            out[c] = T(v0 + (double(p1[c]) - v0) * u + 0.5);   // values are never negative
        }
    }
    return Status::Found;
}

} // namespace

int firstReturn(const uint8_t* data, size_t stride, int channel, int count, double resolution, const Options& o)
{
    return firstReturnT(data, stride, channel, count, resolution, o);
}

int firstReturn(const uint16_t* data, size_t stride, int channel, int count, double resolution, const Options& o)
{
    return firstReturnT(data, stride, channel, count, resolution, o);
}

Result detect(const uint8_t* data, size_t stride, int count, double resolution, const Options& o)
{
    return detectT(data, stride, count, resolution, o);
}

Result detect(const uint16_t* data, size_t stride, int count, double resolution, const Options& o)
{
    return detectT(data, stride, count, resolution, o);
}

double groundRange(double slant, double altitude)
{
    if (!(slant > altitude))
        return 0.0;
    return std::sqrt(slant * slant - altitude * altitude);
}

double slantRange(double ground, double altitude)
{
    return std::sqrt(ground * ground + altitude * altitude);
}

Status toGroundRange(const uint8_t* src, uint8_t* dest, size_t stride, int channel, int count, double resolution,
                     double altitude)
{
    return toGroundT(src, dest, stride, channel, 1, count, resolution, altitude);
}

Status toGroundRange(const uint16_t* src, uint16_t* dest, size_t stride, int channel, int count,
                     double resolution, double altitude)
{
    return toGroundT(src, dest, stride, channel, 1, count, resolution, altitude);
}

Status frameToGroundRange(const uint8_t* src, uint8_t* dest, size_t stride, int count, double resolution,
                          const Result& bottom)
{
    if (src == nullptr || dest == nullptr || stride == 0 || count <= 0)
        return Status::BadPing;
    const size_t bytes = size_t(count) * stride;
    if (!bottom.found()) {
        if (src != dest)
            std::memmove(dest, src, bytes);
        return bottom.status;
    }
    // The downscan (and any further channel) stays as it is.
    if (src != dest) {
        for (size_t c = 2; c < stride; ++c)
            for (int k = 0; k < count; ++k)
                dest[size_t(k) * stride + c] = src[size_t(k) * stride + c];
    }
    return toGroundT(src, dest, stride, 0, int(std::min<size_t>(stride, 2)), count, resolution, bottom.altitude);
}

AltitudeSmoother::AltitudeSmoother(int window) : m_window(std::clamp(window, 1, kMaxWindow)) {}

void AltitudeSmoother::reset()
{
    m_size = 0;
    m_next = 0;
    m_missed = 0;
}

Result AltitudeSmoother::add(const Result& ping, double resolution)
{
    if (ping.found()) {
        m_values[m_next] = ping.altitude;
        m_next = (m_next + 1) % m_window;
        m_size = std::min(m_size + 1, m_window);
        m_missed = 0;
        m_source = ping.source;
    } else if (ping.status == Status::BadPing || m_size == 0 || ++m_missed > m_window) {
        // Lost for longer than the window: say so rather than hold a stale bottom.
        if (m_missed > m_window)
            m_size = 0;
        return ping;
    }
    double sorted[kMaxWindow];
    std::copy(m_values, m_values + m_size, sorted);
    std::nth_element(sorted, sorted + m_size / 2, sorted + m_size);
    Result out = ping;
    out.status = Status::Found;
    out.altitude = sorted[m_size / 2];
    out.source = m_source;
    out.sample = std::isfinite(resolution) && resolution > 0.0 ? int(std::lround(out.altitude / resolution)) : -1;
    return out;
}

double trackedAltitude(const uint8_t* samples, int stride, int bytesPerValue, int count, double resolution,
                       AltitudeSmoother& smoother)
{
    Result own;
    if (samples && stride > 0 && count > 0) {
        if (bytesPerValue == 1) {
            own = detect(samples, size_t(stride), count, resolution);
        } else if (bytesPerValue == 2) {
            std::vector<uint16_t> wide(size_t(count) * size_t(stride));
            std::memcpy(wide.data(), samples, wide.size() * 2);
            own = detect(wide.data(), size_t(stride), count, resolution);
        }
    }
    const Result median = smoother.add(own, resolution);
    if (own.found() && (!median.found() || std::abs(own.altitude - median.altitude) <= 0.5 + 0.1 * median.altitude))
        return own.altitude;
    return median.found() ? median.altitude : 0.0;
}

} // namespace Bottom
