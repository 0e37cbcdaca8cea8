#pragma once
// Spherical ("Web") Mercator as used by slippy-map tiles: the world is a square
// of 256 x 2^zoom pixels, x growing east from longitude -180 and y growing south
// from latitude +85.0511. Plain C++ so the map item's geometry is easy to test.

#include <cstdint>

class WebMercator
{
public:
    static constexpr double kTileSize = 256.0;
    static constexpr double kMaxLatitude = 85.05112877980659;
    static constexpr int kMaxTileZoom = 19;

    struct Point
    {
        double x = 0;
        double y = 0;
    };
    struct LatLon
    {
        double lat = 0;
        double lon = 0;
    };

    // World size in pixels at a (possibly fractional) zoom level.
    static double worldSize(double zoom);
    // The zoom level at which one pixel spans `metresPerPixel` on the ground at a
    // latitude (the tiles' sphere of radius 6378137 m: 156543.03392 m at zoom 0
    // on the equator, shrinking with the cosine of the latitude).
    static double zoomFor(double latitude, double metresPerPixel);
    // Normalised position in [0, 1] x [0, 1] (latitude clamped to the square).
    static Point toUnit(double lat, double lon);
    static LatLon fromUnit(double ux, double uy);
    // World pixels at a zoom level.
    static Point toWorld(double lat, double lon, double zoom);
    static LatLon fromWorld(double x, double y, double zoom);

    // A view: its centre in world pixels and its size in screen pixels.
    // Screen coordinates have (0, 0) at the top left of the view.
    static Point toScreen(double lat, double lon, double centerLat, double centerLon, double zoom,
                          double viewWidth, double viewHeight);
    static LatLon fromScreen(double sx, double sy, double centerLat, double centerLon, double zoom,
                             double viewWidth, double viewHeight);

    // Number of tiles per side at an integer zoom; tile x wraps around the world.
    static int64_t tilesPerSide(int z);
    static int64_t wrapTileX(int64_t x, int z);
};
