// Positions computed in geo/, checked against PROJ called here: the across-track
// step against the geodesic direct problem, the UTM grid against PROJ's EPSG
// transform (with its convergence and scale factor measured on that grid), and
// distances along the ellipsoid against the meridian arc and the equator.
#include "geo/Geodesic.h"
#include "geo/TransverseMercator.h"
#include "geo/Utm.h"

#include "ProjGrid.h"

#include <QtTest>
#include <cmath>
#include <geodesic.h>
#include <proj.h>

namespace {

const geod_geodesic& wgs84()
{
    static const geod_geodesic g = [] {
        geod_geodesic out;
        geod_init(&out, 6378137.0, 1.0 / 298.257223563);
        return out;
    }();
    return g;
}

double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    double s = 0, a1 = 0, a2 = 0;
    geod_inverse(&wgs84(), lat1, lon1, lat2, lon2, &s, &a1, &a2);
    return s;
}

} // namespace

class TstGeo : public QObject
{
    Q_OBJECT

private slots:
    void acrossTrack_data();
    void acrossTrack();
    void starboardOfEastboundIsSouth();
    void utmGrid_data();
    void utmGrid();
    void ellipsoidDistance_data();
    void ellipsoidDistance();
    void metresPerDegree_data();
    void metresPerDegree();
};

void TstGeo::acrossTrack_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("distance");
    // 121.4: inside a 3-degree zone of the core's grid; 121.4999 and 121.5001: on
    // either side of the edge between the zones of 120 and 123 degrees, where the
    // convergence and the scale factor are largest.
    for (double lon : {121.4, 121.4999, 121.5001})
        for (double lat : {0.0, 30.0, 60.0})
            for (double heading : {0.0, 45.0, 90.0, 180.0, 270.0})
                for (double d : {50.0, 150.0})
                    QTest::addRow("lat %g lon %g heading %g %g m", lat, lon, heading, d) << lat << lon << heading << d;
    QTest::newRow("southern, port") << -45.25 << 170.9 << 135.0 << -150.0;
}

// The sample lands where PROJ's geodesic from the ping on the azimuth heading + 90
// (starboard) ends, to a centimetre.
void TstGeo::acrossTrack()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    QFETCH(double, distance);
    double lat = 0, lon = 0, azi = 0;
    geod_direct(&wgs84(), latitude, longitude, heading + 90.0, distance, &lat, &lon, &azi);
    const TransverseMercator::Geo g = TransverseMercator::moveAcross(latitude, longitude, heading, distance);
    const double error = metresBetween(lat, lon, g.latitude, g.longitude);
    QVERIFY2(error < 0.01, qPrintable(QStringLiteral("%1 m off").arg(error)));
}

// Heading east, starboard is south: the sample lies south of the ping, on its meridian.
void TstGeo::starboardOfEastboundIsSouth()
{
    const TransverseMercator::Geo g = TransverseMercator::moveAcross(30.5, 114.3, 90.0, 50.0);
    QVERIFY2(g.latitude < 30.5, qPrintable(QString::number(g.latitude, 'f', 9)));
    QVERIFY(std::fabs(metresBetween(30.5, 114.3, g.latitude, g.longitude) - 50.0) < 0.01);
    QVERIFY(std::fabs(metresBetween(30.5, 114.3, g.latitude, 114.3) - 50.0) < 0.01);
}

void TstGeo::utmGrid_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("south");
    QTest::newRow("east china sea") << 30.5 << 121.4 << 51 << false;
    QTest::newRow("west of a zone edge, 60 N") << 60.0 << 5.999 << 31 << false;
    QTest::newRow("east of a zone edge, 60 N") << 60.0 << 6.001 << 32 << false;
    QTest::newRow("south atlantic") << -33.9 << 18.4 << 34 << true;
    QTest::newRow("west of the antimeridian") << -45.25 << 179.99 << 60 << true;
    QTest::newRow("east of the antimeridian") << 10.0 << -179.99 << 1 << false;
}

// Zone, EPSG code, forward and inverse agree with PROJ's EPSG definition; the
// convergence and the scale factor are those of the grid: a metre true north
// (PROJ's geodesic) lands at grid bearing -convergence, scale factor metres long.
void TstGeo::utmGrid()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, zone);
    QFETCH(bool, south);
    QCOMPARE(Utm::zoneFor(longitude), zone);
    const Utm utm(zone, south);
    QVERIFY(utm.ok());
    QCOMPARE(utm.epsg(), (south ? 32700 : 32600) + zone);
    int z = 0;
    bool s = !south;
    QVERIFY(Utm::fromEpsg(utm.epsg(), z, s));
    QCOMPARE(z, zone);
    QCOMPARE(s, south);

    const ProjGrid epsg(utm.epsg());
    QVERIFY(epsg.ok());
    double e = 0, n = 0, we = 0, wn = 0;
    QVERIFY(utm.forward(latitude, longitude, e, n));
    epsg.forward(latitude, longitude, we, wn);
    QVERIFY2(std::hypot(e - we, n - wn) < 0.001, qPrintable(QStringLiteral("%1 %2").arg(e - we).arg(n - wn)));
    double lat = 0, lon = 0;
    QVERIFY(utm.inverse(we, wn, lat, lon));
    QVERIFY(metresBetween(lat, lon, latitude, longitude) < 0.001);

    double nlat = 0, nlon = 0, azi = 0;
    geod_direct(&wgs84(), latitude, longitude, 0.0, 1.0, &nlat, &nlon, &azi);
    double ne = 0, nn = 0;
    epsg.forward(nlat, nlon, ne, nn);
    const double bearing = std::atan2(ne - we, nn - wn) * 180.0 / M_PI;
    QVERIFY2(std::fabs(bearing + utm.convergence(latitude, longitude)) < 1e-5,
             qPrintable(QStringLiteral("%1 %2").arg(bearing).arg(utm.convergence(latitude, longitude))));
    QVERIFY(std::fabs(std::hypot(ne - we, nn - wn) - utm.scaleFactor(latitude, longitude)) < 1e-6);
}

void TstGeo::ellipsoidDistance_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lon1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lon2");
    QTest::addColumn<double>("metres");
    // The meridian arc of the first degree from the equator, and one degree of the
    // equator (a x pi / 180): where a sphere is off by 600 m and 124 m.
    QTest::newRow("meridian, first degree") << 0.0 << 10.0 << 1.0 << 10.0 << 110574.38855779878;
    QTest::newRow("equator, one degree") << 0.0 << 10.0 << 0.0 << 11.0 << 111319.49079327357;
    QTest::newRow("across the antimeridian") << 0.0 << 179.5 << 0.0 << -179.5 << 111319.49079327357;
    QTest::newRow("same point") << 30.5 << 121.4 << 30.5 << 121.4 << 0.0;
}

void TstGeo::ellipsoidDistance()
{
    QFETCH(double, lat1);
    QFETCH(double, lon1);
    QFETCH(double, lat2);
    QFETCH(double, lon2);
    QFETCH(double, metres);
    const double d = Geodesic::distance(lat1, lon1, lat2, lon2);
    QVERIFY2(std::fabs(d - metres) < 1e-6, qPrintable(QString::number(d, 'f', 6)));
}

void TstGeo::metresPerDegree_data()
{
    QTest::addColumn<double>("latitude");
    QTest::newRow("equator") << 0.0;
    QTest::newRow("Beijing") << 39.925;
    QTest::newRow("60 S") << -60.0;
}

// A degree of latitude and of longitude, as the fit to the view uses them: a
// thousandth of a degree about the latitude, measured by PROJ, times a thousand.
void TstGeo::metresPerDegree()
{
    QFETCH(double, latitude);
    const double northSouth = 1000.0 * metresBetween(latitude - 0.0005, 20.0, latitude + 0.0005, 20.0);
    const double eastWest = 1000.0 * metresBetween(latitude, 19.9995, latitude, 20.0005);
    QVERIFY2(std::fabs(Geodesic::metresPerDegreeLatitude(latitude) - northSouth) < 0.001,
             qPrintable(QString::number(Geodesic::metresPerDegreeLatitude(latitude) - northSouth)));
    QVERIFY2(std::fabs(Geodesic::metresPerDegreeLongitude(latitude) - eastWest) < 0.001,
             qPrintable(QString::number(Geodesic::metresPerDegreeLongitude(latitude) - eastWest)));
}

QTEST_GUILESS_MAIN(TstGeo)
#include "tst_geo.moc"
