/*
 * Projects between geographic degrees and a metre grid with truncated power series around a
 * central meridian, and uses that grid to step sideways from a ping. forward() and inverse() must
 * be given the same central meridian to undo each other. moveAcross() ties the rest together: it
 * picks the meridian, projects the ping, corrects bearing and length for the grid, and converts
 * the step back. No state is kept between calls.
 */
#include "geo/TransverseMercator.h"

#include <cmath>

namespace {
constexpr double kA = 6378137.0;                    // WGS84 semi-major axis, m
constexpr double kE2 = 0.0066943799901413165;       // first eccentricity squared
constexpr double kEp2 = 0.006739496742276434;       // second eccentricity squared
constexpr double kFalseEasting = 500000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Meridian arc length from the equator to latitude phi (radians).
double meridianArc(double phi)
{
    const double e4 = kE2 * kE2;
    const double e6 = e4 * kE2;
    // Each term is odd in phi, so the arc is 0 on the equator and negative south of it; southern
    // northings are therefore negative, as no false northing is added.
    return kA * ((1.0 - kE2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi
                 - (3.0 * kE2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi)
                 + (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi)
                 - (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
}
} // namespace

double TransverseMercator::centralMeridianFor(double longitude)
{
    // floor() after adding one half makes ties go east for negative longitudes too: 118.5 gives
    // floor(40.0) * 3 = 120, and -1.5 gives floor(0.0) * 3 = 0. The result is not wrapped, so -179
    // gives -180 while 179 gives 180.
    return std::floor(longitude / 3.0 + 0.5) * 3.0;
}

TransverseMercator::Grid TransverseMercator::forward(double latitude, double longitude,
                                                     double centralMeridian)
{
    const double phi = latitude * kDeg;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double t = std::tan(phi);
    const double n = kA / std::sqrt(1.0 - kE2 * s * s);
    const double tt = t * t;
    const double cc = kEp2 * c * c;
    // The series variable is the longitude difference in radians, shrunk by the cosine of the
    // latitude. The difference is not wrapped at 180 degrees, so the meridian must be on the same
    // side as the longitude. On the meridian itself it is 0, which leaves easting 500000 and the
    // plain meridian arc as northing.
    const double a = (longitude - centralMeridian) * kDeg * c;
    const double a2 = a * a;
    const double a3 = a2 * a;
    const double a4 = a2 * a2;
    const double a5 = a4 * a;
    const double a6 = a4 * a2;

    Grid g;
    g.easting = kFalseEasting
                + n * (a + (1.0 - tt + cc) * a3 / 6.0
                       + (5.0 - 18.0 * tt + tt * tt + 72.0 * cc - 58.0 * kEp2) * a5 / 120.0);
    g.northing = meridianArc(phi)
                 + n * t * (a2 / 2.0 + (5.0 - tt + 9.0 * cc + 4.0 * cc * cc) * a4 / 24.0
                            + (61.0 - 58.0 * tt + tt * tt + 600.0 * cc - 330.0 * kEp2) * a6 / 720.0);
    return g;
}

TransverseMercator::Geo TransverseMercator::inverse(const Grid& grid, double centralMeridian)
{
    const double e4 = kE2 * kE2;
    const double e6 = e4 * kE2;
    // The northing divided by the mean arc length per radian gives the rectifying latitude, the
    // starting value for the footpoint series below. Its bracket must match the phi coefficient in
    // meridianArc().
    const double mu = grid.northing / (kA * (1.0 - kE2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
    const double r = std::sqrt(1.0 - kE2);
    const double e1 = (1.0 - r) / (1.0 + r);
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_2 * e1_2;
    // Footpoint latitude: the latitude whose meridian arc equals the northing.
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu)
                        + (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu)
                        + (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu)
                        + (1097.0 * e1_4 / 512.0) * std::sin(8.0 * mu);

    const double s1 = std::sin(phi1);
    const double c1 = std::cos(phi1);
    const double t1 = std::tan(phi1);
    const double cc1 = kEp2 * c1 * c1;
    const double tt1 = t1 * t1;
    const double w = 1.0 - kE2 * s1 * s1;
    const double n1 = kA / std::sqrt(w);
    // Radius of curvature along the meridian; n1 is the one across it. Their ratio turns the
    // sideways offset into a latitude correction.
    const double r1 = kA * (1.0 - kE2) / (w * std::sqrt(w));
    const double d = (grid.easting - kFalseEasting) / n1;
    const double d2 = d * d;
    const double d3 = d2 * d;
    const double d4 = d2 * d2;
    const double d5 = d4 * d;
    const double d6 = d4 * d2;

    // With the easting at 500000, d is 0: the footpoint latitude is the answer and the longitude
    // is the central meridian. Off the meridian the footpoint lies too far poleward, hence the
    // subtraction.
    const double phi = phi1
                       - (n1 * t1 / r1)
                             * (d2 / 2.0
                                - (5.0 + 3.0 * tt1 + 10.0 * cc1 - 4.0 * cc1 * cc1 - 9.0 * kEp2) * d4 / 24.0
                                + (61.0 + 90.0 * tt1 + 298.0 * cc1 + 45.0 * tt1 * tt1 - 252.0 * kEp2
                                   - 3.0 * cc1 * cc1) * d6 / 720.0);
    // The division by the cosine turns distance along the parallel into longitude; it grows
    // without limit towards the poles, where this series cannot be used.
    const double lambda = (d - (1.0 + 2.0 * tt1 + cc1) * d3 / 6.0
                           + (5.0 - 2.0 * cc1 + 28.0 * tt1 - 3.0 * cc1 * cc1 + 8.0 * kEp2 + 24.0 * tt1 * tt1)
                                 * d5 / 120.0)
                          / c1;
    Geo geo;
    geo.latitude = phi / kDeg;
    geo.longitude = centralMeridian + lambda / kDeg;
    return geo;
}

double TransverseMercator::convergence(double latitude, double longitude, double centralMeridian)
{
    // The series in the longitude from the central meridian; its third term is
    // under a micro-radian within a zone.
    const double phi = latitude * kDeg;
    // The sign comes from this difference times the sine of the latitude. At 30 degrees north and
    // 1 degree east of the meridian the first term gives 1 * 0.5, about half a degree; west of the
    // meridian or south of the equator the sign flips.
    const double l = (longitude - centralMeridian) * kDeg;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double t = std::tan(phi);
    const double eta2 = kEp2 * c * c;
    const double lc2 = l * l * c * c;
    const double gamma = l * s * (1.0 + lc2 / 3.0 * (1.0 + 3.0 * eta2 + 2.0 * eta2 * eta2)
                                  + lc2 * lc2 / 15.0 * (2.0 - t * t));
    return gamma / kDeg;
}

double TransverseMercator::scaleFactor(double latitude, double longitude, double centralMeridian)
{
    const double phi = latitude * kDeg;
    const double l = (longitude - centralMeridian) * kDeg;
    const double c = std::cos(phi);
    const double t = std::tan(phi);
    const double eta2 = kEp2 * c * c;
    const double lc2 = l * l * c * c;
    // The factor is 1 on the central meridian and grows with the square of the distance from it.
    // On the equator 1.5 degrees away it is about 1.000345, so a 100 m step must be 100.0345 m
    // long on the grid.
    return 1.0 + lc2 / 2.0 * (1.0 + eta2)
           + lc2 * lc2 / 24.0 * (5.0 - 4.0 * t * t + 14.0 * eta2 - 28.0 * t * t * eta2);
}

TransverseMercator::Geo TransverseMercator::moveAcross(double latitude, double longitude,
                                                       double heading, double distance)
{
    const double meridian = centralMeridianFor(longitude);
    const Grid from = forward(latitude, longitude, meridian);
    const double bearing = (heading + 90.0 - convergence(latitude, longitude, meridian)) * kDeg;
    const double step = distance * scaleFactor(latitude, longitude, meridian);
    Grid to = from;
    // Bearings run clockwise from grid north, so the sine goes to the easting and the cosine to
    // the northing. On the central meridian, heading 0 and distance 50 give bearing 90 and move
    // the easting by 50; a negative distance reverses both parts and lands to port.
    to.easting += std::sin(bearing) * step;
    to.northing += std::cos(bearing) * step;
    // The difference of two inverses: the series' own round-trip error (about a
    // millimetre) cancels, only the step is left.
    const Geo a = inverse(from, meridian);
    const Geo b = inverse(to, meridian);
    Geo out;
    out.latitude = latitude + (b.latitude - a.latitude);
    out.longitude = longitude + (b.longitude - a.longitude);
    return out;
}
