#pragma once
// Transverse Mercator (Gauss-Krueger) on the WGS84 ellipsoid, scale factor 1,
// false easting 500 km, no false northing, 3-degree zones. Used to move a row's
// position across the track by a distance in metres. Plain C++ without PROJ: the
// drawing engine is built for Windows too, where PROJ is not at hand.

struct TransverseMercator {
    struct Grid {
        double northing = 0.0;
        double easting = 0.0;
    };
    struct Geo {
        double latitude = 0.0;   // degrees
        double longitude = 0.0;  // degrees
    };

    // The multiple of 3 degrees nearest the longitude; half-way rounds up.
    static double centralMeridianFor(double longitude);
    static Grid forward(double latitude, double longitude, double centralMeridian);
    static Geo inverse(const Grid& grid, double centralMeridian);

    // Meridian convergence at a point, degrees: the angle from true north to grid
    // north, positive east of the central meridian in the northern hemisphere.
    // A true azimuth a has the grid bearing a - convergence.
    static double convergence(double latitude, double longitude, double centralMeridian);
    // Point scale factor at a point: grid metres per metre on the ellipsoid.
    static double scaleFactor(double latitude, double longitude, double centralMeridian);

    // The position of a sample `distance` metres across the track of a ping at
    // (latitude, longitude) with `heading` (degrees from true north); starboard is
    // positive, port negative. The step is taken on the zone grid of the ping:
    // along the grid bearing heading + 90 - convergence, by distance * scale factor.
    static Geo moveAcross(double latitude, double longitude, double heading, double distance);
};
