/*
 * Computes a contact's sizes from picked points, each brought down to the seabed first.
 * groundRange turns a pick's range into a ground range and groundPoint sets it beside the ping's
 * track; distance and midpoint work on those points, shadow on the ranges alone, and measure
 * collects the figures. NaN passes through the whole chain as "unknown". Both ends of a drag must
 * be on the same grid, since their coordinates are subtracted directly.
 */
#include "survey/ContactMeasure.h"

#include "geo/LocalGrid.h"

#include <cmath>
#include <utility>

namespace ContactMeasure {

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
}

PingPose poseOnGrid(const LocalGrid& grid, double latitude, double longitude, double trueHeading, double altitude)
{
    PingPose p;
    // Judged apart from the position, so a good altitude survives when the placing below fails.
    p.altitude = std::isfinite(altitude) && altitude >= 0.0 ? altitude : kUnknown;
    if (!std::isfinite(trueHeading) || !grid.forward(latitude, longitude, p.east, p.north)) {
        p.east = p.north = kUnknown;
        return p;
    }
    p.heading = grid.gridHeading(latitude, longitude, trueHeading);
    return p;
}

double groundRange(double slant, double altitude)
{
    // Slant 50 at altitude 30 gives 40. Slant 20 at altitude 30 would need the root of a negative
    // number and is unknown.
    if (!std::isfinite(slant) || !std::isfinite(altitude) || slant < 0.0 || altitude < 0.0 || slant < altitude)
        return kUnknown;
    return std::sqrt(slant * slant - altitude * altitude);
}

double groundRange(const Pick& pick)
{
    if (pick.rangeIsGround)
        return std::isfinite(pick.range) && pick.range >= 0.0 ? pick.range : kUnknown;
    return groundRange(pick.range, pick.ping.altitude);
}

GroundPoint groundPoint(const Pick& pick)
{
    GroundPoint g;
    g.range = groundRange(pick);
    const PingPose& p = pick.ping;
    if (!std::isfinite(g.range) || !std::isfinite(p.east) || !std::isfinite(p.north) || !std::isfinite(p.heading))
        return g;
    // Starboard is the heading turned a quarter clockwise: (cos h, -sin h) in
    // (east, north); port the opposite.
    const double h = p.heading * kDegToRad;
    // Port is a negative offset along the starboard direction. Heading 90 with 10 m to starboard
    // leaves east unchanged and takes 10 off north, a point due south.
    const double s = pick.side == Side::Starboard ? g.range : -g.range;
    g.east = p.east + s * std::cos(h);
    g.north = p.north - s * std::sin(h);
    return g;
}

double distance(const Drag& drag)
{
    const GroundPoint a = groundPoint(drag.from);
    const GroundPoint b = groundPoint(drag.to);
    if (!a.known() || !b.known())
        return kUnknown;
    return std::hypot(b.east - a.east, b.north - a.north);
}

GroundPoint midpoint(const Drag& drag)
{
    const GroundPoint a = groundPoint(drag.from);
    const GroundPoint b = groundPoint(drag.to);
    GroundPoint m;
    if (!a.known() || !b.known())
        return m;
    m.east = (a.east + b.east) / 2.0;
    m.north = (a.north + b.north) / 2.0;
    // The mean of the two ranges, not a range measured anew at the midpoint.
    m.range = (a.range + b.range) / 2.0;
    return m;
}

double heightFromShadow(double shadowLength, double altitude, double farRange)
{
    if (!std::isfinite(shadowLength) || !std::isfinite(altitude) || !std::isfinite(farRange) || shadowLength < 0.0
        || !(altitude > 0.0) || !(farRange > 0.0))
        return kUnknown;
    // A 4 m shadow at altitude 10 with its far end at 40 m gives a height of 1 m.
    return shadowLength * altitude / farRange;
}

Shadow shadow(const Drag& drag)
{
    Shadow s;
    // Ranges on opposite sides run in opposite directions, so their difference would not be a
    // length.
    if (drag.from.side != drag.to.side)
        return s;
    const Pick* nearEnd = &drag.from;
    const Pick* farEnd = &drag.to;
    double g0 = groundRange(*nearEnd);
    double g1 = groundRange(*farEnd);
    if (!std::isfinite(g0) || !std::isfinite(g1))
        return s;
    // The picks are swapped along with their ranges; otherwise the height would use the altitude
    // of the wrong ping.
    if (g1 < g0) {
        std::swap(nearEnd, farEnd);
        std::swap(g0, g1);
    }
    s.length = g1 - g0;
    s.farRange = g1;
    s.height = heightFromShadow(s.length, farEnd->ping.altitude, g1);
    return s;
}

Measurement measure(const Drag* length, const Drag* width, const Drag* shadowDrag)
{
    // An absent drag leaves its figures at NaN.
    Measurement m;
    if (length)
        m.length = distance(*length);
    if (width)
        m.width = distance(*width);
    if (shadowDrag) {
        const Shadow s = shadow(*shadowDrag);
        m.shadowLength = s.length;
        m.height = s.height;
    }
    return m;
}

} // namespace ContactMeasure
