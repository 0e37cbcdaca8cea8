/*
 * Hands the map documents' calls straight to Geodesic and WebMercator, holding no state; only the
 * destination is reshaped, into a map with a folded longitude.
 */
#include "geo/Geodesy.h"

#include "geo/Geodesic.h"
#include "geo/WebMercator.h"

#include <cmath>

QVariantMap Geodesy::destination(double latitude, double longitude, double distance, double bearing) const
{
    // Geodesic takes the azimuth before the distance, the reverse of this method; all are doubles,
    // so a swap would still compile.
    const Geodesic::Point p = Geodesic::destination(latitude, longitude, bearing, distance);
    // PROJ answers in [-180, 180]; the map wants the east end as the west one.
    const double lon = p.longitude >= 180.0 ? p.longitude - 360.0 : p.longitude;
    return {{QStringLiteral("latitude"), p.latitude}, {QStringLiteral("longitude"), lon}};
}

double Geodesy::metresPerDegreeLatitude(double latitude) const
{
    return Geodesic::metresPerDegreeLatitude(latitude);
}

double Geodesy::metresPerDegreeLongitude(double latitude) const
{
    return Geodesic::metresPerDegreeLongitude(latitude);
}

double Geodesy::zoomFor(double latitude, double metresPerPixel) const
{
    return WebMercator::zoomFor(latitude, metresPerPixel);
}
