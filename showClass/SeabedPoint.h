#pragma once
// A point picked on the shown sidescan image, placed on the seabed: the ping it
// lies on (its pose and time), the side, and its range both ways. The across
// distance is what the view shows there: slant range, or ground range while the
// view is slant-corrected; `ground` is the same point on the seabed either way.

#include "processClass/ScanRow.h"

#include <limits>

struct SeabedPoint
{
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    bool valid = false;          // false: the point lies on no ping
    double across = 0.0;         // metres from the track as shown, negative to port
    double path = 0.0;           // metres along the track (waterfall path scale)
    bool groundView = false;     // the view showed ground range where it was picked
    double slant = kUnknown;     // slant range from the towfish, m (unknown without an altitude in a ground view)
    double ground = kUnknown;    // ground range, m; 0 inside the water column
    double altitude = kUnknown;  // the towfish above the seabed at this ping, m
    ScanRow row;                 // the ping: position, heading, reception time, path offset

    bool starboard() const { return across >= 0.0; }
    // The across distance this point has in a view that shows ground range or not.
    double acrossIn(bool groundRangeView) const
    {
        if (groundRangeView == groundView)
            return across;
        const double v = groundRangeView ? ground : slant;
        return v == v ? (across < 0 ? -v : v) : across;
    }
};
