#pragma once
// The simulated vessel: runs parallel survey lines joined by half-circle turns,
// at constant speed, starting at an origin. Pure geometry, no clock of its own.
#include <cstddef>

namespace sim {

class SimVesselTrack
{
public:
    struct Config
    {
        double originLatitude = 30.5;     // degrees, start of the first line
        double originLongitude = 114.3;
        double lineLength = 400.0;        // metres
        double lineSpacing = 40.0;        // metres between lines (eastwards)
        double speed = 2.0;               // m/s over ground
    };

    struct State
    {
        double latitude = 0.0;    // degrees
        double longitude = 0.0;
        double heading = 0.0;     // degrees, 0 = north, clockwise
        double speed = 0.0;       // m/s
        double velocityEast = 0.0;
        double velocityNorth = 0.0;
    };

    SimVesselTrack() = default;
    explicit SimVesselTrack(const Config& config) : m_config(config) {}

    const Config& config() const { return m_config; }
    // Where the vessel is `seconds` after it started the first line.
    State at(double seconds) const;
    // Where it is after `metres` along its track; before the start (negative) on
    // the straight line the first line continues backwards, as a towfish that
    // was streamed before the line began.
    State atDistance(double metres) const;

    // A towfish on `cableOut` m of cable at `depth` m, trailing the GPS antenna on
    // the track the vessel has already run (tow point at the antenna).
    struct Towfish {
        double cableOut = 0.0;   // m; 0: the sonar is at the antenna
        double depth = 5.0;      // m below the surface
        // Horizontal distance behind the tow point: a straight cable.
        double layback() const;
    };
    State towfishAt(double seconds, const Towfish& towfish) const;

private:
    Config m_config;
};

} // namespace sim
