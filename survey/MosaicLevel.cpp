#include "survey/MosaicLevel.h"

#include <algorithm>
#include <cmath>

// The lower median: the smallest value m with at least half of the values at
// or below it, kept by moving m a value at a time after each sample (a sample
// moves it by at most one rank, so this is cheap however many came before).
void MosaicLevel::Median::add(uint8_t v)
{
    ++hist[v];
    ++n;
    if (v < m)
        ++below;
    const uint32_t half = (n + 1) / 2;
    while (below >= half) {
        --m;
        below -= hist[m];
    }
    while (below + hist[m] < half) {
        below += hist[m];
        ++m;
    }
}

MosaicLevel::MosaicLevel(double target, double maxGain)
    : m_target(std::isfinite(target) ? std::clamp(target, 0.0, 255.0) : 0.0)
    , m_maxGain(std::isfinite(maxGain) && maxGain >= 1.0 ? maxGain : 1.0)
{
}

void MosaicLevel::add(const LineImage::Profile& profile, int line)
{
    if (!m_haveLine || line != m_lineNumber) {
        m_line[0].clear();
        m_line[1].clear();
        m_lineNumber = line;
        m_haveLine = true;
    }
    if (!(profile.step > 0.0))
        return;
    const bool toTarget = m_target <= 0.0 && m_pings < kTargetPings;
    ++m_pings;
    const double perBin = profile.step / kBinMetres;
    for (int side = 0; side < 2; ++side) {
        const std::vector<uint8_t>& values = profile.values[side];
        if (values.empty())
            continue;
        std::vector<Median>& bins = m_bins[side];
        std::vector<Median>& own = m_line[side];
        const size_t needed = size_t(double(values.size() - 1) * perBin) + 1;
        if (bins.size() < needed)
            bins.resize(needed);
        if (own.size() < needed)
            own.resize(needed);
        // Every other sample is plenty (a 0.5 m bin still gets several from each
        // ping at any resolution finer than 0.25 m) and halves the cost; the
        // target, a single median, takes one sample in eight of its pings.
        const size_t every = profile.step * 2.0 < kBinMetres ? 2 : 1;
        for (size_t k = 0; k < values.size(); k += every) {
            const size_t b = size_t(double(k) * perBin);
            bins[b].add(values[k]);
            own[b].add(values[k]);
            if (toTarget && k % 8 == 0)
                m_all.add(values[k]);
        }
    }
}

double MosaicLevel::binLevel(int side, size_t b) const
{
    const Median& survey = m_bins[side][b];
    if (b >= m_line[side].size() || m_line[side][b].n == 0)
        return survey.m;
    const Median& line = m_line[side][b];
    return (double(line.n) * line.m + kLinePrior * survey.m) / (double(line.n) + kLinePrior);
}

double MosaicLevel::level(int side, double metres) const
{
    side &= 1;
    const std::vector<Median>& bins = m_bins[side];
    if (bins.empty() || !(metres >= 0.0))
        return 0.0;
    // Between the centres of the two nearest bins.
    const double f = std::clamp(metres / kBinMetres - 0.5, 0.0, double(bins.size() - 1));
    const size_t b0 = size_t(f);
    const size_t b1 = std::min(b0 + 1, bins.size() - 1);
    const double w = f - double(b0);
    return (1.0 - w) * binLevel(side, b0) + w * binLevel(side, b1);
}

double MosaicLevel::target() const
{
    return m_target > 0.0 ? m_target : double(m_all.m);
}

void MosaicLevel::normalise(const LineImage::Profile& in, LineImage::Profile& out) const
{
    out.step = in.step;
    const double target = this->target();
    for (int side = 0; side < 2; ++side) {
        const std::vector<uint8_t>& values = in.values[side];
        const std::vector<Median>& bins = m_bins[side];
        std::vector<uint8_t>& o = out.values[side];
        o.resize(values.size());
        if (bins.empty() || !(target > 0.0)) {
            std::copy(values.begin(), values.end(), o.begin());
            continue;
        }
        // The level of every bin once, then as level() gives it: interpolated
        // between bin centres.
        m_scratch.resize(bins.size());
        for (size_t b = 0; b < bins.size(); ++b)
            m_scratch[b] = binLevel(side, b);
        const double last = double(bins.size() - 1);
        const double perBin = in.step / kBinMetres;
        for (size_t k = 0; k < values.size(); ++k) {
            const double f = std::clamp(double(k) * perBin - 0.5, 0.0, last);
            const size_t b0 = size_t(f);
            const size_t b1 = std::min(b0 + 1, bins.size() - 1);
            const double w = f - double(b0);
            const double l = (1.0 - w) * m_scratch[b0] + w * m_scratch[b1];
            const double gain = l > 0.0 ? std::min(m_maxGain, target / l) : 1.0;
            o[k] = uint8_t(std::min(255.0, double(values[k]) * gain + 0.5));
        }
    }
}
