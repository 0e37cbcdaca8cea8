/*
 * Computes distances and positions on the WGS84 ellipsoid, in degrees and metres. Distance and
 * destination use PROJ's geodesic routines when OQ_HAVE_PROJ is defined and give NaN otherwise.
 * Offset builds on destination, while the metres-per-degree scales are closed formulas that work
 * in either build.
 */
#include "geo/Geodesic.h"

#include <cmath>
#include <limits>

#ifdef OQ_HAVE_PROJ
#include <geodesic.h>
#endif

namespace {
constexpr double kA = 6378137.0;             // WGS84 semi-major axis, m
constexpr double kF = 1.0 / 298.257223563;   // WGS84 flattening
constexpr double kE2 = kF * (2.0 - kF);      // first eccentricity squared
constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

#ifdef OQ_HAVE_PROJ
const geod_geodesic& wgs84()
{
    // Read-only once set up, so shared by every thread.
    static const geod_geodesic g = [] {
        geod_geodesic out;
        geod_init(&out, kA, kF);
        return out;
    }();
    return g;
}
#endif
} // namespace

double Geodesic::distance(double latitude1, double longitude1, double latitude2, double longitude2)
{
#ifdef OQ_HAVE_PROJ
    double s = kNaN, azi1 = 0, azi2 = 0;
    geod_inverse(&wgs84(), latitude1, longitude1, latitude2, longitude2, &s, &azi1, &azi2);
    return s;
#else
    (void)latitude1;
    (void)longitude1;
    (void)latitude2;
    (void)longitude2;
    return kNaN;
#endif
}

Geodesic::Point Geodesic::destination(double latitude, double longitude, double azimuth, double distance)
{
    Point p;
#ifdef OQ_HAVE_PROJ
    double azi2 = 0;
    geod_direct(&wgs84(), latitude, longitude, azimuth, distance, &p.latitude, &p.longitude, &azi2);
#else
    (void)latitude;
    (void)longitude;
    (void)azimuth;
    (void)distance;
    p.latitude = p.longitude = kNaN;
#endif
    return p;
}

Geodesic::Point Geodesic::offset(double latitude, double longitude, double east, double north)
{
    const double d = std::hypot(east, north);
    // A zero offset has no direction; returning here also keeps the point valid in a build without
    // PROJ.
    if (d == 0.0)
        return {latitude, longitude};
    // East comes first because azimuths run clockwise from north: east 1, north 0 gives 90
    // degrees.
    return destination(latitude, longitude, std::atan2(east, north) * 180.0 / kPi, d);
}

double Geodesic::metresPerDegreeLatitude(double latitude)
{
    const double s = std::sin(latitude * kPi / 180.0);
    const double w = 1.0 - kE2 * s * s;
    // Meridian radius of curvature times one degree in radians: about 110574 m at the equator,
    // 111694 m at the poles.
    return kA * (1.0 - kE2) / (w * std::sqrt(w)) * kPi / 180.0;
}

double Geodesic::metresPerDegreeLongitude(double latitude)
{
    const double phi = latitude * kPi / 180.0;
    const double s = std::sin(phi);
    // Radius of the parallel times one degree in radians: about 111320 m at the equator,
    // practically zero at the poles, so dividing by it there blows up.
    return kA * std::cos(phi) / std::sqrt(1.0 - kE2 * s * s) * kPi / 180.0;
}
