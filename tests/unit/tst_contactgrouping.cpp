// One object per thing on the seabed across lines: which contacts are offered as
// one, the operator's confirm and split, and the merged position and spread.
#include "GeodesicReference.h"
#include "geo/LocalGrid.h"
#include "survey/ContactGrouping.h"
#include "survey/ContactMeasure.h"

#include <QtTest>
#include <cmath>

using namespace ContactGrouping;

namespace {

// The position `east`, `north` metres from (lat, lon) on the ellipsoid.
Observation at(double lat, double lon, double east, double north, const char* line, int32_t group = 0)
{
    const GeodesicReference::LatLon p = GeodesicReference::destination(
        {lat, lon}, std::atan2(east, north) * 180.0 / 3.14159265358979323846, std::hypot(east, north));
    Observation o;
    o.latitude = p.lat;
    o.longitude = p.lon;
    o.line = line;
    o.groupId = group;
    return o;
}

// The objects as lists of their observations, e.g. "0 2|1|3".
QString shape(const std::vector<Object>& objects)
{
    QStringList parts;
    for (const Object& o : objects) {
        QStringList members;
        for (int i : o.observations)
            members << QString::number(i);
        parts << members.join(' ');
    }
    return parts.join('|');
}

} // namespace

class TstContactGrouping : public QObject
{
    Q_OBJECT

private slots:
    // The measuring grid against PROJ's geodesic: metres on it are metres on the
    // ellipsoid near its centre, at any place, across the 180th meridian too.
    void gridMatchesTheEllipsoid_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("Baltic") << 59.4 << 24.7;
        QTest::newRow("zone edge") << 45.0 << 12.0;
        QTest::newRow("south, west") << -41.3 << -73.1;
        QTest::newRow("antimeridian") << -16.5 << 179.9995;
        QTest::newRow("high north") << 78.2 << 15.6;
    }
    void gridMatchesTheEllipsoid()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const LocalGrid grid(longitude);
        double e0, n0;
        QVERIFY(grid.forward(latitude, longitude, e0, n0));
        for (double azimuth : {0.0, 37.0, 90.0, 200.0, 301.0}) {
            const GeodesicReference::LatLon p = GeodesicReference::destination({latitude, longitude}, azimuth, 150.0);
            double e, n, lat, lon;
            QVERIFY(grid.forward(p.lat, p.lon, e, n));
            QVERIFY2(std::abs(std::hypot(e - e0, n - n0) - 150.0) < 0.002, qPrintable(QString::number(std::hypot(e - e0, n - n0))));
            // The grid bearing of the step is the true azimuth less the convergence.
            double bearing = std::atan2(e - e0, n - n0) * 180.0 / 3.14159265358979323846;
            const double d = std::remainder(bearing - grid.gridHeading(latitude, longitude, azimuth), 360.0);
            QVERIFY2(std::abs(d) < 0.01, qPrintable(QString::number(d)));
            QVERIFY(grid.inverse(e, n, lat, lon));
            QVERIFY2(GeodesicReference::metres(p, {lat, lon}) < 1e-3, qPrintable(QString::number(GeodesicReference::metres(p, {lat, lon}))));
            QVERIFY(lon >= -180.0 && lon < 180.0);
        }
    }

    void offers_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QList<QPointF>>("offsets");   // m east, north of the place
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("objects");
        using P = QPointF;
        QTest::newRow("two lines, 2 m apart: one object")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(2, 0)} << QStringList{"a", "b"} << QList<int>{0, 0} << 3.0 << "0 1";
        QTest::newRow("3.5 m apart: two")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(0, 3.5)} << QStringList{"a", "b"} << QList<int>{0, 0} << 3.0 << "0|1";
        QTest::newRow("3.5 m apart with 5 m set: one")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(0, 3.5)} << QStringList{"a", "b"} << QList<int>{0, 0} << 5.0 << "0 1";
        QTest::newRow("same line, 1 m apart: two")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(1, 0)} << QStringList{"a", "a"} << QList<int>{0, 0} << 3.0 << "0|1";
        QTest::newRow("same line twice near a third: the nearer joins")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(1.5, 0), P(0.5, 0)} << QStringList{"a", "a", "b"}
            << QList<int>{0, 0, 0} << 3.0 << "0 2|1";
        QTest::newRow("chain across three lines")
            << -33.0 << 151.0 << QList<P>{P(0, 0), P(2.5, 0), P(5, 0)} << QStringList{"a", "b", "c"}
            << QList<int>{0, 0, 0} << 3.0 << "0 1 2";
        QTest::newRow("unknown lines are all different")
            << 0.0 << 0.0 << QList<P>{P(0, 0), P(1, 1)} << QStringList{"", ""} << QList<int>{0, 0} << 3.0 << "0 1";
        QTest::newRow("across the 180th meridian")
            << 10.0 << 180.0 << QList<P>{P(-1, 0), P(1, 0)} << QStringList{"a", "b"} << QList<int>{0, 0} << 3.0 << "0 1";
        QTest::newRow("confirmed stays one however far")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(40, 0)} << QStringList{"a", "b"} << QList<int>{4, 4} << 3.0 << "0 1";
        QTest::newRow("split stays alone")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(1, 0)} << QStringList{"a", "b"} << QList<int>{-1, 0} << 3.0 << "0|1";
        QTest::newRow("undecided joins a confirmed object")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(10, 0), P(11, 0)} << QStringList{"a", "b", "c"}
            << QList<int>{2, 2, 0} << 3.0 << "0 1 2";
        QTest::newRow("two confirmed objects are not joined through a third")
            << 60.0 << 25.0 << QList<P>{P(0, 0), P(4, 0), P(2, 0)} << QStringList{"a", "b", "c"}
            << QList<int>{1, 2, 0} << 3.0 << "0 2|1";
    }
    void offers()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QList<QPointF>, offsets);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, groups);
        QFETCH(double, distance);
        QFETCH(QString, objects);
        std::vector<Observation> obs;
        for (int i = 0; i < offsets.size(); ++i)
            obs.push_back(at(latitude, longitude, offsets[i].x(), offsets[i].y(), lines[i].toUtf8().constData(),
                             groups[i]));
        Options options;
        options.distance = distance;
        const std::vector<Object> got = group(obs, options);
        QCOMPARE(shape(got), objects);
        for (const Object& o : got) {
            // Merged positions stay on the earth's longitudes, never a mean of +-180.
            QVERIFY(o.longitude >= -180.0 && o.longitude < 180.0);
            QVERIFY(o.spread >= 0.0 && o.spread < 25.0);
        }
    }

    // The same object seen from two lines run in opposite directions: each line's
    // position is off along its own track (a layback error), the two in opposite
    // directions; offered as one contact, the merged place within 1 m of the truth.
    void oppositeLinesMergeOnTheTruth()
    {
        const double lat = 54.3, lon = 179.999995;   // the two sightings either side of the 180th meridian
        const LocalGrid grid(lon);
        double te, tn;
        grid.forward(lat, lon, te, tn);
        using namespace ContactMeasure;
        std::vector<Observation> obs;
        for (int dir = 0; dir < 2; ++dir) {
            // Both lines run 20 m south of the object, east (it lies to port) and then
            // west (to starboard).
            const double heading = dir == 0 ? 90.0 : 270.0;
            const double error = 1.2;   // the line places everything 1.2 m ahead of the truth
            PingPose ping;
            ping.heading = heading;
            ping.altitude = 7.0;
            ping.east = te + (dir == 0 ? error : -error);
            ping.north = tn - 20.0;
            Pick p;
            p.ping = ping;
            p.side = dir == 0 ? Side::Port : Side::Starboard;
            p.range = std::sqrt(20.0 * 20.0 + 7.0 * 7.0);
            const GroundPoint g = groundPoint(p);
            QVERIFY(g.known());
            QVERIFY2(std::abs(std::hypot(g.east - te, g.north - tn) - error) < 1e-6, qPrintable(QString("%1 %2").arg(g.east - te).arg(g.north - tn)));
            Observation o;
            QVERIFY(grid.inverse(g.east, g.north, o.latitude, o.longitude));
            o.line = dir == 0 ? "east.DB" : "west.DB";
            obs.push_back(o);
        }
        const std::vector<Object> got = group(obs);
        QCOMPARE(got.size(), size_t(1));
        QCOMPARE(got[0].observations.size(), size_t(2));
        QVERIFY(!got[0].decided);
        // Checked on the ellipsoid by PROJ's geodesic, not by the grid under test.
        const double off = GeodesicReference::metres({lat, lon}, {got[0].latitude, got[0].longitude});
        QVERIFY2(off < 1.0, qPrintable(QString::number(off)));
        QVERIFY2(std::abs(got[0].spread - 1.2) < 0.01, qPrintable(QString::number(got[0].spread)));

        // Confirmed: one group id for both, decided; split: each its own.
        const int32_t id = confirm(obs, got[0]);
        QVERIFY(id > 0);
        QCOMPARE(obs[0].groupId, id);
        QCOMPARE(obs[1].groupId, id);
        std::vector<Object> again = group(obs);
        QCOMPARE(again.size(), size_t(1));
        QVERIFY(again[0].decided);
        QCOMPARE(again[0].groupId, id);
        QCOMPARE(newGroupId(obs), id + 1);
        split(obs, again[0]);
        again = group(obs);
        QCOMPARE(again.size(), size_t(2));
        QVERIFY(again[0].decided && again[1].decided);
    }
};

QTEST_GUILESS_MAIN(TstContactGrouping)
#include "tst_contactgrouping.moc"
