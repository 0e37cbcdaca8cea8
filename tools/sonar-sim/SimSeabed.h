#pragma once
// A synthetic, deterministic seabed seen by a side-scan sonar: dark water column
// down to the altitude, a bright first return, sand ripples and sediment patches,
// scattered rocks with acoustic shadows, a wreck, and a downscan channel showing
// the bottom profile. Every sample is a function of the ping number, the row and
// the settings, so the same settings always give the same picture.

#include "SimDeviceState.h"

#include <cstdint>
#include <vector>

namespace sim {

class SimSeabed
{
public:
    static constexpr int kChannels = 3;            // port, starboard, downscan
    static constexpr double kPingSpacing = 0.2;    // metres along track per ping

    // Writes rows x 3 interleaved bytes to out; row k lies at slant range
    // k * settings.range / rows.
    void renderPing(uint32_t ping, const SonarSettings& settings, uint32_t rows, uint8_t* out) const;

    // Height of the towfish above the bottom at along-track position y for a range
    // setting (kept well inside the range so the seabed is always in view).
    static double altitudeAt(double y, double range);

private:
    struct Target {
        double nearEdge;   // ground range of the face towards the sonar, m
        double farEdge;    // ground range of the back, m
        double height;     // m above the bottom in this slice
        bool wreck;
    };
    void collectTargets(double y, double maxGround, std::vector<Target> targets[2]) const;
};

} // namespace sim
