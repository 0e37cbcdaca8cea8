#pragma once
// The simulated vessel: runs parallel survey lines joined by half-circle turns,
// at constant speed, starting at an origin (the start of the first line). The
// lines run along the survey heading and step to its right; a survey of N lines
// ends at the end of the last one, where the vessel stays. A skipped line is
// left out: the vessel turns wide from the line before it straight onto the
// line after it. Pure geometry, no clock of its own.
#include <cstddef>
#include <vector>

namespace sim {

class SimVesselTrack
{
public:
    struct Config
    {
        double originLatitude = 30.5;     // degrees, start of the first line
        double originLongitude = 114.3;
        double lineLength = 400.0;        // metres
        double lineSpacing = 40.0;        // metres between lines (to the right of the first)
        double speed = 2.0;               // m/s over ground
        int lines = 0;                    // lines in the survey; 0: lines without end
        double heading = 0.0;             // degrees, direction of the first line (0 = north)
        int skipLine = 0;                 // 1-based line not run (0: none); needs `lines`
    };

    struct State
    {
        double latitude = 0.0;    // degrees
        double longitude = 0.0;
        double heading = 0.0;     // degrees, 0 = north, clockwise
        double speed = 0.0;       // m/s; 0 once the survey has ended
        double velocityEast = 0.0;
        double velocityNorth = 0.0;
        double east = 0.0;        // metres east of the origin (the survey's own frame)
        double north = 0.0;       // metres north of it
        int line = 0;             // 1-based line being run; 0 in a turn
    };

    SimVesselTrack() : SimVesselTrack(Config{}) {}
    explicit SimVesselTrack(const Config& config);

    const Config& config() const { return m_config; }
    // Why a configuration cannot be run (empty when it can).
    static const char* problem(const Config& config);

    // Where the vessel is `seconds` after it started the first line.
    State at(double seconds) const;
    // Where it is after `metres` along its track; before the start (negative) on
    // the straight line the first line continues backwards, as a towfish that
    // was streamed before the line began; past the end of a survey, at its end.
    State atDistance(double metres) const;
    // Metres from the start of the first line to the end of the last (infinite
    // without an end), and the seconds that takes.
    double surveyLength() const;
    double surveySeconds() const;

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
    // Position in the survey's frame before it is turned to its heading: x to the
    // right of the first line, y along it.
    struct Local {
        double x, y, heading;
        int line;
    };
    Local local(double s) const;
    Local localEndless(double s) const;
    Local localSurvey(double s) const;

    Config m_config;
    std::vector<int> m_runLines;   // the lines run, in order (a survey of N lines)
};

} // namespace sim
