#include "SimSeabed.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRockCell = 12.0;        // one possible rock per 12 m x 12 m cell of the world
constexpr double kMaxShadow = 45.0;       // a rock's shadow, m at most
constexpr int kHeightSamples = 32;        // points along an object's slice for its shadow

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

// Backscatter strength of the textured bottom at a world position (x east, y north).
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

// Multiplicative speckle with a mean near 1 (Rayleigh-like) on the textured seabed.
double speckle(uint32_t ping, uint32_t row, uint32_t channel)
{
    const double u = (mix(ping * 0x27D4EB2Fu ^ mix(row * 0x165667B1u + channel)) & 0xFFFFFF) / double(0x1000000) + 1e-7;
    // A unit Rayleigh value averages about 1.253; the factor 0.8 brings that to about 1.0.
    return std::sqrt(-2.0 * std::log(u)) * 0.8;
}



// The uniform seabed's small speckle: +-8 %, flat distribution, mean 1.
double fineSpeckle(uint32_t ping, uint32_t row, uint32_t channel)
{
    return 1.0 + 0.16 * (unit(mix(ping * 0x27D4EB2Fu ^ mix(row * 0x165667B1u + channel))) - 0.5);
}

} // namespace

SimSeabed::SimSeabed(const Config& config) : m_config(config)
{
    if (m_config.kind == Kind::Textured && m_config.wreck)
        m_objects.push_back(SimObject::defaultWreck());
    m_objects.insert(m_objects.end(), m_config.objects.begin(), m_config.objects.end());
}

double SimSeabed::altitudeAt(double east, double north, double range)
{
    const double h = 7.0 + 2.2 * std::sin(north / 53.0 + east / 61.0) + 0.8 * std::sin(north / 17.3 + 1.0 - east / 29.0)
                   + 0.3 * std::sin(north / 4.1 + east / 4.7);
    return std::clamp(h, 1.0, std::max(1.0, 0.3 * range));
}

double SimSeabed::uniformLevel(double r, double alt)
{
    // Lambert's law makes the bottom's backscatter fall with the square of the
    // sine of the grazing angle; the device's own gain takes out the spreading and
    // one power of it, leaving a level that falls as sin(grazing) = alt / r over a
    // floor: brightest next to nadir, smoothly darker towards the far range.
    const double sinGrazing = alt / std::max(r, alt);
    return 0.15 + 0.6 * sinGrazing;
}

SimSeabed::Pose SimSeabed::poseAt(double east, double north, double heading, double range) const
{
    const double r = std::isfinite(range) && range > 0 ? range : 50.0;
    Pose p;
    p.east = east;
    p.north = north;
    p.heading = heading;
    if (m_config.altitude > 0.0)
        p.altitude = std::clamp(m_config.altitude, 1.0, std::max(1.0, 0.3 * r));
    else if (m_config.kind == Kind::Uniform)
        p.altitude = std::clamp(kUniformAltitude, 1.0, std::max(1.0, 0.3 * r));
    else
        p.altitude = altitudeAt(east, north, r);
    return p;
}

SimSeabed::Pose SimSeabed::poseOfPing(uint32_t ping, double range) const
{
    return poseAt(0.0, ping * kPingSpacing, 0.0, range);
}

void SimSeabed::collectTargets(const Pose& pose, double maxGround, std::vector<Target> targets[2]) const
{
    targets[0].clear();
    targets[1].clear();
    const double alt = pose.altitude;
    const double h = pose.heading * kPi / 180.0;
    const double fe = std::sin(h), fn = std::cos(h);    // forward
    const double se = std::cos(h), sn = -std::sin(h);   // starboard

    if (m_config.kind == Kind::Textured) {
        // Rocks: at most one in each cell the swath's line passes near.
        const double reachE = std::fabs(se) * maxGround + kRockCell, reachN = std::fabs(sn) * maxGround + kRockCell;
        const auto ix0 = static_cast<int32_t>(std::floor((pose.east - reachE) / kRockCell));
        const auto ix1 = static_cast<int32_t>(std::floor((pose.east + reachE) / kRockCell));
        const auto iy0 = static_cast<int32_t>(std::floor((pose.north - reachN) / kRockCell));
        const auto iy1 = static_cast<int32_t>(std::floor((pose.north + reachN) / kRockCell));
        for (int32_t iy = iy0; iy <= iy1; ++iy) {
            for (int32_t ix = ix0; ix <= ix1; ++ix) {
                const uint32_t hash = hash3(ix, iy, 77u);
                if (unit(hash) > 0.30)
                    continue;
                const double ce = (ix + unit(mix(hash + 1))) * kRockCell - pose.east;
                const double cn = (iy + unit(mix(hash + 2))) * kRockCell - pose.north;
                const double radius = 0.4 + 1.3 * unit(mix(hash + 3));
                const double ahead = ce * fe + cn * fn;      // off the ray, along the track
                const double across = ce * se + cn * sn;     // along the ray, starboard > 0
                if (std::fabs(ahead) >= radius || std::fabs(across) < radius + 1.0)
                    continue;
                const double w = std::sqrt(radius * radius - ahead * ahead);
                const double height = (0.4 + 0.9 * unit(mix(hash + 4))) * radius * (w / radius);
                const double g = std::fabs(across);
                const double shadow = std::min(kMaxShadow, height * (g + w) / std::max(alt - height, 0.4));
                targets[across < 0 ? 0 : 1].push_back({g - w, g + w, g + w + shadow, height, 0});
            }
        }
    }

    for (const SimObject& o : m_objects) {
        for (int side = 0; side < 2; ++side) {
            const double de = side == 0 ? -se : se, dn = side == 0 ? -sn : sn;
            double near = 0.0, far = 0.0;
            if (!o.crossing(pose.east, pose.north, de, dn, &near, &far) || near > maxGround)
                continue;
            // The ray from the sonar grazing the top at ground range g and height z
            // meets the seabed at g * alt / (alt - z); an object as high as the
            // towfish hides everything beyond it.
            // Sampled a hair inside the footprint, so the edges count as on it.
            const double inset = 1e-6 * (far - near);
            double top = 0.0, shadowEnd = far;
            for (int k = 0; k <= kHeightSamples; ++k) {
                const double g = near + inset + (far - near - 2.0 * inset) * k / kHeightSamples;
                const double z = o.heightOnRay(pose.east, pose.north, de, dn, g);
                top = std::max(top, z);
                shadowEnd = std::max(shadowEnd, z < alt ? g * alt / (alt - z) : 1e9);
            }
            const int style = o.kind == SimObject::Kind::Box ? 1 : o.kind == SimObject::Kind::Cylinder ? 2 : 3;
            targets[side].push_back({near, far, shadowEnd, top, style});
        }
    }
}

void SimSeabed::renderPing(const Pose& pose, uint32_t ping, const SonarSettings& s, uint32_t rows, uint8_t* out) const
{
    if (rows == 0)
        return;
    const double range = std::isfinite(s.range) && s.range > 0 ? s.range : 50.0;
    const double alt = std::isfinite(pose.altitude) ? std::clamp(pose.altitude, 0.5, range) : 7.0;
    const double reso = range / rows;
    const double maxGround = std::sqrt(std::max(0.0, range * range - alt * alt));
    const bool uniform = m_config.kind == Kind::Uniform;

    const double power = s.power == 255 ? 0.85 : 0.25 + 0.75 * std::min<int>(s.power, 100) / 100.0;
    const double bright = std::pow(2.0, (std::min<int>(s.brightness, 16) - 8) / 4.0);
    const double gain = power * bright;
    const double tvgA = std::isfinite(s.tvgA) ? std::clamp<double>(s.tvgA, -5, 5) : 1.0;
    const double tvgB = std::isfinite(s.tvgB) ? std::clamp<double>(s.tvgB, -2, 2) : 0.0;
    const double tvgC = std::isfinite(s.tvgC) ? std::clamp<double>(s.tvgC, -40, 40) : 0.0;
    const bool enhance = s.dynImprove != 0;

    const double h = pose.heading * kPi / 180.0;
    const double se = std::cos(h), sn = -std::sin(h);   // starboard, east and north

    std::vector<Target> targets[2];
    collectTargets(pose, maxGround, targets);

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
        const double g = r > alt ? std::sqrt(r * r - alt * alt) : 0.0;
        const double level = uniform && r >= alt ? uniformLevel(r, alt) : 0.0;

        for (int side = 0; side < 2; ++side) {
            double v;
            if (r < alt) {
                // Water column: nearly empty, a few fish or particles.
                const uint32_t hw = hash3(static_cast<int32_t>(ping / 3), static_cast<int32_t>(r * 4), 90u + side);
                v = 0.025 + (unit(hw) < 0.002 ? 0.35 : 0.0);
            } else {
                const double sign = side == 0 ? -1.0 : 1.0;
                const double x = pose.east + sign * g * se, y = pose.north + sign * g * sn;
                v = uniform ? level : backscatter(x, y) * (0.55 + 0.45 * std::sqrt(alt / r));
                // First bottom return: the seabed straight below answers loudest.
                if (r < alt + 0.8)
                    v += 1.6 * std::exp(-(r - alt) / 0.25);
                // The highest ray that grazes an object nearer the sonar passes this
                // far above the seabed here (it meets the seabed at the shadow's end):
                // whatever is lower lies in its shadow, whatever order the objects came in.
                double ray = 0.0;
                for (const Target& t : targets[side]) {
                    if (g >= t.farEdge && g < t.shadowEnd)
                        ray = std::max(ray, alt * (1.0 - g / t.shadowEnd));
                }
                const Target* hit = nullptr;
                for (const Target& t : targets[side]) {
                    if (g >= t.nearEdge && g < t.farEdge && t.height > ray && (!hit || t.height > hit->height))
                        hit = &t;
                }
                if (hit) {
                    const Target& t = *hit;
                    const double span = t.farEdge - t.nearEdge;
                    const double across = (g - t.nearEdge) / span;
                    switch (t.style) {
                    case 0:   // rock: its near flank bright
                        v = across < 0.5 ? 1.5 + 0.8 * (0.5 - across) : 0.8;
                        break;
                    case 1:   // box: the face towards the sonar, then its top
                        v = g - t.nearEdge < std::max(0.12 * span, std::min(0.3, span)) ? 2.2 : 0.9;
                        break;
                    case 2:   // cylinder: brightest where its side faces the sonar
                        v = across < 0.5 ? 1.4 + 1.2 * (0.5 - across) : 0.7 * (1.0 - across) + 0.2;
                        break;
                    default: {   // wreck: bright hull side, ribs on deck
                        const bool rib = std::fmod(std::fabs(g * 1.7 + y * 0.5), 1.6) < 0.45;
                        v = across < 0.12 ? 2.2 : (rib ? 1.3 : 0.75);
                    }
                    }
                } else if (ray > 0.0) {
                    v *= 0.06;
                }
            }
            v *= gain * tvg * (uniform ? fineSpeckle(ping, row, uint32_t(side)) : speckle(ping, row, uint32_t(side)));
            o[side] = toByte(v);
        }

        // Downscan: water, a strong bottom echo and faint sediment layers below it.
        double d;
        if (r < alt) {
            d = 0.02 + (unit(hash3(static_cast<int32_t>(ping / 2), static_cast<int32_t>(r * 6), 95u)) < 0.003 ? 0.4 : 0.0);
        } else {
            const double below = r - alt;
            d = 2.4 * std::exp(-below / 0.35) + 0.25 * std::exp(-below / 4.0);
            if (!uniform) {
                const double layer1 = alt * 0.18 + 0.8, layer2 = alt * 0.35 + 1.9;
                d += 0.35 * std::exp(-std::pow((below - layer1) / 0.12, 2.0));
                d += 0.22 * std::exp(-std::pow((below - layer2) / 0.15, 2.0));
            }
        }
        d *= gain * (uniform ? fineSpeckle(ping, row, 2u) : speckle(ping, row, 2u));
        o[2] = toByte(d);
    }
}

} // namespace sim
