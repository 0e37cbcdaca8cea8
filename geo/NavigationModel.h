#pragma once
// Where the sonar was and which way it pointed at every ping, worked out from
// the navigation a recording carries (RawNavigation). Plain C++.
//
// A GPS gives a fix once a second while the sonar pings many times a second, and
// every ping is stamped with the last fix: taken as they are, the pings of one
// second would share one place. The model keeps the fixes only (memory grows with
// the fixes, never with the pings) and places each ping by its own reception time
// between the fixes before and after it:
//  - a fix's time is its own UTC time where the recording has it, else the time
//    it arrived, else the reception time of the first ping that carries it;
//  - past the last fix (or before the first) of a stretch the position is
//    extrapolated from its two end fixes for at most `maxExtrapolation` seconds;
//  - a fix implying a speed above `maxSpeed` from the last good one (a spike, a
//    sign flip, a jump) is rejected and counted; a lone first fix that its
//    successors contradict is dropped the same way;
//  - fixes more than `maxGapSeconds` or `maxGapMetres` apart end one stretch of
//    line and start the next; nothing is joined across the gap.
// The heading is the device's own when the file carries one, else the course over
// ground of the interpolated track taken over `courseBase` metres of it.
//
// The sonar's place follows from the antenna's by the offsets (forward and
// starboard of the antenna, below it) or, towed, by the layback: a towfish on
// `cableOut` metres of cable at `towfishDepth` (or `waterDepth` less its altitude)
// lies sqrt(cable^2 - depth^2) metres behind the tow point along the track the
// boat has already run, so in a turn it is on the curve behind, not on the
// heading line. Positions a recording gives for the sonar itself (XTF sensor
// fields) are taken as they are.
//
// The recording is never changed; run the model again with other settings and
// every product follows.

#include "geo/RawNavigation.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct NavigationSettings {
    double maxSpeed = 15.0;          // m/s; a fix implying more is rejected
    double fixTolerance = 3.0;       // m of GPS scatter allowed on top of maxSpeed
    double maxGapSeconds = 10.0;     // fixes further apart in time break the line
    double maxGapMetres = 30.0;      // ... or further apart on the ground
    double maxExtrapolation = 2.0;   // s past the last fix (or before the first) still placed
    double courseBase = 6.0;         // m of track the course over ground is taken over

    // Where the sonar is relative to the GPS antenna, m (see README: sign conventions).
    double forward = 0.0;            // towards the bow; negative astern
    double starboard = 0.0;          // to starboard; negative to port
    double below = 0.0;              // down from the antenna
    // Towed: the offsets above locate the tow point and the towfish trails it.
    bool towed = false;
    double cableOut = 0.0;           // m of cable between tow point and towfish
    double towfishDepth = 0.0;       // m below the surface; 0: from waterDepth - altitude
    double waterDepth = 0.0;         // m, with the ping's altitude when towfishDepth is 0

    // The horizontal distance of the towfish behind the tow point for a ping whose
    // sonar is `altitude` m above the seabed (NaN: not known); 0 unless towed.
    double layback(double altitude) const;
};

class NavigationModel
{
public:
    enum class HeadingSource { None, Device, Track };

    struct Counts {
        int64_t pings = 0;
        int64_t fixes = 0;            // distinct fixes seen
        int64_t fixesRejected = 0;    // of them, never used: impossible speed or jump
        int64_t breaks = 0;           // gaps that end one stretch of line and begin another
    };

    // Where a ping's sonar was. `ok` is false when the ping lies in a gap (or
    // outside the fixes by more than the extrapolation allows). The heading is NaN
    // near a lone fix when the device gives none: the position is the antenna's.
    struct Pose {
        bool ok = false;
        double latitude = 0.0;        // the sonar (towfish when towed), degrees
        double longitude = 0.0;
        double heading = 0.0;         // degrees from true north, 0..360
        double antennaLatitude = 0.0; // the GPS antenna at the ping
        double antennaLongitude = 0.0;
        double course = 0.0;          // the antenna's course over ground, degrees true
        double layback = 0.0;         // m the sonar trails the tow point (0 unless towed)
        double depth = 0.0;           // m of the sonar below the antenna (towed: below the surface)
        int32_t stretch = -1;         // pings of one stretch may be joined; another number: a gap between
        bool extrapolated = false;
    };

    explicit NavigationModel(const NavigationSettings& settings = {});

    const NavigationSettings& settings() const { return m_settings; }

    // Pass 1: every ping of the file in order. `period` (s) stands in for the time
    // between pings that carry no reception time (older recordings).
    void add(const RawNavigation& ping, double period = 0.0);

    // Pass 2 (or any time after add): the pose of a ping, given in the same order
    // as in pass 1 so that pings without a reception time get the same clock.
    // `altitude` (m above the seabed, NaN: unknown) sets the towfish depth when
    // the settings take it from the water depth.
    Pose locate(const RawNavigation& ping, double period = 0.0, double altitude = RawNavigation::kNone);
    // Starts the clock of locate() again, for a further pass.
    void rewind() { m_locateClock = Clock{}; }
    // The pose at a time (s since 1970 UTC) of a ping that carries no heading.
    Pose poseAt(double time, double deviceHeading = RawNavigation::kNone,
                RawNavigation::Source source = RawNavigation::Source::Antenna,
                double altitude = RawNavigation::kNone) const;

    // Device when any ping of the file carried a heading, Track when the headings
    // come from the track, None before any position.
    HeadingSource headingSource() const;
    const Counts& counts() const { return m_counts; }
    size_t fixCount() const { return m_fixes.size(); }
    // Metres run along the accepted fixes, each stretch of line on its own: a
    // rejected fix (a spike) adds nothing, nor does the jump across a gap.
    double trackLength() const;
    // The box of the accepted fixes, degrees; longitudes are taken within 180
    // degrees of the first fix, so a track across the antimeridian gives a box
    // reaching past 180 (or below -180) rather than one around the world. False
    // without fixes.
    bool fixBounds(double& minLatitude, double& maxLatitude, double& minLongitude, double& maxLongitude) const;
    // Bytes the model holds (for the memory check of the benchmark).
    size_t memoryBytes() const { return m_fixes.capacity() * sizeof(Fix); }

private:
    struct Fix {
        double time = 0.0;     // s since 1970 UTC
        double latitude = 0.0;
        double longitude = 0.0;
        double distance = 0.0; // m along the stretch from its first fix
        int32_t stretch = 0;
    };
    struct Clock {
        double last = 0.0;
        bool started = false;
        double tick(const RawNavigation& ping, double period);
    };
    struct Point {
        double latitude, longitude;
    };

    void offer(const Fix& fix);
    void accept(Fix fix);
    bool consistent(const Fix& a, const Fix& b) const;
    // The antenna at a time within [first, last] of its stretch or up to the
    // extrapolation limit; false in a gap.
    bool antennaAt(double time, Point& where, int32_t& stretch, double& distance, bool& extrapolated) const;
    // The antenna at `distance` m along a stretch (before its start or past its
    // end: on the straight line through the end fixes).
    Point alongTrack(int32_t stretch, double distance) const;
    double courseAt(int32_t stretch, double distance) const;
    size_t stretchBegin(int32_t stretch) const;
    size_t stretchEnd(int32_t stretch) const;

    NavigationSettings m_settings;
    std::vector<Fix> m_fixes;     // accepted, in time order
    Counts m_counts;
    Clock m_addClock, m_locateClock;
    // The last fix seen (accepted or not), to tell a new fix from a repeated one.
    bool m_haveLast = false;
    int64_t m_lastFixTimeUs = 0;
    double m_lastLatitude = 0.0, m_lastLongitude = 0.0;
    // A rejected fix kept to see whether the next one agrees with it rather than
    // with a lone earlier fix.
    bool m_haveCandidate = false;
    Fix m_candidate;
    bool m_lastStretchConfirmed = false;
    bool m_sawDeviceHeading = false;
    bool m_sawPosition = false;
};
