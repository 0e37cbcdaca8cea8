#pragma once
// The ellipsoid as the position tests hold the product against it: WGS84 through
// PROJ's own geodesic routines, independent of the code under test.

#include <geodesic.h>

namespace GeodesicReference {

struct LatLon {
    double lat = 0, lon = 0;
};

inline const geod_geodesic& wgs84()
{
    static const geod_geodesic g = [] {
        geod_geodesic out;
        geod_init(&out, 6378137.0, 1.0 / 298.257223563);
        return out;
    }();
    return g;
}

// The point `metres` from `from` on the geodesic leaving at `azimuth` (degrees
// from true north); `arrival` gets the geodesic's azimuth there.
inline LatLon destination(LatLon from, double azimuth, double metres, double* arrival = nullptr)
{
    LatLon to;
    double a2 = 0;
    geod_direct(&wgs84(), from.lat, from.lon, azimuth, metres, &to.lat, &to.lon, &a2);
    if (arrival)
        *arrival = a2;
    return to;
}

// Metres between two points on the ellipsoid.
inline double metres(LatLon a, LatLon b)
{
    double s = 0, a1 = 0, a2 = 0;
    geod_inverse(&wgs84(), a.lat, a.lon, b.lat, b.lon, &s, &a1, &a2);
    return s;
}

} // namespace GeodesicReference
