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

void MosaicLevel::add(const LineImage::Profile& profile)
{
    if (!(profile.step > 0.0))
        return;
    const double perBin = profile.step / kBinMetres;
    for (int side = 0; side < 2; ++side) {
        const std::vector<uint8_t>& values = profile.values[side];
        if (values.empty())
            continue;
        std::vector<Median>& bins = m_bins[side];
        const size_t needed = size_t(double(values.size() - 1) * perBin) + 1;
        if (bins.size() < needed)
            bins.resize(needed);
        for (size_t k = 0; k < values.size(); ++k) {
            bins[size_t(double(k) * perBin)].add(values[k]);
            if (m_target <= 0.0)
                m_all.add(values[k]);
        }
    }
}

double MosaicLevel::level(int side, double metres) const
{
    const std::vector<Median>& bins = m_bins[side & 1];
    if (bins.empty() || !(metres >= 0.0))
        return 0.0;
    // Between the centres of the two nearest bins.
    const double f = std::clamp(metres / kBinMetres - 0.5, 0.0, double(bins.size() - 1));
    const size_t b0 = size_t(f);
    const size_t b1 = std::min(b0 + 1, bins.size() - 1);
    const double w = f - double(b0);
    return (1.0 - w) * bins[b0].m + w * bins[b1].m;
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
        std::vector<uint8_t>& o = out.values[side];
        o.resize(values.size());
        for (size_t k = 0; k < values.size(); ++k) {
            const double l = level(side, double(k) * in.step);
            // No echo seen at this range (yet): the sample as it is.
            const double gain = l > 0.0 && target > 0.0 ? std::min(m_maxGain, target / l) : 1.0;
            o[k] = uint8_t(std::min(255.0, double(values[k]) * gain + 0.5));
        }
    }
}
