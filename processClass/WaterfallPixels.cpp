#include "processClass/WaterfallPixels.h"

#include "processClass/SimdLevel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#if !defined(__clang__)
// GCC 12's AVX-512 headers start some conversions from deliberately undefined
// registers, which its own flow analysis then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define OQ_WIDE_KERNEL 1
#endif

namespace {
#ifdef OQ_WIDE_KERNEL
// The kernels in force (OQ_SIMD may cap them below what the CPU has).
const bool kHasAvx2 = SimdLevel::active() >= SimdLevel::Avx2;
const bool kHasVbmi = SimdLevel::active() >= SimdLevel::Avx512;
#endif
} // namespace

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

void WaterfallPixels::prepareSidescanTable(double gain, double gamma)
{
    // Compared bit for bit, so that a NaN or a changed sign always rebuilds.
    if (m_sidePrepared && std::memcmp(&gain, &m_sideGain, sizeof gain) == 0
        && std::memcmp(&gamma, &m_sideGamma, sizeof gamma) == 0)
        return;
    m_sidePrepared = true;
    m_sideGain = gain;
    m_sideGamma = gamma;
    for (int s = 0; s < 256; ++s) {
        m_sideTable[s] = static_cast<uint8_t>(intensityIndex(s, gain, gamma));
        m_sideTable32[s] = m_sideTable[s];
    }
}

void WaterfallPixels::prepareDownscanTable(double gain, double gamma)
{
    if (m_downPrepared && std::memcmp(&gain, &m_downGain, sizeof gain) == 0
        && std::memcmp(&gamma, &m_downGamma, sizeof gamma) == 0)
        return;
    m_downPrepared = true;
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
    // Fine intervals: the curve at both ends (exact, it rises with s), and inside the
    // index at the interval's middle by the thresholds, kept between the two ends.
    m_downFine.resize(kFineCells);
    int atStart = intensityIndex(0.0, gain, gamma);
    int m = 0;  // thresholds at or below the current middle
    int steepFirst = kFineCells;
    int steepEnd = 0;
    for (int j = 0; j < kFineCells; ++j) {
        const int atEnd = intensityIndex(static_cast<double>(j + 1) / kFinePerUnit, gain, gamma);
        const double middle = (j + 0.5) / kFinePerUnit;
        while (m < 255 && m_downThreshold[m + 1] <= middle)
            ++m;
        m_downFine[static_cast<size_t>(j)] = static_cast<uint8_t>(std::min(std::max(m, atStart), atEnd));
        if (atEnd - atStart > 1) {
            steepFirst = std::min(steepFirst, j);
            steepEnd = j + 1;
        }
        atStart = atEnd;
    }
    m_steepFirst = steepFirst < steepEnd ? steepFirst : 0;
    m_steepCount = steepFirst < steepEnd ? steepEnd - steepFirst : 0;
}

void WaterfallPixels::prepareColumns(int width, long long trackColumn, double samplesPerPixel, int step)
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
    m_groupStep = 0;
    m_groups.clear();
    m_quadStep = 0;
    m_quads.clear();
#ifdef OQ_WIDE_KERNEL
    if (kHasVbmi && step >= 1 && step <= 32)
        prepareGroups(step);
    else if (kHasAvx2 && step >= 1 && step <= 7) {
        m_quadStep = step;
        prepareQuads(m_k.data(), m_width, step, m_quads);
    }
#else
    (void)step;
#endif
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

#ifdef OQ_WIDE_KERNEL
// Same arithmetic as interpolate(), four doubles per instruction and without FMA
// (the target enables AVX2 only), so every pixel comes out bit for bit the same.
// The 32-bit gathers read up to three bytes past a sample; the store keeps slack
// after its end for that, and only the low byte is used.
__attribute__((target("avx2"))) int WaterfallPixels::drawSpanWide(uint8_t* out, int x0, int x1,
                                                                  const SampleChannel& p,
                                                                  const SampleChannel& q,
                                                                  double w) const
{
    if (p.count <= 0 || q.count <= 0)
        return x0;
    const __m256i stepP = _mm256_set1_epi32(static_cast<int>(p.step));
    const __m256i stepQ = _mm256_set1_epi32(static_cast<int>(q.step));
    const __m256i lastP = _mm256_set1_epi32(p.count - 1);
    const __m256i lastQ = _mm256_set1_epi32(q.count - 1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256d weight = _mm256_set1_pd(w);
    const int* baseP = reinterpret_cast<const int*>(p.base);
    const int* baseQ = reinterpret_cast<const int*>(q.base);
    const bool narrow = p.step <= 3 && q.step <= 3;
    const __m128i shiftP = _mm_cvtsi32_si128(static_cast<int>(8 * p.step));
    const __m128i shiftQ = _mm_cvtsi32_si128(static_cast<int>(8 * q.step));
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_k.data() + x));
        const __m256i k1 = _mm256_add_epi32(k, one);
        __m256i p0, p1, q0, q1;
        if (narrow) {
            // With at most 3 bytes per sample, sample k + 1 sits in the same dword
            // as sample k: one gather per row gives both.
            const __m256i gp = _mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(k, stepP), 1);
            const __m256i gq = _mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(k, stepQ), 1);
            p0 = _mm256_and_si256(gp, low);
            q0 = _mm256_and_si256(gq, low);
            p1 = _mm256_blendv_epi8(_mm256_and_si256(_mm256_srl_epi32(gp, shiftP), low), p0,
                                    _mm256_cmpgt_epi32(k1, lastP));
            q1 = _mm256_blendv_epi8(_mm256_and_si256(_mm256_srl_epi32(gq, shiftQ), low), q0,
                                    _mm256_cmpgt_epi32(k1, lastQ));
        } else {
            const __m256i k1p = _mm256_min_epi32(k1, lastP);
            const __m256i k1q = _mm256_min_epi32(k1, lastQ);
            p0 = _mm256_and_si256(_mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(k, stepP), 1), low);
            p1 = _mm256_and_si256(_mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(k1p, stepP), 1), low);
            q0 = _mm256_and_si256(_mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(k, stepQ), 1), low);
            q1 = _mm256_and_si256(_mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(k1q, stepQ), 1), low);
        }

        __m128i idx[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i p0h = half ? _mm256_extracti128_si256(p0, 1) : _mm256_castsi256_si128(p0);
            const __m128i p1h = half ? _mm256_extracti128_si256(p1, 1) : _mm256_castsi256_si128(p1);
            const __m128i q0h = half ? _mm256_extracti128_si256(q0, 1) : _mm256_castsi256_si128(q0);
            const __m128i q1h = half ? _mm256_extracti128_si256(q1, 1) : _mm256_castsi256_si128(q1);
            const __m256d dp0 = _mm256_cvtepi32_pd(p0h);
            const __m256d dp1 = _mm256_cvtepi32_pd(p1h);
            const __m256d a0 = _mm256_add_pd(dp0, _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(q0h), dp0), weight));
            const __m256d a1 = _mm256_add_pd(dp1, _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(q1h), dp1), weight));
            const __m256d u = _mm256_loadu_pd(m_u.data() + x + 4 * half);
            const __m256d v = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_sub_pd(a1, a0), u));
            idx[half] = _mm256_cvttpd_epi32(v);
        }
        const __m256i index = _mm256_and_si256(_mm256_set_m128i(idx[1], idx[0]), low);
        const __m256i pal = _mm256_i32gather_epi32(m_sideTable32, index, 4);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(pal), _mm256_extracti128_si256(pal, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
    }
    return x;
}

#endif

// Column quads: 4 aligned columns, two per 128-bit lane. The samples k .. k + 1 of
// a lane's two columns lie in one 16-byte window of the row, so a byte shuffle
// fetches them; the byte indices are the same for every image row and are worked
// out once per rendering. Each index sits in the low byte of a 64-bit lane whose
// other bytes the shuffle zeroes: OR-ed with the upper bytes of 2^52, the lane is
// the double 2^52 + sample.
void WaterfallPixels::prepareQuads(const int* k0, int n, int step, std::vector<Quad>& quads)
{
    const int count = n / 4;
    quads.assign(static_cast<size_t>(count), Quad{});
    for (int g = 0; g < count; ++g) {
        Quad& quad = quads[static_cast<size_t>(g)];
        const int* k = k0 + 4 * g;
        bool usable = true;
        int top = 0;
        for (int lane = 0; lane < 2 && usable; ++lane) {
            const int a = k[2 * lane];
            const int b = k[2 * lane + 1];
            const int low = std::min(a, b);
            const int high = std::max(a, b);
            // Sample high + 1 must fit the window too: its last byte is index 15 at most.
            if (low < 0 || static_cast<long long>(high + 1 - low) * step > 15
                || static_cast<long long>(low) * step > INT_MAX - 16) {
                usable = false;
                break;
            }
            top = std::max(top, high + 1);
            quad.offset[lane] = low * step;
            for (int i = 0; i < 2; ++i) {
                uint8_t* lane64 = quad.index + 16 * lane + 8 * i;
                lane64[0] = static_cast<uint8_t>((k[2 * lane + i] - low) * step);
                std::memset(lane64 + 1, 0x80, 7);
            }
        }
        quad.usable = usable;
        quad.kTop = top;
    }
}

void WaterfallPixels::prepareDownscanRows(const double* rowPos, const int* rowK, int height, int step)
{
    m_rowQuadStep = 0;
    m_rowQuadK = rowK;
    m_rowQuads.clear();
#ifdef OQ_WIDE_KERNEL
    if (!kHasAvx2 || step < 1 || step > 7 || height < 4)
        return;
    m_rowQuadStep = step;
    m_rowU.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        m_rowU[static_cast<size_t>(y)] = rowPos[y] - rowK[y];
    prepareQuads(rowK, height, step, m_rowQuads);
    const int count = static_cast<int>(m_rowQuads.size());
    m_rowQuadRunEnd.resize(static_cast<size_t>(count));
    m_rowQuadTop.resize(static_cast<size_t>(count));
    int top = 0;
    for (int g = 0; g < count; ++g) {
        if (m_rowQuads[static_cast<size_t>(g)].usable)
            top = std::max(top, m_rowQuads[static_cast<size_t>(g)].kTop);
        m_rowQuadTop[static_cast<size_t>(g)] = top;
    }
    m_rowPermute = step <= 5;
    m_rowPermutes.resize(static_cast<size_t>(count));
    for (int g = 0; g < count && m_rowPermute; ++g) {
        if (!m_rowQuads[static_cast<size_t>(g)].usable)
            continue;
        const int* k = rowK + 4 * g;
        RowPermute& perm = m_rowPermutes[static_cast<size_t>(g)];
        for (int r = 0; r < 4; ++r) {
            const int d = k[r] - k[0];
            if (d < 0 || d > 2) {
                m_rowPermute = false;
                break;
            }
            perm.index0[2 * r] = 2 * d;
            perm.index0[2 * r + 1] = 2 * d + 1;
            perm.index1[2 * r] = 2 * d + 2;
            perm.index1[2 * r + 1] = 2 * d + 3;
        }
    }
    for (int g = count - 1; g >= 0; --g) {
        const bool usable = m_rowQuads[static_cast<size_t>(g)].usable;
        m_rowQuadRunEnd[static_cast<size_t>(g)] =
            g + 1 < count && m_rowQuads[static_cast<size_t>(g + 1)].usable == usable
                ? m_rowQuadRunEnd[static_cast<size_t>(g + 1)]
                : g + 1;
    }
#else
    (void)rowPos;
    (void)rowK;
    (void)height;
    (void)step;
#endif
}

#ifdef OQ_WIDE_KERNEL
namespace {
// The samples of a quad in two rows P and Q as doubles, fetched once for all image
// rows between P and Q: p0, p1 the samples k, k + 1 of P, d0, d1 the differences
// Q - P there. Differences of whole numbers below 2^52 are exact.
struct QuadSamples {
    __m256d p0, p1, d0, d1;
};

__attribute__((target("avx2"))) inline QuadSamples quadSamples(const uint8_t* p, const uint8_t* q,
                                                               const int* offset, __m256i index0, __m256i step)
{
    const __m256i magicBits = _mm256_set1_epi64x(0x4330000000000000LL);
    const __m256d magic = _mm256_castsi256_pd(magicBits);
    const __m256i index1 = _mm256_add_epi8(index0, step);
    const __m256i wp = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[0]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset[1])), 1);
    const __m256i wq = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + offset[0]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + offset[1])), 1);
    const __m256d p0 = _mm256_castsi256_pd(_mm256_or_si256(_mm256_shuffle_epi8(wp, index0), magicBits));
    const __m256d p1 = _mm256_castsi256_pd(_mm256_or_si256(_mm256_shuffle_epi8(wp, index1), magicBits));
    const __m256d q0 = _mm256_castsi256_pd(_mm256_or_si256(_mm256_shuffle_epi8(wq, index0), magicBits));
    const __m256d q1 = _mm256_castsi256_pd(_mm256_or_si256(_mm256_shuffle_epi8(wq, index1), magicBits));
    return QuadSamples{_mm256_sub_pd(p0, magic), _mm256_sub_pd(p1, magic), _mm256_sub_pd(q0, p0),
                       _mm256_sub_pd(q1, p1)};
}

// The 4 values at weight w in the order of interpolate(), so the plain formula's to the bit.
__attribute__((target("avx2"))) inline __m256d quadValues(const QuadSamples& s, __m256d weight, __m256d u)
{
    const __m256d a0 = _mm256_add_pd(s.p0, _mm256_mul_pd(s.d0, weight));
    const __m256d a1 = _mm256_add_pd(s.p1, _mm256_mul_pd(s.d1, weight));
    return _mm256_add_pd(a0, _mm256_mul_pd(_mm256_sub_pd(a1, a0), u));
}

} // namespace

__attribute__((target("avx2"))) int WaterfallPixels::drawSpanQuads(uint8_t* const* out, int x0, int x1,
                                                                   const SampleChannel& p, const SampleChannel& q,
                                                                   const double* w, int n) const
{
    const int first = (x0 + 3) / 4;
    const int end = std::min(x1 / 4, static_cast<int>(m_quads.size()));
    if (first >= end || p.count <= 0 || q.count <= 0)
        return x0;
    for (int r = 0; r < n; ++r)
        drawSpanFallback(out[r], x0, 4 * first, p, q, w[r]);
    const int lastSample = std::min(p.count, q.count) - 1;
    __m256d weight[kMaxSharedRows];
    uint8_t* rowOut[kMaxSharedRows];
    for (int r = 0; r < n; ++r) {
        weight[r] = _mm256_set1_pd(w[r]);
        rowOut[r] = out[r];
    }
    const __m256i step = _mm256_set1_epi64x(m_quadStep);
    const __m128i low = _mm_set1_epi32(0xFF);
    const double* const u = m_u.data();
    const uint8_t* const table = m_sideTable;
    const Quad* const quads = m_quads.data();
    const uint8_t* const baseP = p.base;
    const uint8_t* const baseQ = q.base;
    alignas(16) uint8_t index[16];
    auto fits = [quads, lastSample](int g) { return quads[g].usable && quads[g].kTop <= lastSample; };
    int g = first;
    while (g < end) {
        if (!fits(g)) {
            // Spread too wide, or it reaches a row's last sample: the gather kernel
            // (which clamps per column) takes the whole run.
            int h = g + 1;
            while (h < end && !fits(h))
                ++h;
            for (int r = 0; r < n; ++r)
                drawSpanFallback(rowOut[r], 4 * g, 4 * h, p, q, w[r]);
            g = h;
            continue;
        }
        // The run of usable quads from g, found first: the vector loop has no checks.
        int h = g + 1;
        while (h < end && fits(h))
            ++h;
        for (; g + 2 <= h; g += 2) {
            const Quad& a = quads[g];
            const QuadSamples sa = quadSamples(baseP, baseQ, a.offset,
                                               _mm256_load_si256(reinterpret_cast<const __m256i*>(a.index)), step);
            const __m256d ua = _mm256_loadu_pd(u + 4 * g);
            const Quad& b = quads[g + 1];
            const QuadSamples sb = quadSamples(baseP, baseQ, b.offset,
                                               _mm256_load_si256(reinterpret_cast<const __m256i*>(b.index)), step);
            const __m256d ub = _mm256_loadu_pd(u + 4 * g + 4);
            for (int r = 0; r < n; ++r) {
                const __m128i first4 = _mm256_cvttpd_epi32(quadValues(sa, weight[r], ua));
                const __m128i next4 = _mm256_cvttpd_epi32(quadValues(sb, weight[r], ub));
                // The low byte of each truncated value indexes the palette; scalar
                // look-ups, cheaper here than a vector gather.
                const __m128i words = _mm_packus_epi32(_mm_and_si128(first4, low), _mm_and_si128(next4, low));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(index), _mm_packus_epi16(words, words));
                uint8_t* const o = rowOut[r] + 4 * g;
                o[0] = table[index[0]];
                o[1] = table[index[1]];
                o[2] = table[index[2]];
                o[3] = table[index[3]];
                o[4] = table[index[4]];
                o[5] = table[index[5]];
                o[6] = table[index[6]];
                o[7] = table[index[7]];
            }
        }
        if (g < h) {
            const Quad& a = quads[g];
            const QuadSamples sa = quadSamples(baseP, baseQ, a.offset,
                                               _mm256_load_si256(reinterpret_cast<const __m256i*>(a.index)), step);
            const __m256d ua = _mm256_loadu_pd(u + 4 * g);
            for (int r = 0; r < n; ++r) {
                const __m128i first4 = _mm_and_si128(_mm256_cvttpd_epi32(quadValues(sa, weight[r], ua)), low);
                const __m128i words = _mm_packus_epi32(first4, first4);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(index), _mm_packus_epi16(words, words));
                uint8_t* const o = rowOut[r] + 4 * g;
                o[0] = table[index[0]];
                o[1] = table[index[1]];
                o[2] = table[index[2]];
                o[3] = table[index[3]];
            }
            ++g;
        }
    }
    return 4 * end;
}

// Downscan rows 4 at a time: the values as the column quads of the sidescan (one
// pair of depth rows per 128-bit lane; the quads are the same for every column),
// then the curve by one look-up per pixel in the fine table (within one step of the
// curve; downscanIndex() where the curve is steeper than one step per interval).
// Rows whose quad cannot be used go to drawDownscanAvx2 and the plain formula.
__attribute__((target("avx2"))) int WaterfallPixels::drawDownscanQuads(uint8_t* column, size_t stride, int y0,
                                                                       int y1, const double* rowPos,
                                                                       const int* rowK, const SampleChannel& p,
                                                                       const SampleChannel& q, double w) const
{
    const int first = (y0 + 3) / 4;
    const int end = std::min(y1 / 4, static_cast<int>(m_rowQuads.size()));
    if (!m_downMonotone || first >= end || p.count <= 0 || q.count <= 0)
        return y0;
    auto plain = [&](int ya, int yb) {
        ya = drawDownscanAvx2(column, stride, ya, yb, rowPos, rowK, p, q, w);
        for (int y = ya; y < yb; ++y) {
            const int k = rowK[y];
            column[static_cast<size_t>(y) * stride] =
                static_cast<uint8_t>(downscanIndex(interpolate(p, q, k, rowPos[y] - k, w)));
        }
    };
    plain(y0, 4 * first);
    const int lastSample = std::min(p.count, q.count) - 1;
    const __m256d weight = _mm256_set1_pd(w);
    const __m256i step = _mm256_set1_epi64x(m_rowQuadStep);
    const __m256d perUnit = _mm256_set1_pd(kFinePerUnit);
    const __m128i lastCell = _mm_set1_epi32(kFineCells - 1);
    const uint8_t* const fine = m_downFine.data();
    const bool anySteep = m_steepCount > 0;
    const int steepLast = m_steepFirst + m_steepCount - 1;
    const double* u = m_rowU.data();
    const Quad* const quads = m_rowQuads.data();
    const uint8_t* const baseP = p.base;
    const uint8_t* const baseQ = q.base;
    // Usable quads from `limit` on read past the column's last sample (their tops rise).
    const int limit = std::max(
        first, std::min(end, static_cast<int>(std::upper_bound(m_rowQuadTop.begin() + first,
                                                               m_rowQuadTop.begin() + end, lastSample)
                                              - m_rowQuadTop.begin())));
    const int* const runEnd = m_rowQuadRunEnd.data();
    // In chunks of rows: first the values of all rows (vector work only), then the
    // curve row by row (short, independent scalar steps), so neither waits on the other.
    constexpr int kChunk = 64;  // quads
    alignas(32) int32_t cell[4 * kChunk];
    // Samples of a chunk in the permute form, with room for the last four-sample
    // step and the last quad's four-double window past them.
    constexpr int kSampleCap = 4 * kChunk;
    alignas(32) double along[kSampleCap + 8];
    const RowPermute* const permutes = m_rowPermutes.data();
    const __m128i sampleBytes = _mm_setr_epi8(0, -1, -1, -1, static_cast<char>(m_rowQuadStep), -1, -1, -1,
                                              static_cast<char>(2 * m_rowQuadStep), -1, -1, -1,
                                              static_cast<char>(3 * m_rowQuadStep), -1, -1, -1);
    int g = first;
    while (g < limit) {
        if (!quads[g].usable) {
            const int h = std::min(runEnd[g], limit);
            plain(4 * g, 4 * h);
            g = h;
            continue;
        }
        int h = std::min({runEnd[g], limit, g + kChunk});
        // The chunk's smallest and largest cell tell whether it may reach a steep one.
        __m128i low = lastCell;
        __m128i high = _mm_setzero_si128();
        if (m_rowPermute) {
            // The values between P and Q of the chunk's samples kb .. ke once, four
            // at a time (bytes to 32-bit lanes by a shuffle, then to doubles), in the
            // order of interpolate(); then each quad permutes its pairs out of them.
            const int kb = rowK[4 * g];
            while (rowK[4 * h - 1] + 2 - kb > kSampleCap)
                --h;
            const int count = rowK[4 * h - 1] + 2 - kb;
            const size_t sampleStep = static_cast<size_t>(m_rowQuadStep);
            for (int t = 0; t < count; t += 4) {
                const size_t at = static_cast<size_t>(kb + t) * sampleStep;
                const __m256d p4 = _mm256_cvtepi32_pd(
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(baseP + at)), sampleBytes));
                const __m256d q4 = _mm256_cvtepi32_pd(
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(baseQ + at)), sampleBytes));
                _mm256_store_pd(along + t, _mm256_add_pd(p4, _mm256_mul_pd(_mm256_sub_pd(q4, p4), weight)));
            }
            for (int i = g; i < h; ++i) {
                const RowPermute& perm = permutes[i];
                const __m256i window =
                    _mm256_castpd_si256(_mm256_loadu_pd(along + (rowK[4 * i] - kb)));
                const __m256d a0 = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(
                    window, _mm256_load_si256(reinterpret_cast<const __m256i*>(perm.index0))));
                const __m256d a1 = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(
                    window, _mm256_load_si256(reinterpret_cast<const __m256i*>(perm.index1))));
                const __m256d v = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_sub_pd(a1, a0), _mm256_loadu_pd(u + 4 * i)));
                const __m128i c = _mm_min_epu32(_mm256_cvttpd_epi32(_mm256_mul_pd(v, perUnit)), lastCell);
                _mm_store_si128(reinterpret_cast<__m128i*>(cell + 4 * (i - g)), c);
                low = _mm_min_epu32(low, c);
                high = _mm_max_epu32(high, c);
            }
        }
        for (int i = m_rowPermute ? h : g; i < h; ++i) {
            const Quad& a = quads[i];
            const __m256d v = quadValues(quadSamples(baseP, baseQ, a.offset,
                                                     _mm256_load_si256(reinterpret_cast<const __m256i*>(a.index)),
                                                     step),
                                         weight, _mm256_loadu_pd(u + 4 * i));
            // Samples are bytes, so v lies in [0, 255]: the fine table applies.
            const __m128i c = _mm_min_epu32(_mm256_cvttpd_epi32(_mm256_mul_pd(v, perUnit)), lastCell);
            _mm_store_si128(reinterpret_cast<__m128i*>(cell + 4 * (i - g)), c);
            low = _mm_min_epu32(low, c);
            high = _mm_max_epu32(high, c);
        }
        uint8_t* out = column + static_cast<size_t>(4 * g) * stride;
        const int rows = 4 * (h - g);
        if (stride == 1) {
            // Eight at a time: one load of the cell, one of the table, one byte store each.
            int i = 0;
            for (; i + 8 <= rows; i += 8) {
                out[i] = fine[cell[i]];
                out[i + 1] = fine[cell[i + 1]];
                out[i + 2] = fine[cell[i + 2]];
                out[i + 3] = fine[cell[i + 3]];
                out[i + 4] = fine[cell[i + 4]];
                out[i + 5] = fine[cell[i + 5]];
                out[i + 6] = fine[cell[i + 6]];
                out[i + 7] = fine[cell[i + 7]];
            }
            for (; i < rows; ++i)
                out[i] = fine[cell[i]];
        } else {
            for (int i = 0; i < rows; ++i)
                out[static_cast<size_t>(i) * stride] = fine[cell[i]];
        }
        // Rows in steep intervals (rare: where the curve is steepest, if anywhere): the
        // value again, the same bits, and downscanIndex().
        if (anySteep) {
            low = _mm_min_epu32(low, _mm_shuffle_epi32(low, 0x4e));
            low = _mm_min_epu32(low, _mm_shuffle_epi32(low, 0xb1));
            high = _mm_max_epu32(high, _mm_shuffle_epi32(high, 0x4e));
            high = _mm_max_epu32(high, _mm_shuffle_epi32(high, 0xb1));
            if (_mm_cvtsi128_si32(low) <= steepLast && _mm_cvtsi128_si32(high) >= m_steepFirst) {
                for (int i = 0; i < rows; ++i) {
                    if (cell[i] >= m_steepFirst && cell[i] <= steepLast) {
                        const int y = 4 * g + i;
                        const int k = rowK[y];
                        out[static_cast<size_t>(i) * stride] =
                            static_cast<uint8_t>(downscanIndex(interpolate(p, q, k, rowPos[y] - k, w)));
                    }
                }
            }
        }
        g = h;
    }
    plain(4 * limit, 4 * end);
    return 4 * end;
}
#else
int WaterfallPixels::drawSpanQuads(uint8_t* const*, int x0, int, const SampleChannel&, const SampleChannel&,
                                   const double*, int) const
{
    return x0;
}

int WaterfallPixels::drawDownscanQuads(uint8_t*, size_t, int y0, int, const double*, const int*,
                                       const SampleChannel&, const SampleChannel&, double) const
{
    return y0;
}
#endif

#ifdef OQ_WIDE_KERNEL
// Column groups: 8 aligned columns whose samples k .. k + 1 all lie in one 128-byte
// window of a row (at `kLow` * step). Their byte indices into the window are the
// same for every image row, so they are worked out once per rendering. Each index
// sits in the low byte of a 64-bit lane whose other bytes hold the upper bytes of
// the double 2^52: the byte permute then yields 2^52 + sample directly as a double.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2"))) void
WaterfallPixels::prepareGroups(int step)
{
    const int groups = m_width / 8;
    m_groupStep = step;
    m_groups.assign(static_cast<size_t>(groups), Group{});
    for (int g = 0; g < groups; ++g) {
        Group& group = m_groups[static_cast<size_t>(g)];
        const int* k = m_k.data() + 8 * g;
        // Positions run monotonically within a group except across the track
        // line, where they restart at 0: take the real extremes.
        int low = k[0];
        int high = k[0];
        for (int i = 1; i < 8; ++i) {
            low = std::min(low, k[i]);
            high = std::max(high, k[i]);
        }
        if (low < 0 || static_cast<long long>(high + 1 - low) * step > 127)
            continue;  // not usable: drawn by the 8-column gather kernel
        group.usable = true;
        group.kLow = low;
        group.kTop = high + 1;
        group.narrow = (high + 1 - low) * step <= 63;
        for (int i = 0; i < 8; ++i) {
            for (int b = 0; b < 8; ++b) {
                const uint8_t magic = b == 6 ? 0x30 : b == 7 ? 0x43 : 0;
                group.index0[8 * i + b] = b == 0 ? static_cast<uint8_t>((k[i] - low) * step) : magic;
                group.index1[8 * i + b] = b == 0 ? static_cast<uint8_t>((k[i] + 1 - low) * step) : magic;
            }
        }
    }
}

namespace {
// The samples of a group in rows P and Q as doubles (as QuadSamples), fetched once
// for all image rows between P and Q. `narrow`: the group's samples lie in the
// first 64 bytes of the window, so one single-register permute per row and sample
// suffices.
struct GroupSamples {
    __m512d p0, p1, d0, d1;
};

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2"))) inline GroupSamples
groupSamples(const uint8_t* windowP, const uint8_t* windowQ, const uint8_t* index0, const uint8_t* index1,
             bool narrow)
{
    constexpr __mmask64 kLowBytes = 0x0101010101010101ULL;
    const __m512d magic = _mm512_set1_pd(4503599627370496.0);  // 2^52
    const __m512i i0 = _mm512_load_si512(index0);
    const __m512i i1 = _mm512_load_si512(index1);
    __m512d p0, p1, q0, q1;
    if (narrow) {
        const __m512i filler = _mm512_castpd_si512(magic);
        const __m512i wp = _mm512_loadu_si512(windowP);
        const __m512i wq = _mm512_loadu_si512(windowQ);
        p0 = _mm512_castsi512_pd(_mm512_mask_permutexvar_epi8(filler, kLowBytes, i0, wp));
        p1 = _mm512_castsi512_pd(_mm512_mask_permutexvar_epi8(filler, kLowBytes, i1, wp));
        q0 = _mm512_castsi512_pd(_mm512_mask_permutexvar_epi8(filler, kLowBytes, i0, wq));
        q1 = _mm512_castsi512_pd(_mm512_mask_permutexvar_epi8(filler, kLowBytes, i1, wq));
    } else {
        const __m512i wp0 = _mm512_loadu_si512(windowP);
        const __m512i wp1 = _mm512_loadu_si512(windowP + 64);
        const __m512i wq0 = _mm512_loadu_si512(windowQ);
        const __m512i wq1 = _mm512_loadu_si512(windowQ + 64);
        p0 = _mm512_castsi512_pd(_mm512_mask2_permutex2var_epi8(wp0, i0, kLowBytes, wp1));
        p1 = _mm512_castsi512_pd(_mm512_mask2_permutex2var_epi8(wp0, i1, kLowBytes, wp1));
        q0 = _mm512_castsi512_pd(_mm512_mask2_permutex2var_epi8(wq0, i0, kLowBytes, wq1));
        q1 = _mm512_castsi512_pd(_mm512_mask2_permutex2var_epi8(wq0, i1, kLowBytes, wq1));
    }
    // Sums and differences of whole numbers below 2^52 are exact.
    return GroupSamples{_mm512_sub_pd(p0, magic), _mm512_sub_pd(p1, magic), _mm512_sub_pd(q0, p0),
                        _mm512_sub_pd(q1, p1)};
}

// The 8 values at weight w in the order of interpolate(), truncated to integers
// (their low bytes index the palette).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2"))) inline __m256i
groupIndices(const GroupSamples& s, __m512d weight, __m512d u)
{
    const __m512d a0 = _mm512_add_pd(s.p0, _mm512_mul_pd(s.d0, weight));
    const __m512d a1 = _mm512_add_pd(s.p1, _mm512_mul_pd(s.d1, weight));
    return _mm512_cvttpd_epi32(_mm512_add_pd(a0, _mm512_mul_pd(_mm512_sub_pd(a1, a0), u)));
}

// Palette entries of 64 indices (bytes) from a 256-byte table held in four registers.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2"))) inline __m512i
paletteLookup(__m512i index, const __m512i table[4])
{
    const __m512i low = _mm512_permutex2var_epi8(table[0], index, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], index, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}
} // namespace

__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx2"))) int
WaterfallPixels::drawSpanGroups(uint8_t* const* out, int x0, int x1, const SampleChannel& p,
                                const SampleChannel& q, const double* w, int n) const
{
    const int first = (x0 + 7) / 8;
    const int end = std::min(x1 / 8, static_cast<int>(m_groups.size()));
    if (first >= end || p.count <= 0 || q.count <= 0)
        return x0;
    for (int r = 0; r < n; ++r)
        drawSpanFallback(out[r], x0, 8 * first, p, q, w[r]);
    const int lastSample = std::min(p.count, q.count) - 1;
    __m512d weight[kMaxSharedRows];
    uint8_t* rowOut[kMaxSharedRows];
    for (int r = 0; r < n; ++r) {
        weight[r] = _mm512_set1_pd(w[r]);
        rowOut[r] = out[r];
    }
    const __m512i table[4] = {_mm512_load_si512(m_sideTable), _mm512_load_si512(m_sideTable + 64),
                              _mm512_load_si512(m_sideTable + 128), _mm512_load_si512(m_sideTable + 192)};
    const Group* const groups = m_groups.data();
    auto fits = [groups, lastSample](int g) { return groups[g].usable && groups[g].kTop <= lastSample; };
    const double* const u = m_u.data();
    const uint8_t* const baseP = p.base;
    const uint8_t* const baseQ = q.base;
    const size_t stepP = p.step;
    const size_t stepQ = q.step;
    auto samples = [&](const Group& a) {
        return groupSamples(baseP + static_cast<size_t>(a.kLow) * stepP, baseQ + static_cast<size_t>(a.kLow) * stepQ,
                            a.index0, a.index1, a.narrow);
    };
    int g = first;
    while (g < end) {
        if (!fits(g)) {
            // Spread too wide, or it reaches a row's last sample: clamp per column.
            for (int r = 0; r < n; ++r)
                drawSpanFallback(rowOut[r], 8 * g, 8 * g + 8, p, q, w[r]);
            ++g;
            continue;
        }
        // The run of usable groups from g, found first: the vector loop has no checks.
        int h = g + 1;
        while (h < end && fits(h))
            ++h;
        for (; g + 2 <= h; g += 2) {
            // Two groups: the low byte of each truncated value indexes the table.
            const GroupSamples sa = samples(groups[g]);
            const __m512d ua = _mm512_loadu_pd(u + 8 * g);
            const GroupSamples sb = samples(groups[g + 1]);
            const __m512d ub = _mm512_loadu_pd(u + 8 * g + 8);
            for (int r = 0; r < n; ++r) {
                const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(groupIndices(sa, weight[r], ua)),
                                                        groupIndices(sb, weight[r], ub), 1);
                const __m512i colour = paletteLookup(_mm512_zextsi128_si512(_mm512_cvtepi32_epi8(both)), table);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rowOut[r] + 8 * g), _mm512_castsi512_si128(colour));
            }
        }
        if (g < h) {
            const GroupSamples sa = samples(groups[g]);
            const __m512d ua = _mm512_loadu_pd(u + 8 * g);
            for (int r = 0; r < n; ++r) {
                const __m512i colour = paletteLookup(
                    _mm512_zextsi128_si512(_mm256_cvtepi32_epi8(groupIndices(sa, weight[r], ua))), table);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(rowOut[r] + 8 * g), _mm512_castsi512_si128(colour));
            }
            ++g;
        }
    }
    return 8 * end;
}
#else
int WaterfallPixels::drawSpanWide(uint8_t*, int x0, int, const SampleChannel&, const SampleChannel&,
                                  double) const
{
    return x0;
}

int WaterfallPixels::drawSpanGroups(uint8_t* const*, int x0, int, const SampleChannel&, const SampleChannel&,
                                    const double*, int) const
{
    return x0;
}

void WaterfallPixels::prepareGroups(int)
{
}
#endif

#ifdef OQ_WIDE_KERNEL
// 8 rows of a column per step: samples and table entries are gathered, the
// interpolation is the same double arithmetic as interpolate(). Where a value
// falls into a coarse interval spanning more than one index (steep curves near
// zero), that row is finished by downscanIndex().
__attribute__((target("avx512f,avx512bw,avx512vl,avx2"))) int
WaterfallPixels::drawDownscanWide(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                                  const int* rowK, const SampleChannel& p, const SampleChannel& q,
                                  double w) const
{
    if (!m_downMonotone || p.count <= 0 || q.count <= 0)
        return y0;
    const __m256i stepP = _mm256_set1_epi32(static_cast<int>(p.step));
    const __m256i stepQ = _mm256_set1_epi32(static_cast<int>(q.step));
    const __m256i lastP = _mm256_set1_epi32(p.count - 1);
    const __m256i lastQ = _mm256_set1_epi32(q.count - 1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i lastCoarse = _mm256_set1_epi32(4095);
    const __m512d weight = _mm512_set1_pd(w);
    const __m512d sixteen = _mm512_set1_pd(16.0);
    const int* baseP = reinterpret_cast<const int*>(p.base);
    const int* baseQ = reinterpret_cast<const int*>(q.base);
    const int* coarse = reinterpret_cast<const int*>(m_downCoarse);
    alignas(32) int32_t index[8];
    alignas(64) double value[8];
    int y = y0;
    for (; y + 8 <= y1; y += 8) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowK + y));
        const __m256i k1 = _mm256_add_epi32(k, one);
        const __m256i p0 = _mm256_and_si256(_mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(k, stepP), 1), low);
        const __m256i p1 = _mm256_and_si256(
            _mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(_mm256_min_epi32(k1, lastP), stepP), 1), low);
        const __m256i q0 = _mm256_and_si256(_mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(k, stepQ), 1), low);
        const __m256i q1 = _mm256_and_si256(
            _mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(_mm256_min_epi32(k1, lastQ), stepQ), 1), low);
        const __m512d dp0 = _mm512_cvtepi32_pd(p0);
        const __m512d dp1 = _mm512_cvtepi32_pd(p1);
        const __m512d a0 = _mm512_add_pd(dp0, _mm512_mul_pd(_mm512_sub_pd(_mm512_cvtepi32_pd(q0), dp0), weight));
        const __m512d a1 = _mm512_add_pd(dp1, _mm512_mul_pd(_mm512_sub_pd(_mm512_cvtepi32_pd(q1), dp1), weight));
        const __m512d u = _mm512_sub_pd(_mm512_loadu_pd(rowPos + y), _mm512_cvtepi32_pd(k));
        const __m512d v = _mm512_add_pd(a0, _mm512_mul_pd(_mm512_sub_pd(a1, a0), u));

        // Samples are bytes, so v lies in [0, 255]: the coarse table applies.
        const __m256i j = _mm256_min_epi32(_mm512_cvttpd_epi32(_mm512_mul_pd(v, sixteen)), lastCoarse);
        const __m256i lo = _mm256_and_si256(_mm256_i32gather_epi32(coarse, j, 1), low);
        const __m256i hi = _mm256_and_si256(_mm256_i32gather_epi32(coarse, _mm256_add_epi32(j, one), 1), low);
        const __m256i spread = _mm256_sub_epi32(hi, lo);
        // One step at most: the index is lo, or hi once v reaches hi's threshold.
        const __m512d threshold = _mm512_i32gather_pd(_mm256_add_epi32(lo, one), m_downThreshold, 8);
        const __mmask8 reached = _mm512_cmp_pd_mask(v, threshold, _CMP_GE_OQ);
        const __mmask8 rising = _mm256_cmpgt_epi32_mask(spread, _mm256_setzero_si256());
        const __m256i result = _mm256_mask_add_epi32(lo, reached & rising, lo, one);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), result);
        const __mmask8 steep = _mm256_cmpgt_epi32_mask(spread, one);
        if (steep)
            _mm512_store_pd(value, v);
        for (int i = 0; i < 8; ++i) {
            const int r = (steep >> i) & 1 ? downscanIndex(value[i]) : index[i];
            column[static_cast<size_t>(y + i) * stride] = static_cast<uint8_t>(r);
        }
    }
    return y;
}

// drawDownscanWide with AVX2 only: the same gathers and double arithmetic, the
// values in two halves of four. No FMA, so the values are the plain formula's.
__attribute__((target("avx2"))) int
WaterfallPixels::drawDownscanAvx2(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                                  const int* rowK, const SampleChannel& p, const SampleChannel& q,
                                  double w) const
{
    if (!m_downMonotone || p.count <= 0 || q.count <= 0)
        return y0;
    const __m256i stepP = _mm256_set1_epi32(static_cast<int>(p.step));
    const __m256i stepQ = _mm256_set1_epi32(static_cast<int>(q.step));
    const __m256i lastP = _mm256_set1_epi32(p.count - 1);
    const __m256i lastQ = _mm256_set1_epi32(q.count - 1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i lastCoarse = _mm256_set1_epi32(4095);
    const __m256d weight = _mm256_set1_pd(w);
    const __m256d sixteen = _mm256_set1_pd(16.0);
    const int* baseP = reinterpret_cast<const int*>(p.base);
    const int* baseQ = reinterpret_cast<const int*>(q.base);
    const int* coarse = reinterpret_cast<const int*>(m_downCoarse);
    alignas(32) int32_t index[8];
    alignas(32) double value[8];
    int y = y0;
    for (; y + 8 <= y1; y += 8) {
        const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rowK + y));
        const __m256i k1 = _mm256_add_epi32(k, one);
        const __m256i p0 = _mm256_and_si256(_mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(k, stepP), 1), low);
        const __m256i p1 = _mm256_and_si256(
            _mm256_i32gather_epi32(baseP, _mm256_mullo_epi32(_mm256_min_epi32(k1, lastP), stepP), 1), low);
        const __m256i q0 = _mm256_and_si256(_mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(k, stepQ), 1), low);
        const __m256i q1 = _mm256_and_si256(
            _mm256_i32gather_epi32(baseQ, _mm256_mullo_epi32(_mm256_min_epi32(k1, lastQ), stepQ), 1), low);
        __m128i jHalf[2];
        __m256d vHalf[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i p0h = half ? _mm256_extracti128_si256(p0, 1) : _mm256_castsi256_si128(p0);
            const __m128i p1h = half ? _mm256_extracti128_si256(p1, 1) : _mm256_castsi256_si128(p1);
            const __m128i q0h = half ? _mm256_extracti128_si256(q0, 1) : _mm256_castsi256_si128(q0);
            const __m128i q1h = half ? _mm256_extracti128_si256(q1, 1) : _mm256_castsi256_si128(q1);
            const __m128i kh = half ? _mm256_extracti128_si256(k, 1) : _mm256_castsi256_si128(k);
            const __m256d dp0 = _mm256_cvtepi32_pd(p0h);
            const __m256d dp1 = _mm256_cvtepi32_pd(p1h);
            const __m256d a0 = _mm256_add_pd(dp0, _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(q0h), dp0), weight));
            const __m256d a1 = _mm256_add_pd(dp1, _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(q1h), dp1), weight));
            const __m256d u = _mm256_sub_pd(_mm256_loadu_pd(rowPos + y + 4 * half), _mm256_cvtepi32_pd(kh));
            vHalf[half] = _mm256_add_pd(a0, _mm256_mul_pd(_mm256_sub_pd(a1, a0), u));
            jHalf[half] = _mm256_cvttpd_epi32(_mm256_mul_pd(vHalf[half], sixteen));
        }
        // Samples are bytes, so v lies in [0, 255]: the coarse table applies.
        const __m256i j = _mm256_min_epi32(_mm256_set_m128i(jHalf[1], jHalf[0]), lastCoarse);
        const __m256i lo = _mm256_and_si256(_mm256_i32gather_epi32(coarse, j, 1), low);
        const __m256i hi = _mm256_and_si256(_mm256_i32gather_epi32(coarse, _mm256_add_epi32(j, one), 1), low);
        const __m256i spread = _mm256_sub_epi32(hi, lo);
        const __m256i next = _mm256_add_epi32(lo, one);
        // One step at most: the index is lo, or hi once v reaches hi's threshold.
        const __m256d t0 = _mm256_i32gather_pd(m_downThreshold, _mm256_castsi256_si128(next), 8);
        const __m256d t1 = _mm256_i32gather_pd(m_downThreshold, _mm256_extracti128_si256(next, 1), 8);
        const int reached = _mm256_movemask_pd(_mm256_cmp_pd(vHalf[0], t0, _CMP_GE_OQ))
                            | (_mm256_movemask_pd(_mm256_cmp_pd(vHalf[1], t1, _CMP_GE_OQ)) << 4);
        const int rising = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(spread, _mm256_setzero_si256())));
        const int steep = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(spread, one)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), lo);
        if (steep) {
            _mm256_store_pd(value, vHalf[0]);
            _mm256_store_pd(value + 4, vHalf[1]);
        }
        const int up = reached & rising;
        for (int i = 0; i < 8; ++i) {
            const int r = (steep >> i) & 1 ? downscanIndex(value[i]) : index[i] + ((up >> i) & 1);
            column[static_cast<size_t>(y + i) * stride] = static_cast<uint8_t>(r);
        }
    }
    return y;
}
#else
int WaterfallPixels::drawDownscanWide(uint8_t*, size_t, int y0, int, const double*, const int*,
                                      const SampleChannel&, const SampleChannel&, double) const
{
    return y0;
}

int WaterfallPixels::drawDownscanAvx2(uint8_t*, size_t, int y0, int, const double*, const int*,
                                      const SampleChannel&, const SampleChannel&, double) const
{
    return y0;
}
#endif

void WaterfallPixels::drawDownscanColumn(uint8_t* column, size_t stride, int y0, int y1, const double* rowPos,
                                         const int* rowK, const SampleChannel& p, const SampleChannel& q,
                                         double w) const
{
#ifdef OQ_WIDE_KERNEL
    if (kHasAvx2 && m_rowQuadStep > 0 && rowK == m_rowQuadK && p.step == static_cast<size_t>(m_rowQuadStep)
        && q.step == static_cast<size_t>(m_rowQuadStep))
        y0 = drawDownscanQuads(column, stride, y0, y1, rowPos, rowK, p, q, w);
    else if (kHasVbmi)
        y0 = drawDownscanWide(column, stride, y0, y1, rowPos, rowK, p, q, w);
    else if (kHasAvx2)
        y0 = drawDownscanAvx2(column, stride, y0, y1, rowPos, rowK, p, q, w);
#endif
    for (int y = y0; y < y1; ++y) {
        const int k = rowK[y];
        column[static_cast<size_t>(y) * stride] =
            static_cast<uint8_t>(downscanIndex(interpolate(p, q, k, rowPos[y] - k, w)));
    }
}

void WaterfallPixels::drawSpan(uint8_t* const* out, int x0, int x1, const SampleChannel& p,
                               const SampleChannel& q, const double* w, int n) const
{
#ifdef OQ_WIDE_KERNEL
    if (kHasVbmi && m_groupStep > 0 && p.step == static_cast<size_t>(m_groupStep)
        && q.step == static_cast<size_t>(m_groupStep))
        x0 = drawSpanGroups(out, x0, x1, p, q, w, n);
    else if (kHasAvx2 && m_quadStep > 0 && p.step == static_cast<size_t>(m_quadStep)
             && q.step == static_cast<size_t>(m_quadStep))
        x0 = drawSpanQuads(out, x0, x1, p, q, w, n);
#endif
    for (int r = 0; r < n; ++r)
        drawSpanFallback(out[r], x0, x1, p, q, w[r]);
}

void WaterfallPixels::drawSpanFallback(uint8_t* out, int x0, int x1, const SampleChannel& p,
                                       const SampleChannel& q, double w) const
{
#ifdef OQ_WIDE_KERNEL
    if (kHasAvx2)
        x0 = drawSpanWide(out, x0, x1, p, q, w);
#endif
    for (int x = x0; x < x1; ++x) {
        const double v = interpolate(p, q, m_k[static_cast<size_t>(x)], m_u[static_cast<size_t>(x)], w);
        out[x] = m_sideTable[static_cast<int>(v) & 255];
    }
}

void WaterfallPixels::drawSidescanRows(uint8_t* const* out, const double* w, int n,
                                       const SampleChannel& portP, const SampleChannel& portQ,
                                       const SampleChannel& starP, const SampleChannel& starQ, int usable) const
{
    n = std::max(0, std::min(n, kMaxSharedRows));
    const long long width = m_width;
    const long long c = m_track;
    // Port: distances 0 .. nLeft - 1 lie at columns c - 1 down to c - nLeft.
    if (c > 0) {
        const long long nLeft = validDistances(usable, c);
        const long long x0 = std::max(0LL, c - nLeft);
        const long long x1 = std::min(c, width);
        if (x0 < x1)
            drawSpan(out, static_cast<int>(x0), static_cast<int>(x1), portP, portQ, w, n);
    }
    // Starboard: distances 0 .. nRight - 1 lie at columns c .. c + nRight - 1.
    if (c < width) {
        const long long nRight = validDistances(usable, width - c);
        const long long x0 = std::max(0LL, c);
        const long long x1 = std::min(width, c + nRight);
        if (x0 < x1)
            drawSpan(out, static_cast<int>(x0), static_cast<int>(x1), starP, starQ, w, n);
    }
}
