#pragma once
// A synthetic, deterministic seabed fixed on the earth, seen by a side-scan sonar:
// dark water column down to the altitude, a bright first return, then every
// sample is the echo of the seabed point at that slant range on that side of the
// towfish's true pose. The textured seabed has sand ripples, sediment patches,
// scattered rocks with acoustic shadows and a wreck; the uniform one is flat and
// featureless. Objects of known size stand on either with true shadows. The
// texture is a function of the world position (metres east and north of the
// survey origin), so two lines over the same ground see the same seabed; only
// the speckle and the water column change from ping to ping.

#include "SimDeviceState.h"
#include "SimObject.h"

#include <cstdint>
#include <vector>

namespace sim {

class SimSeabed
{
public:
    static constexpr int kChannels = 3;            // port, starboard, downscan
    static constexpr double kPingSpacing = 0.2;    // metres per ping of the pose without a track

    enum class Kind { Textured, Uniform };
    struct Config {
        Kind kind = Kind::Textured;
        std::vector<SimObject> objects;   // on top of the seabed's own
        bool wreck = true;                // the textured seabed's wreck (defaultWreck())
        double altitude = 0.0;            // > 0: the towfish flies this high everywhere
    };

    // Where the sonar is at a ping: world position, heading (degrees from north)
    // and height above the bottom (the seabed is flat across one ping).
    struct Pose {
        double east = 0.0;
        double north = 0.0;
        double heading = 0.0;
        double altitude = 7.0;
    };

    // The uniform seabed's altitude when none is configured.
    static constexpr double kUniformAltitude = 8.0;

    SimSeabed() : SimSeabed(Config{}) {}
    explicit SimSeabed(const Config& config);

    const Config& config() const { return m_config; }
    // Every object on this seabed, the wreck included: what a truth file lists.
    const std::vector<SimObject>& objects() const { return m_objects; }

    // The pose at a world position: the towfish's altitude there for a range setting.
    Pose poseAt(double east, double north, double heading, double range) const;
    // Without a track the sonar runs north along east 0, kPingSpacing per ping.
    Pose poseOfPing(uint32_t ping, double range) const;

    // Writes rows x 3 interleaved bytes to out; row k lies at slant range
    // k * settings.range / rows. `ping` only seeds the speckle and the water column.
    void renderPing(const Pose& pose, uint32_t ping, const SonarSettings& settings, uint32_t rows, uint8_t* out) const;
    void renderPing(uint32_t ping, const SonarSettings& settings, uint32_t rows, uint8_t* out) const
    {
        renderPing(poseOfPing(ping, settings.range), ping, settings, rows, out);
    }

    // Height of the towfish above the textured bottom at a world position (kept
    // well inside the range so the seabed is always in view); `y` alone: on the
    // track without a track (east 0).
    static double altitudeAt(double east, double north, double range);
    static double altitudeAt(double y, double range) { return altitudeAt(0.0, y, range); }

    // Mean level (before gain, TVG and speckle) of the uniform seabed at slant
    // range r from a towfish at altitude alt: Lambert-like, strong near nadir.
    static double uniformLevel(double r, double alt);

private:
    struct Target {
        double nearEdge;   // ground range where the ray enters the object, m
        double farEdge;    // where it leaves
        double shadowEnd;  // where the ray grazing its top meets the seabed
        double height;     // m, highest point on this slice
        int style;         // 0 rock, 1 box, 2 cylinder, 3 wreck
    };
    void collectTargets(const Pose& pose, double maxGround, std::vector<Target> targets[2]) const;

    Config m_config;
    std::vector<SimObject> m_objects;
};

} // namespace sim
