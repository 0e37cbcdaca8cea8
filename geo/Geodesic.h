#pragma once
// Distances and destinations on the WGS84 ellipsoid through PROJ's geodesic
// routines (<geodesic.h>), accurate to nanometres at any distance. Without PROJ
// every answer is NaN.

class Geodesic
{
public:
    struct Point {
        double latitude = 0.0;  // degrees
        double longitude = 0.0; // degrees, -180..180
    };
    // Length of the shortest path between two points, metres.
    static double distance(double latitude1, double longitude1, double latitude2, double longitude2);
    // The point `distance` metres from (latitude, longitude) on the geodesic that
    // starts with `azimuth` (degrees from true north).
    static Point destination(double latitude, double longitude, double azimuth, double distance);
    // The point `east` and `north` metres from (latitude, longitude) on the plane
    // that touches the earth there: the geodesic of length hypot(east, north) on
    // the azimuth atan2(east, north). For simulated tracks and noise of a few
    // kilometres at most.
    static Point offset(double latitude, double longitude, double east, double north);
    // Metres per degree of latitude and of longitude at a latitude (the radii of
    // curvature of the meridian and of the parallel).
    static double metresPerDegreeLatitude(double latitude);
    static double metresPerDegreeLongitude(double latitude);
};
