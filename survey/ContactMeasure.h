#pragma once
// Measuring a contact on the sidescan waterfall. Plain C++.
//
// The operator picks points on the picture; each point is a ping (where the
// towfish was on a metric grid, which way it pointed, how high above the seabed
// it flew), a side and a range. The functions bring every point down to the
// seabed and measure there:
//  - ground range g = sqrt(slant^2 - altitude^2) (a range read on a slant-corrected
//    picture is already a ground range);
//  - the ground point lies g metres to the ping's side, square to its heading;
//  - a length or width is the distance between the ground points of a drag's two
//    ends, so the along-track part comes from the two pings' positions, and a drag
//    may run either way, on either channel, in either direction of travel;
//  - the shadow's length is the difference of the ground ranges of its two ends;
//    the height above the seabed is shadow length x towfish altitude / ground range
//    of the shadow's far end (similar triangles: the ray grazing the object's top
//    reaches the seabed at the shadow's far end).
// Whatever cannot be known (no altitude, a point inside the water column, a shadow
// across two sides) comes back as NaN, never as 0.

#include <cstdint>
#include <limits>

class LocalGrid;

namespace ContactMeasure {

inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

enum class Side : int8_t { Port = 0, Starboard = 1 };

// A ping on a metric grid (geo/LocalGrid or UTM): the towfish's position, its
// heading in degrees clockwise from grid north, its altitude above the seabed
// (m; NaN when not known).
struct PingPose {
    double east = kUnknown;
    double north = kUnknown;
    double heading = kUnknown;
    double altitude = kUnknown;
};

// A ping placed on a grid from its geographic position and true heading (a
// waterfall row's, or the navigation model's): heading turned by the meridian
// convergence. Unknown (NaN) where the position or heading is not finite.
PingPose poseOnGrid(const LocalGrid& grid, double latitude, double longitude, double trueHeading, double altitude);

// A point picked on the waterfall.
struct Pick {
    PingPose ping;
    Side side = Side::Starboard;
    double range = kUnknown;      // m from the towfish, along the picture's range axis
    bool rangeIsGround = false;   // true on a slant-corrected picture
};

// A drag from one point to another.
struct Drag {
    Pick from;
    Pick to;
};

// A point on the seabed.
struct GroundPoint {
    double east = kUnknown;
    double north = kUnknown;
    double range = kUnknown;      // ground range from its ping's track
    bool known() const { return east == east && north == north; }
};

// sqrt(slant^2 - altitude^2); NaN when either is unknown or negative, or the slant
// range is shorter than the altitude (a point in the water column is not on the
// seabed).
double groundRange(double slant, double altitude);
// The ground range of a picked point (its own range on a slant-corrected picture).
double groundRange(const Pick& pick);
GroundPoint groundPoint(const Pick& pick);

// The ground distance between the two ends of a drag: a length or a width.
double distance(const Drag& drag);
// The point half-way between a drag's ground points (unknown if either end is).
GroundPoint midpoint(const Drag& drag);

struct Shadow {
    double length = kUnknown;     // m on the seabed
    double farRange = kUnknown;   // ground range of its far end
    double height = kUnknown;     // of the object casting it
};
// A drag along a shadow, either end first. The two ends must lie on the same side;
// the height uses the altitude of the far end's ping.
Shadow shadow(const Drag& drag);
// shadowLength x altitude / farRange; NaN unless all three are finite, the length
// is not negative and the altitude and far range are above 0.
double heightFromShadow(double shadowLength, double altitude, double farRange);

// The figures of a contact from its drags; any drag may be absent (null).
struct Measurement {
    double length = kUnknown;
    double width = kUnknown;
    double shadowLength = kUnknown;
    double height = kUnknown;
};
Measurement measure(const Drag* length, const Drag* width, const Drag* shadow);

} // namespace ContactMeasure
