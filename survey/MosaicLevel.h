#pragma once
// The seabed's level across the swath for gain normalisation: per side, the
// exact running median of the samples in bins of ground range (kBinMetres),
// kept with a 256-bin histogram per range bin, and the running median of all
// samples as the survey's target level. Plain C++, no Qt.

#include "survey/LineImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MosaicLevel
{
public:
    static constexpr double kBinMetres = 0.5;

    // `target` 0: the running median of all samples; `maxGain` caps the scale.
    MosaicLevel(double target, double maxGain);

    // Adds a profile's samples to the estimate.
    void add(const LineImage::Profile& profile);
    // Writes the profile scaled by target / level into `out` (same size and step).
    void normalise(const LineImage::Profile& in, LineImage::Profile& out) const;

    // The median level of a side at ground range `metres` (interpolated between
    // bin centres), 0 where nothing was seen; and the target.
    double level(int side, double metres) const;
    double target() const;
    size_t memoryBytes() const { return (m_bins[0].capacity() + m_bins[1].capacity() + 1) * sizeof(Median); }

private:
    // An exact running median of 8-bit values.
    struct Median {
        uint32_t hist[256] = {};
        uint32_t n = 0;
        uint32_t below = 0;   // values under m
        int m = 0;
        void add(uint8_t v);
    };

    double m_target;
    double m_maxGain;
    std::vector<Median> m_bins[2];
    Median m_all;
};
