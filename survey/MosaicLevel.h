#pragma once
// The seabed's level across the swath for gain normalisation: per side, the
// exact running median of the samples in bins of ground range (kBinMetres),
// kept with a 256-bin histogram per range bin, once for the whole survey and
// once for the current line; and the median of all samples of the survey's
// first kTargetPings pings as its target level, held from then on (a target
// that followed the survey would make later lines brighter or darker than the
// first). A line's level is its own median weighed against the
// survey's by how much of the line has been seen (kLinePrior samples count as
// much as the survey), so a line recorded with another gain comes out as
// bright as the others once a few tens of pings have come, and its first pings
// take the survey's level. Plain C++, no Qt.

#include "survey/LineImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MosaicLevel
{
public:
    static constexpr double kBinMetres = 0.5;
    static constexpr double kLinePrior = 20.0;
    static constexpr int kTargetPings = 100;

    // `target` 0: the median of the first kTargetPings pings; `maxGain` caps the scale.
    MosaicLevel(double target, double maxGain);

    // Adds a profile's samples to the estimate; a `line` other than the last
    // one's starts that line's own estimate afresh.
    void add(const LineImage::Profile& profile, int line);
    // Writes the profile scaled by target / level into `out` (same size and
    // step), with the level of the current line.
    void normalise(const LineImage::Profile& in, LineImage::Profile& out) const;

    // The level of the current line on a side at ground range `metres`
    // (interpolated between bin centres), 0 where nothing was seen; the target.
    double level(int side, double metres) const;
    double target() const;
    size_t memoryBytes() const
    {
        size_t n = 1;
        for (int s = 0; s < 2; ++s)
            n += m_bins[s].capacity() + m_line[s].capacity();
        return n * sizeof(Median);
    }

private:
    // An exact running median of 8-bit values.
    struct Median {
        uint32_t hist[256] = {};
        uint32_t n = 0;
        uint32_t below = 0;   // values under m
        int m = 0;
        void add(uint8_t v);
    };

    // The level of bin b of a side: the line's and the survey's medians weighed.
    double binLevel(int side, size_t b) const;

    double m_target;
    double m_maxGain;
    std::vector<Median> m_bins[2];   // the survey
    std::vector<Median> m_line[2];   // the current line
    mutable std::vector<double> m_scratch;   // the bins' levels while normalising
    int m_lineNumber = 0;
    int m_pings = 0;
    bool m_haveLine = false;
    Median m_all;
};
