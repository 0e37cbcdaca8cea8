/*
 * Maps latitude and longitude to a unit square, scales that to world pixels at a zoom, and shifts
 * world pixels so that a view's centre falls in the middle of the screen. Each from... function
 * reverses its to... partner with the same zoom and view.
 */
#include "geo/WebMercator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double WebMercator::worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

double WebMercator::zoomFor(double latitude, double metresPerPixel)
{
    // Halving the metres per pixel adds one zoom level; at 60 degrees latitude, where the cosine
    // is 0.5, the same resolution needs one level less than on the equator.
    return std::log2(156543.03392 * std::cos(latitude * kPi / 180.0) / metresPerPixel);
}

WebMercator::Point WebMercator::toUnit(double lat, double lon)
{
    // At a pole the logarithm below would run to infinity; clamped, latitude 90 gives y = 0, the
    // top edge.
    const double clamped = std::clamp(lat, -kMaxLatitude, kMaxLatitude);
    const double phi = clamped * kPi / 180.0;
    Point p;
    p.x = (lon + 180.0) / 360.0;
    p.y = 0.5 - std::log(std::tan(kPi / 4.0 + phi / 2.0)) / (2.0 * kPi);
    return p;
}

WebMercator::LatLon WebMercator::fromUnit(double ux, double uy)
{
    LatLon r;
    r.lon = ux * 360.0 - 180.0;
    r.lat = (2.0 * std::atan(std::exp((0.5 - uy) * 2.0 * kPi)) - kPi / 2.0) * 180.0 / kPi;
    return r;
}

WebMercator::Point WebMercator::toWorld(double lat, double lon, double zoom)
{
    const Point u = toUnit(lat, lon);
    const double s = worldSize(zoom);
    return {u.x * s, u.y * s};
}

WebMercator::LatLon WebMercator::fromWorld(double x, double y, double zoom)
{
    const double s = worldSize(zoom);
    return fromUnit(x / s, y / s);
}

WebMercator::Point WebMercator::toScreen(double lat, double lon, double centerLat, double centerLon,
                                         double zoom, double viewWidth, double viewHeight)
{
    const Point c = toWorld(centerLat, centerLon, zoom);
    const Point p = toWorld(lat, lon, zoom);
    return {p.x - c.x + viewWidth / 2.0, p.y - c.y + viewHeight / 2.0};
}

WebMercator::LatLon WebMercator::fromScreen(double sx, double sy, double centerLat, double centerLon,
                                            double zoom, double viewWidth, double viewHeight)
{
    const Point c = toWorld(centerLat, centerLon, zoom);
    return fromWorld(c.x + sx - viewWidth / 2.0, c.y + sy - viewHeight / 2.0, zoom);
}

int64_t WebMercator::tilesPerSide(int z)
{
    return int64_t(1) << std::clamp(z, 0, 30);
}

int64_t WebMercator::wrapTileX(int64_t x, int z)
{
    const int64_t n = tilesPerSide(z);
    // The remainder keeps the sign of x: at zoom 2, with 4 tiles, -1 stays -1 and becomes 3, while
    // 5 becomes 1.
    x %= n;
    return x < 0 ? x + n : x;
}
