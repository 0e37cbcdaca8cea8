#pragma once
// What a recording says about one ping's navigation, exactly as recorded: the
// readers (DB packets, XTF pings) fill it, the navigation model (NavigationModel)
// turns a file's worth of them into positions and headings. Nothing here is
// corrected or interpolated; a recording is never rewritten, so the model can be
// rerun with other settings at any time. Plain C++.

#include <cstdint>
#include <limits>

struct RawNavigation {
    // Which point of the survey the recorded position belongs to.
    enum class Source : uint8_t {
        None,     // no position in this ping
        Antenna,  // the GPS antenna (our DB files; XTF ship fields)
        Sensor,   // the sonar itself (XTF sensor fields filled by other software)
    };
    // How fixTimeUs was obtained.
    enum class FixTime : uint8_t {
        Unknown,  // only the ping time is known: the fix is taken to arrive when it first appears
        Arrival,  // when the fix reached this program
        Utc,      // the fix's own UTC time, from its sentence
    };

    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    int64_t pingTimeUs = 0;          // reception of the ping (µs since 1970 UTC); 0 = unknown
    int64_t fixTimeUs = 0;           // time of the fix the position comes from; 0 = unknown
    FixTime fixTime = FixTime::Unknown;
    Source source = Source::None;
    double latitude = kNone;         // degrees, north positive
    double longitude = kNone;        // degrees, east positive
    double heading = kNone;          // degrees from true north as the device measured it; NaN = none
    double altitude = kNone;         // sonar above the seabed, m, when the file records it
    double sensorDepth = kNone;      // sonar below the surface, m, when the file records it

    bool hasPosition() const
    {
        return source != Source::None && latitude == latitude && longitude == longitude
            && latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
    }
};
