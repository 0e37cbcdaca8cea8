#pragma once
// Pixel arithmetic of the waterfall images, kept apart from the row walks of
// DrawingEngine: intensity to palette index (brightness and gamma), the mapping of
// sidescan columns to sample positions, and the interpolation between two rows.
//
// The value of a pixel between the newer row P and the older row Q (weight w) and
// between samples k and k + 1 (fraction u) is
//     a(j) = P(j) + (Q(j) - P(j)) * w,   value = a(k) + (a(k + 1) - a(k)) * u
// evaluated in double precision in exactly this order, so that every fast path here
// gives the same bits as the plain formula. A sample index past a row's last
// sample reads that last sample: no pixel ever reads outside its own row.

#include <cstddef>
#include <cstdint>
#include <vector>

// One channel of one stored row: sample j is base[j * step]. A channel the row
// does not have reads as zeros (base points at zeros, step 0).
struct SampleChannel {
    const uint8_t* base = nullptr;
    size_t step = 0;
    int count = 0;
};

class WaterfallPixels
{
public:
    // gain = 1.4142135^step
    static double brightnessGain(int step);
    // min(255, truncate(gain * 255 * (s / 255)^gamma)); 0 for a value that is not a number.
    static int intensityIndex(double s, double gain, double gamma);
    // The interpolated value described above.
    // Inline: it is called once per downscan pixel.
    static double interpolate(const SampleChannel& p, const SampleChannel& q, int k, double u, double w)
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

    // Sidescan: the value is truncated to an integer (modulo 256) first, so one
    // 256-entry table per rendering is exact.
    void prepareSidescanTable(double gain, double gamma);
    // Downscan: the unrounded value goes through the curve. The table gives the
    // index to within one step of the direct formula.
    void prepareDownscanTable(double gain, double gamma);
    int downscanIndex(double s) const
    {
        if (!m_downMonotone || !(s >= 0.0 && s <= 256.0))
            return intensityIndex(s, m_downGain, m_downGamma);
        const int j = static_cast<int>(s * 16.0) < 4095 ? static_cast<int>(s * 16.0) : 4095;
        int lo = m_downCoarse[j];
        int hi = m_downCoarse[j + 1];
        if (hi - lo <= 1)   // the common case: one comparison decides, without a branch
            return lo + static_cast<int>((hi > lo) & (s >= m_downThreshold[lo + 1]));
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

    // Downscan rows y0 .. y1 - 1 of one column between rows P and Q (weight w):
    // row y reads the samples at rowPos[y] (rowK[y] its whole part), every one of
    // them valid for both rows, and goes to column[y * stride]. Each within one
    // step of the curve at interpolate(...) (downscanIndex()'s answer, or the fine
    // table's where the row quads apply).
    void drawDownscanColumn(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                            const int* rowK, const SampleChannel& p, const SampleChannel& q,
                            double w) const;
    // Optional, once per rendering before drawDownscanColumn: the depth rows of the
    // image (rowPos, rowK as there, `height` of them) for columns whose rows have
    // `step` bytes per sample, so the vector kernel can prepare its shuffles once.
    // drawDownscanColumn must then be given these same arrays.
    void prepareDownscanRows(const double* rowPos, const int* rowK, int height, int step);

    // Column layout of the sidescan image: the track line at `trackColumn`, port
    // (channel 0) to its left at distance trackColumn - 1 - x, starboard (channel 1)
    // from it on at distance x - trackColumn; sample position = distance * spp.
    // spp must be finite and > 0. `step`: bytes per sample of most rows (the newest),
    // for which the column groups are prepared.
    void prepareColumns(int width, long long trackColumn, double samplesPerPixel, int step = 0);
    // Draws one image row; pixels whose sample position is not below `usable` are
    // left untouched (the caller zeroed the row).
    void drawSidescanRow(uint8_t* out, const SampleChannel& portP, const SampleChannel& portQ,
                         const SampleChannel& starP, const SampleChannel& starQ, double w,
                         int usable) const
    {
        drawSidescanRows(&out, &w, 1, portP, portQ, starP, starQ, usable);
    }
    // The same for n (1 .. kMaxSharedRows) image rows between the same two rows,
    // row r with weight w[r] into out[r]: the samples are fetched once for all.
    static constexpr int kMaxSharedRows = 4;
    void drawSidescanRows(uint8_t* const* out, const double* w, int n, const SampleChannel& portP,
                          const SampleChannel& portQ, const SampleChannel& starP,
                          const SampleChannel& starQ, int usable) const;

private:
    // Number of distances d = 0, 1, ... with d * spp below `usable`, at most `limit`.
    long long validDistances(int usable, long long limit) const;
    void drawSpan(uint8_t* const* out, int x0, int x1, const SampleChannel& p, const SampleChannel& q,
                  const double* w, int n) const;
    // drawSpan without the column groups: the 8-column gather kernel, then one column at a time.
    void drawSpanFallback(uint8_t* out, int x0, int x1, const SampleChannel& p, const SampleChannel& q,
                          double w) const;
    // Vector form of drawSpan for 8 columns at a time; returns the first column it left.
    int drawSpanWide(uint8_t* out, int x0, int x1, const SampleChannel& p, const SampleChannel& q,
                     double w) const;
    // Aligned groups of 8 columns with byte permutes (AVX-512 VBMI) for rows of
    // `m_groupStep` bytes per sample; same results. Returns the first column it left.
    int drawSpanGroups(uint8_t* const* out, int x0, int x1, const SampleChannel& p, const SampleChannel& q,
                       const double* w, int n) const;
    void prepareGroups(int step);
    // AVX2 form of the column groups: aligned quads of 4 columns for rows of
    // `m_quadStep` bytes per sample, byte shuffles instead of gathers; same results.
    // Returns the first column it left.
    int drawSpanQuads(uint8_t* const* out, int x0, int x1, const SampleChannel& p, const SampleChannel& q,
                      const double* w, int n) const;
    struct Quad;
    // Quads over positions k[0 .. n - 1] (columns or downscan rows) for rows of `step` bytes per sample.
    static void prepareQuads(const int* k, int n, int step, std::vector<Quad>& quads);
    // Downscan rows by quads, the same shuffles; returns the first row it left.
    int drawDownscanQuads(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                          const int* rowK, const SampleChannel& p, const SampleChannel& q, double w) const;
    // Vector form of drawDownscanColumn, 8 rows at a time (AVX-512); returns the first row it left.
    int drawDownscanWide(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                         const int* rowK, const SampleChannel& p, const SampleChannel& q, double w) const;
    // The same with AVX2 only.
    int drawDownscanAvx2(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                         const int* rowK, const SampleChannel& p, const SampleChannel& q, double w) const;

    struct Group {
        alignas(64) uint8_t index0[64];  // per lane: byte of sample k in the window, then 2^52's bytes
        alignas(64) uint8_t index1[64];  // the same for sample k + 1
        int kLow = 0;                    // the window starts at sample kLow
        int kTop = 0;                    // the largest sample read
        bool usable = false;
        bool narrow = false;             // every index below 64: one register holds the window
    };

    // Columns 4g .. 4g + 3: the first two read one 16-byte window of a row (at byte
    // offset[0]), the other two another (at offset[1]), one window per 128-bit lane.
    struct Quad {
        alignas(32) uint8_t index[32];  // per 64-bit lane: byte of sample k in its window, then zeroing bytes
        int offset[2] = {0, 0};         // window starts, in bytes from the channel's sample 0
        int kTop = 0;                   // the largest sample read
        bool usable = false;
    };

    alignas(64) uint8_t m_sideTable[256] = {};
    int32_t m_sideTable32[256] = {};  // the same, widened for vector gathers

    // The tables are kept while gain and gamma stay the same (most refreshes).
    bool m_sidePrepared = false;
    double m_sideGain = 0.0;
    double m_sideGamma = 0.0;
    bool m_downPrepared = false;
    bool m_downMonotone = true;
    double m_downGain = 1.0;
    double m_downGamma = 1.0;
    uint8_t m_downCoarse[4100] = {};   // index at s = j / 16 (j <= 4096; slack for 4-byte gathers)
    double m_downThreshold[257] = {};  // smallest s reaching index m (approximately)
    // The vector kernel's curve: per fine interval j (s in [j / 64, (j + 1) / 64)) an
    // index the curve takes inside it, so within one step of the curve at any s there,
    // except in the steep intervals, where the curve rises by more than one step: all
    // of them lie in [m_steepFirst, m_steepFirst + m_steepCount), where
    // downscanIndex() decides.
    static constexpr int kFinePerUnit = 64;
    static constexpr int kFineCells = 256 * kFinePerUnit;
    std::vector<uint8_t> m_downFine;
    int m_steepFirst = 0;
    int m_steepCount = 0;

    int m_width = 0;
    long long m_track = 0;
    double m_spp = 0.0;
    std::vector<int32_t> m_k;   // per column: sample index k (or -1 when far beyond any row)
    std::vector<double> m_u;    // per column: fraction towards k + 1
    int m_groupStep = 0;
    std::vector<Group> m_groups;
    int m_quadStep = 0;
    std::vector<Quad> m_quads;
    // Downscan row quads (rowK of prepareDownscanRows), with each row's fraction.
    int m_rowQuadStep = 0;
    const int* m_rowQuadK = nullptr;  // the rowK they were prepared for
    std::vector<Quad> m_rowQuads;
    std::vector<double> m_rowU;
    // Per row quad g: where its run ends (the first quad after g of the other kind,
    // usable or not), and the largest sample any usable quad up to g reads (rising
    // with g, so a column finds the quads its rows' samples cover by one search).
    std::vector<int> m_rowQuadRunEnd;
    std::vector<int> m_rowQuadTop;
    // Depth rows about 1.5 or more to a sample (the whole parts of every usable
    // quad's four rows within three consecutive samples; at most 5 bytes a sample):
    // a column's values between its two rows are then interpolated once per sample,
    // and each quad takes its four pairs from them by the permutes below (32-bit
    // lane indices; per row the double at rowK minus the quad's first rowK, and the
    // one after it).
    struct RowPermute {
        alignas(32) int32_t index0[8];
        alignas(32) int32_t index1[8];
    };
    bool m_rowPermute = false;
    std::vector<RowPermute> m_rowPermutes;
};
