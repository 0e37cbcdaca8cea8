#pragma once
// Transverse Mercator (Gauss-Krueger) on the WGS84 ellipsoid, scale factor 1,
// false easting 500 km, no false northing, 3-degree zones. Used to move a row's
// position across the track by a distance in metres.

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

    // The position moved `distance` metres with the row's heading (degrees) on the
    // zone grid of that position: northing + sin(heading) * d, easting + cos(heading) * d.
    static Geo moveAcross(double latitude, double longitude, double heading, double distance);
};
