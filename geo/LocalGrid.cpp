/*
 * Converts positions to grid metres and back by working in longitudes relative to the grid's
 * meridian. Both directions and the convergence therefore pass 0.0 as central meridian, and only
 * the inverse adds the centre back.
 */
#include "geo/LocalGrid.h"

#include "geo/TransverseMercator.h"

#include <cmath>

// A non-finite centre becomes 0, since NaN here would spoil every later conversion.
LocalGrid::LocalGrid(double centreLongitude)
    : m_centre(std::isfinite(centreLongitude) ? std::remainder(centreLongitude, 360.0) : 0.0)
{
}

double LocalGrid::relativeLongitude(double a, double b)
{
    // From 179 to -179 the difference of -358 folds to 2; exactly -180 becomes 180.
    double d = std::remainder(b - a, 360.0);
    if (d <= -180.0)
        d += 360.0;
    return d;
}

bool LocalGrid::forward(double latitude, double longitude, double& east, double& north) const
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0) {
        east = north = std::nan("");
        return false;
    }
    // On the grid's own meridian, the longitude as an offset from it.
    const TransverseMercator::Grid g =
        TransverseMercator::forward(latitude, relativeLongitude(m_centre, longitude), 0.0);
    east = g.easting;
    north = g.northing;
    return std::isfinite(east) && std::isfinite(north);
}

bool LocalGrid::inverse(double east, double north, double& latitude, double& longitude) const
{
    if (!std::isfinite(east) || !std::isfinite(north)) {
        latitude = longitude = std::nan("");
        return false;
    }
    const TransverseMercator::Geo g = TransverseMercator::inverse({north, east}, 0.0);
    latitude = g.latitude;
    // With centre 179 and offset 2, 181 folds to -179.
    longitude = std::remainder(g.longitude + m_centre, 360.0);
    if (longitude >= 180.0)
        longitude -= 360.0;
    return std::isfinite(latitude) && std::isfinite(longitude);
}

double LocalGrid::gridHeading(double latitude, double longitude, double trueHeading) const
{
    // The result isn't folded: heading 1 with convergence 2 gives -1.
    return trueHeading - TransverseMercator::convergence(latitude, relativeLongitude(m_centre, longitude), 0.0);
}

double LocalGrid::trueHeading(double latitude, double longitude, double gridBearing) const
{
    return gridBearing + TransverseMercator::convergence(latitude, relativeLongitude(m_centre, longitude), 0.0);
}
