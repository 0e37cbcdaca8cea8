#pragma once
// A metric grid around one place, for measuring on the seabed and for averaging
// positions: transverse Mercator on WGS84 whose central meridian runs through the
// place, so within a few kilometres of it grid metres are ground metres (scale
// within 1e-6) whatever the zone, and longitudes are taken relative to it, so the
// grid is continuous across zone edges and the 180th meridian. Plain C++.

class LocalGrid
{
public:
    explicit LocalGrid(double centreLongitude);

    double centralMeridian() const { return m_centre; }
    // False (and NaN out) when the position is not finite or not on the earth.
    bool forward(double latitude, double longitude, double& east, double& north) const;
    // Longitude out in [-180, 180).
    bool inverse(double east, double north, double& latitude, double& longitude) const;
    // The grid bearing (degrees clockwise from grid north) of a true heading at a
    // place: the heading less the meridian convergence there.
    double gridHeading(double latitude, double longitude, double trueHeading) const;
    // The true heading of a grid bearing at a place.
    double trueHeading(double latitude, double longitude, double gridBearing) const;

    // Longitude b relative to a, in (-180, 180].
    static double relativeLongitude(double a, double b);

private:
    double m_centre;
};
