/*
 * Turns a ping number into a block of echo bytes, with nothing stored between calls. renderPing
 * converts the ping to an along-track position, takes the sonar's height from altitudeAt, has
 * collectTargets cut the rocks and the wreck at that position, then walks the rows outwards in
 * slant range, combining texture, targets, shadows, gain and speckle. What looks random comes from
 * integer hashes of cell coordinates or of ping and row, so neighbouring pings meet the same rocks
 * and pings can be rendered in any order.
 */
#include "SimSeabed.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRockCell = 12.0;        // one possible rock per 12 m x 12 m cell
constexpr double kWreckRepeat = 300.0;    // a wreck every 300 m of track
constexpr double kWreckFirst = 45.0;
constexpr double kWreckLength = 26.0;
constexpr double kWreckBeam = 6.0;
constexpr double kWreckHeight = 3.5;
constexpr double kMaxShadow = 45.0;

// Each step is reversible on 32 bits (xor-shift, odd multiplier), so two different inputs never
// give the same output; 0 stays 0.
uint32_t mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Nesting makes the argument order count, so (1, 2) and (2, 1) are unrelated cells. The casts to
// unsigned let negative port-side cells wrap without signed overflow.
uint32_t hash3(int32_t a, int32_t b, uint32_t c)
{
    return mix(static_cast<uint32_t>(a) * 0x9E3779B1u ^ mix(static_cast<uint32_t>(b) * 0x85EBCA77u ^ mix(c)));
}

// Uses the low 24 bits, giving [0, 1): 0 can occur, 1 cannot.
double unit(uint32_t h) { return (h & 0xFFFFFF) / double(0x1000000); }

// The slope is zero at 0 and 1, which hides the lattice lines in the noise; 0.25 maps to 0.156.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Smooth value noise in [0, 1] on a unit lattice.
double valueNoise(double x, double y, uint32_t seed)
{
    // floor, not a plain cast, keeps the fraction in [0, 1) for negative x: -0.3 lies in cell -1
    // at 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = unit(hash3(ix, iy, seed)), b = unit(hash3(ix + 1, iy, seed));
    const double c = unit(hash3(ix, iy + 1, seed)), d = unit(hash3(ix + 1, iy + 1, seed));
    return (a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty;
}

// Backscatter strength of the bottom at ground position (x signed: port < 0).
double backscatter(double x, double y)
{
    // The weights add up to 1, so patch stays in [0, 1] and the mud and gravel thresholds below
    // keep their meaning.
    const double patch = valueNoise(x / 28.0 + 100.0, y / 28.0, 11u) * 0.7 + valueNoise(x / 9.0, y / 9.0, 12u) * 0.3;
    // Sand ripples: about a metre apart, crests slowly bending.
    const double bend = 2.2 * valueNoise(x / 15.0, y / 15.0, 13u);
    const double dir = 0.35 + 0.25 * std::sin(y / 70.0);
    const double phase = (x * std::cos(dir) + y * std::sin(dir)) / 1.1 * 2.0 * kPi + bend * 2.0 * kPi;
    const double ripple = 0.5 + 0.5 * std::sin(phase);
    const double sandWave = 0.5 + 0.5 * std::sin((x * 0.8 + y * 0.6) / 9.0 * 2.0 * kPi);
    if (patch < 0.38)                               // soft mud: dark, smooth
        return 0.16 + 0.05 * sandWave;
    if (patch > 0.72)                               // gravel: bright, grainy
        return 0.62 + 0.18 * valueNoise(x * 2.5, y * 2.5, 14u);
    const double sand = 0.36 + 0.08 * sandWave;
    // Ripples fade in from the mud limit: patch 0.48 gives a depth of 0.165, and from about 0.71
    // it stays at 0.55, where brightness swings between 0.45 and 1.55 times sand.
    const double rippleDepth = std::clamp((patch - 0.38) * 3.0, 0.0, 1.0) * 0.55;
    return sand * (1.0 - rippleDepth + 2.0 * rippleDepth * ripple * ripple);
}

// Multiplicative speckle with a mean near 1 (Rayleigh-like).
double speckle(uint32_t ping, uint32_t row, uint32_t channel)
{
    const double u = (mix(ping * 0x27D4EB2Fu ^ mix(row * 0x165667B1u + channel)) & 0xFFFFFF) / double(0x1000000) + 1e-7;
    // A unit Rayleigh value averages about 1.253; the factor 0.8 brings that to about 1.0.
    return std::sqrt(-2.0 * std::log(u)) * 0.8;
}

// Interval of x where the line at y crosses a convex polygon (4 corners).
bool sliceX(const double px[4], const double py[4], double y, double& x0, double& x1)
{
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const double ya = py[i], yb = py[j];
        // Level edges would divide by zero below; their end points are still found through the
        // adjoining edges.
        if ((y < std::min(ya, yb)) || (y > std::max(ya, yb)) || ya == yb)
            continue;
        const double x = px[i] + (px[j] - px[i]) * (y - ya) / (yb - ya);
        if (!any) {
            x0 = x1 = x;
            any = true;
        } else {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
    }
    // Touching a single corner counts as a miss, so a reported slice has a width renderPing can
    // divide by.
    return any && x1 > x0;
}

} // namespace

// The sines keep the height between 3.7 and 10.3 m before clamping. A 20 m range caps it at 6 m;
// the inner max keeps the clamp bounds in order when 0.3 * range falls below 1.
double SimSeabed::altitudeAt(double y, double range)
{
    const double h = 7.0 + 2.2 * std::sin(y / 53.0) + 0.8 * std::sin(y / 17.3 + 1.0) + 0.3 * std::sin(y / 4.1);
    return std::clamp(h, 1.0, std::max(1.0, 0.3 * range));
}

void SimSeabed::collectTargets(double y, double maxGround, std::vector<Target> targets[2]) const
{
    targets[0].clear();
    targets[1].clear();
    // A rock's centre lies inside its own cell and its radius stays below 1.7 m, so one extra 12 m
    // row on either side is enough.
    const auto iy0 = static_cast<int32_t>(std::floor(y / kRockCell)) - 1;
    const int32_t cells = static_cast<int32_t>(std::ceil(maxGround / kRockCell)) + 1;
    for (int32_t iy = iy0; iy <= iy0 + 2; ++iy) {
        for (int32_t ix = -cells; ix <= cells; ++ix) {
            const uint32_t h = hash3(ix, iy, 77u);
            if (unit(h) > 0.30)
                continue;
            // Offsets 1 to 4 draw separate values from the one cell hash, so position and size are
            // the same in every ping that crosses the rock.
            const double cx = (ix + unit(mix(h + 1))) * kRockCell;
            const double cy = (iy + unit(mix(h + 2))) * kRockCell;
            const double radius = 0.4 + 1.3 * unit(mix(h + 3));
            const double dy = y - cy;
            // Besides rocks this line misses, those reaching within 1 m of the track are dropped,
            // so nearEdge stays positive and no rock spans both sides.
            if (std::fabs(dy) >= radius || std::fabs(cx) < radius + 1.0)
                continue;
            // Half the chord of a circle: radius 1 and dy 0.6 give 0.8. The height shrinks by the
            // same ratio, so rocks taper along the track.
            const double w = std::sqrt(radius * radius - dy * dy);
            const double height = (0.4 + 0.9 * unit(mix(h + 4))) * radius * (w / radius);
            const double g = std::fabs(cx);
            targets[cx < 0 ? 0 : 1].push_back({g - w, g + w, height, false});
        }
    }
    // The wreck lies on the starboard side, turned a little off the track.
    const double k = std::floor((y - kWreckFirst) / kWreckRepeat);
    // Start of the latest wreck: y = 400 gives k = 1 and y0 = 345.
    const double y0 = kWreckFirst + k * kWreckRepeat;
    if (y >= y0 - 5.0 && y <= y0 + kWreckLength + 5.0) {
        const double a = 0.32;                         // radians off the track
        const double cx = 21.0, cy = y0;
        // (dx, dyv) points along the hull and (nx, ny) across it, both unit length, turning hull
        // coordinates into ground positions.
        const double dx = std::sin(a), dyv = std::cos(a), nx = std::cos(a), ny = -std::sin(a);
        double px[4], py[4];
        const double us[4] = {0, kWreckLength, kWreckLength, 0};
        const double vs[4] = {-kWreckBeam / 2, -kWreckBeam / 2, kWreckBeam / 2, kWreckBeam / 2};
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + us[i] * dx + vs[i] * nx;
            py[i] = cy + us[i] * dyv + vs[i] * ny;
        }
        double x0 = 0.0, x1 = 0.0;
        if (sliceX(px, py, y, x0, x1)) {
            // Superstructure amidships stands higher than the hull.
            const double along = (y - cy) / kWreckLength;
            // The ends start at 0.3 of full height (1.05 m) and reach 3.5 m about 9% of the way
            // in; amidships it is 5.25 m.
            const double height = kWreckHeight * ((along > 0.35 && along < 0.6) ? 1.5 : 1.0)
                                * std::min(1.0, std::min(along, 1.0 - along) * 8.0 + 0.3);
            targets[1].push_back({x0, x1, height, true});
        }
    }
}

// The caller provides rows * kChannels bytes at out, and each of them is overwritten; with zero
// rows out is left untouched.
void SimSeabed::renderPing(uint32_t ping, const SonarSettings& s, uint32_t rows, uint8_t* out) const
{
    if (rows == 0)
        return;
    const double range = std::isfinite(s.range) && s.range > 0 ? s.range : 50.0;
    const double y = ping * kPingSpacing;
    const double alt = altitudeAt(y, range);
    const double reso = range / rows;
    // Below a 1 m range the altitude exceeds the range, and max avoids the root of a negative
    // number.
    const double maxGround = std::sqrt(std::max(0.0, range * range - alt * alt));

    // 255 is a setting of its own with a fixed 0.85; other values are capped at 100, so 50 gives
    // 0.625.
    const double power = s.power == 255 ? 0.85 : 0.25 + 0.75 * std::min<int>(s.power, 100) / 100.0;
    // Brightness 8 is neutral and four steps double or halve: 0 gives 0.25, 16 gives 4.
    const double bright = std::pow(2.0, (std::min<int>(s.brightness, 16) - 8) / 4.0);
    const double gain = power * bright;
    // Non-finite settings fall back to A = 1, B = 0, C = 0, which together make the TVG factor
    // exactly 1.
    const double tvgA = std::isfinite(s.tvgA) ? std::clamp<double>(s.tvgA, -5, 5) : 1.0;
    const double tvgB = std::isfinite(s.tvgB) ? std::clamp<double>(s.tvgB, -2, 2) : 0.0;
    const double tvgC = std::isfinite(s.tvgC) ? std::clamp<double>(s.tvgC, -40, 40) : 0.0;
    const bool enhance = s.dynImprove != 0;

    std::vector<Target> targets[2];
    collectTargets(y, maxGround, targets);

    // The exponential saturates gradually instead of clipping: v = 1 gives 203. With enhance, weak
    // echoes are lifted first, 0.1 becoming 0.25.
    auto toByte = [enhance](double v) {
        if (enhance)
            v = std::pow(std::max(v, 0.0), 0.6);
        return static_cast<uint8_t>(std::clamp(255.0 * (1.0 - std::exp(-1.6 * v)), 0.0, 255.0));
    };

    for (uint32_t row = 0; row < rows; ++row) {
        const double r = (row + 0.5) * reso;
        uint8_t* o = out + static_cast<size_t>(row) * kChannels;
        // User TVG on top of the device's own spreading compensation: A bends the
        // curve with range, B adds dB per metre, C a constant dB offset.
        const double rr = std::max(r, alt);
        const double tvg = std::pow(rr / alt, 0.8 * (tvgA - 1.0)) * std::pow(10.0, (tvgB * r + tvgC) / 20.0);

        for (int side = 0; side < 2; ++side) {
            double v;
            if (r < alt) {
                // Water column: nearly empty, a few fish or particles.
                const uint32_t h = hash3(static_cast<int32_t>(ping / 3), static_cast<int32_t>(r * 4), 90u + side);
                v = 0.025 + (unit(h) < 0.002 ? 0.35 : 0.0);
            } else {
                // Slant to ground range by Pythagoras: altitude 6 and r = 10 give g = 8.
                const double g = std::sqrt(r * r - alt * alt);
                const double x = side == 0 ? -g : g;
                v = backscatter(x, y) * (0.55 + 0.45 * std::sqrt(alt / r));
                // First bottom return: the seabed straight below answers loudest.
                if (r < alt + 0.8)
                    v += 1.6 * std::exp(-(r - alt) / 0.25);
                // List order matters: a hit replaces v, even one already shadowed, while a shadow
                // multiplies what is there. The wreck comes last in its list.
                for (const Target& t : targets[side]) {
                    if (g >= t.nearEdge && g < t.farEdge) {
                        const double across = (g - t.nearEdge) / (t.farEdge - t.nearEdge);
                        if (t.wreck) {
                            const bool rib = std::fmod(g * 1.7 + y * 0.5, 1.6) < 0.45;
                            v = across < 0.12 ? 2.2 : (rib ? 1.3 : 0.75);
                        } else {
                            v = across < 0.5 ? 1.5 + 0.8 * (0.5 - across) : 0.8;
                        }
                    } else if (g >= t.farEdge) {
                        // Similar triangles: altitude 8, height 2 and far edge 15 give a 5 m
                        // shadow. The 0.4 floor keeps the divisor positive for targets as high as
                        // the sonar.
                        const double shadow = std::min(kMaxShadow, t.height * t.farEdge / std::max(alt - t.height, 0.4));
                        if (g < t.farEdge + shadow)
                            v *= 0.06;
                    }
                }
            }
            v *= gain * tvg * speckle(ping, row, static_cast<uint32_t>(side));
            o[side] = toByte(v);
        }

        // Downscan: water, a strong bottom echo and faint sediment layers below it.
        double d;
        if (r < alt) {
            d = 0.02 + (unit(hash3(static_cast<int32_t>(ping / 2), static_cast<int32_t>(r * 6), 95u)) < 0.003 ? 0.4 : 0.0);
        } else {
            const double below = r - alt;
            d = 2.4 * std::exp(-below / 0.35) + 0.25 * std::exp(-below / 4.0);
            // Layer depths below the bottom follow the altitude: at 8 m they are 2.24 and 4.7 m.
            const double layer1 = alt * 0.18 + 0.8, layer2 = alt * 0.35 + 1.9;
            d += 0.35 * std::exp(-std::pow((below - layer1) / 0.12, 2.0));
            d += 0.22 * std::exp(-std::pow((below - layer2) / 0.15, 2.0));
        }
        // The user TVG is left out here, so A, B and C change only the two side channels.
        d *= gain * speckle(ping, row, 2u);
        o[2] = toByte(d);
    }
}

} // namespace sim
