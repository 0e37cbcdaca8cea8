// ctest-link: oq_sonar_sim
// The simulator's world: a seabed fixed on the earth seen from the towfish's pose,
// objects of known size with the echo and shadow the geometry gives, the uniform
// seabed whose level depends on range alone, and the survey lines the vessel runs.

#include "SimGpsFeed.h"
#include "SimObject.h"
#include "SimSeabed.h"
#include "SimVesselTrack.h"
#include "SimWorldCli.h"
#include "SonarSimulator.h"
#include "GeodesicReference.h"

#include "netClass/Socket.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<uint8_t> render(const sim::SimSeabed& seabed, const sim::SimSeabed::Pose& pose, uint32_t ping,
                            const sim::SonarSettings& s, uint32_t rows)
{
    std::vector<uint8_t> out(size_t(rows) * 3);
    seabed.renderPing(pose, ping, s, rows, out.data());
    return out;
}

// The echo strength a byte stands for (the simulator's mapping undone; a
// saturated byte as the least it can stand for).
double linear(int v) { return -std::log(1.0 - std::min(v, 254) / 255.0) / 1.6; }

// A sample clearly brighter than the bare seabed's, or clearly darker.
bool echo(int v, int ref) { return v > ref * 1.4 + 10; }
bool dark(int v, int ref) { return ref >= 12 && linear(v) < linear(ref) * 0.35; }

// What one side of a ping shows of an object against the same ping without it:
// ground ranges of the first echo sample, of the first shadow sample after it and
// of the first sample past the shadow (the end of the range when it runs out).
struct Seen {
    double echoAt = -1, shadowFrom = -1, shadowTo = -1;
};

Seen look(const std::vector<uint8_t>& with, const std::vector<uint8_t>& bare, int side, double range, double alt,
          uint32_t rows)
{
    const double reso = range / rows;
    auto ground = [&](uint32_t k) {
        const double r = (k + 0.5) * reso;
        return r > alt ? std::sqrt(r * r - alt * alt) : 0.0;
    };
    Seen s;
    uint32_t k = 0;
    for (; k < rows; ++k) {
        if ((k + 0.5) * reso > alt + 1.0 && echo(with[k * 3 + side], bare[k * 3 + side])) {
            s.echoAt = ground(k);
            break;
        }
    }
    for (; k < rows && s.shadowFrom < 0; ++k) {
        if (dark(with[k * 3 + side], bare[k * 3 + side]))
            s.shadowFrom = ground(k);
    }
    for (; k < rows; ++k) {
        if (!dark(with[k * 3 + side], bare[k * 3 + side]) && bare[k * 3 + side] >= 12)
            break;
    }
    s.shadowTo = k < rows ? ground(k) : std::sqrt(range * range - alt * alt);
    return s;
}

} // namespace

class TestSimWorld : public QObject
{
    Q_OBJECT

private slots:
    // A single ping across an object lying along the track: the echo starts where
    // the ray reaches the object and the shadow runs from its back to where the
    // ray grazing its top meets the seabed, g * A / (A - h); nothing comes back
    // beyond an object as high as the towfish.
    void echoAndShadowWhereTheGeometrySays_data()
    {
        QTest::addColumn<QString>("spec");      // object as --object takes it, E,N filled in
        QTest::addColumn<int>("side");          // 0 port, 1 starboard
        QTest::addColumn<double>("ground");     // m from the track to the object's axis
        QTest::addColumn<double>("altitude");
        QTest::addColumn<double>("heading");    // of the towfish and the object's axis
        QTest::addColumn<double>("range");
        QTest::addColumn<bool>("textured");
        QTest::newRow("box starboard, 2 m high at 20 m") << "box:%1,%2,12,2,2" << 1 << 20.0 << 8.0 << 0.0 << 50.0 << false;
        QTest::newRow("box port, heading 135") << "box:%1,%2,12,3,1,135" << 0 << 15.0 << 5.0 << 135.0 << 50.0 << false;
        QTest::newRow("tall box, long shadow") << "box:%1,%2,12,1.5,4,290" << 1 << 12.0 << 6.0 << 290.0 << 75.0 << false;
        QTest::newRow("cylinder starboard") << "cylinder:%1,%2,10,1.5,0" << 1 << 25.0 << 8.0 << 0.0 << 50.0 << false;
        QTest::newRow("cylinder port, heading 250") << "cylinder:%1,%2,10,2.5,250" << 0 << 30.0 << 10.0 << 250.0 << 100.0 << false;
        QTest::newRow("box on the textured seabed") << "box:%1,%2,12,2,1.5,45" << 1 << 18.0 << 7.0 << 45.0 << 50.0 << true;
        QTest::newRow("higher than the towfish: no echo beyond")
            << "box:%1,%2,12,2,9,10" << 0 << 20.0 << 8.0 << 10.0 << 50.0 << false;
    }

    void echoAndShadowWhereTheGeometrySays()
    {
        QFETCH(QString, spec);
        QFETCH(int, side);
        QFETCH(double, ground);
        QFETCH(double, altitude);
        QFETCH(double, heading);
        QFETCH(double, range);
        QFETCH(bool, textured);
        const double fishE = 130.0, fishN = -70.0;
        const double h = heading * kPi / 180.0, sign = side == 0 ? -1.0 : 1.0;
        const double e = fishE + sign * ground * std::cos(h), n = fishN - sign * ground * std::sin(h);
        sim::SimObject object;
        std::string why;
        QVERIFY2(sim::SimObject::parse(spec.arg(e, 0, 'f', 6).arg(n, 0, 'f', 6).toStdString(), &object, &why), why.c_str());

        sim::SimSeabed::Config bare;
        bare.kind = textured ? sim::SimSeabed::Kind::Textured : sim::SimSeabed::Kind::Uniform;
        bare.wreck = false;
        bare.altitude = altitude;
        sim::SimSeabed::Config with = bare;
        with.objects = {object};
        sim::SonarSettings s;
        s.range = float(range);
        const uint32_t rows = 2000;
        const sim::SimSeabed seabed(with), bareSeabed(bare);
        const sim::SimSeabed::Pose pose = seabed.poseAt(fishE, fishN, heading, range);
        QCOMPARE(pose.altitude, altitude);
        const Seen seen = look(render(seabed, pose, 77, s, rows), render(bareSeabed, pose, 77, s, rows), side, range,
                               altitude, rows);

        // The geometry, worked out here: the footprint across the ray and the
        // farthest point where a ray over its top reaches the seabed again.
        const double half = object.width / 2.0, nearEdge = ground - half, farEdge = ground + half;
        double shadowEnd = farEdge;
        for (int k = 0; k <= 2000; ++k) {
            const double v = -half + 2.0 * half * k / 2000.0;
            const double z = object.kind == sim::SimObject::Kind::Box ? object.height
                                                                        : half + std::sqrt(std::max(0.0, half * half - v * v));
            shadowEnd = std::max(shadowEnd, z < altitude ? (ground + v) * altitude / (altitude - z) : 1e9);
        }
        shadowEnd = std::min(shadowEnd, std::sqrt(range * range - altitude * altitude));
        // Two samples, in ground range, at the edge looked at.
        auto tolerance = [&](double g) {
            return 2.0 * (range / rows) * std::sqrt(g * g + altitude * altitude) / g + 1e-6;
        };
        const QString got = QStringLiteral("echo %1 (%2), shadow %3..%4 (%5..%6)")
                                .arg(seen.echoAt).arg(nearEdge).arg(seen.shadowFrom).arg(seen.shadowTo)
                                .arg(farEdge).arg(shadowEnd);
        QVERIFY2(std::fabs(seen.echoAt - nearEdge) <= tolerance(nearEdge), qPrintable(got));
        QVERIFY2(std::fabs(seen.shadowFrom - farEdge) <= tolerance(farEdge), qPrintable(got));
        QVERIFY2(std::fabs(seen.shadowTo - shadowEnd) <= tolerance(shadowEnd), qPrintable(got));

        // The other side of the same ping does not see it.
        const Seen other = look(render(seabed, pose, 77, s, rows), render(bareSeabed, pose, 77, s, rows), 1 - side,
                                range, altitude, rows);
        QCOMPARE(other.echoAt, -1.0);
    }

    // An object in the shadow of a taller one nearer the sonar shows only what
    // stands above the grazing ray, whichever of the two was named first. The
    // front box (3 m at 15..16 m, towfish 8 m up) hides the seabed to 25.6 m; the
    // ray is 8 x (1 - 20 / 25.6) = 1.75 m up at 20 m.
    void hiddenInAnotherObjectsShadow_data()
    {
        QTest::addColumn<double>("rearHeight");
        QTest::addColumn<bool>("rearFirst");
        QTest::addColumn<bool>("seen");
        QTest::newRow("low, named first") << 0.5 << true << false;
        QTest::newRow("low, named last") << 0.5 << false << false;
        QTest::newRow("above the ray, named first") << 3.0 << true << true;
        QTest::newRow("above the ray, named last") << 3.0 << false << true;
    }

    void hiddenInAnotherObjectsShadow()
    {
        QFETCH(double, rearHeight);
        QFETCH(bool, rearFirst);
        QFETCH(bool, seen);
        sim::SimObject front, rear;
        std::string why;
        QVERIFY(sim::SimObject::parse("box:15.5,0,10,1,3", &front, &why));
        QVERIFY(sim::SimObject::parse("box:20.5,0,10,1," + std::to_string(rearHeight), &rear, &why));
        sim::SimSeabed::Config bare;
        bare.kind = sim::SimSeabed::Kind::Uniform;
        bare.altitude = 8.0;
        sim::SimSeabed::Config with = bare, frontOnly = bare;
        with.objects = rearFirst ? std::vector<sim::SimObject>{rear, front} : std::vector<sim::SimObject>{front, rear};
        frontOnly.objects = {front};
        sim::SonarSettings s;
        s.range = 50;
        const uint32_t rows = 2000;
        const sim::SimSeabed seabed(with), reference(frontOnly);
        const sim::SimSeabed::Pose pose = seabed.poseAt(0, 0, 0, s.range);
        const std::vector<uint8_t> a = render(seabed, pose, 5, s, rows), b = render(reference, pose, 5, s, rows);
        int brighter = 0, darker = 0;
        for (uint32_t k = 0; k < rows; ++k) {
            const double r = (k + 0.5) * s.range / rows;
            const double g = r > 8.0 ? std::sqrt(r * r - 64.0) : 0.0;
            if (g < 19.9 || g > 21.1) {
                // As the front box alone leaves it; a rear box above the ray casts
                // a shadow of its own beyond it.
                if (g < 19.9 || !seen)
                    QCOMPARE(a[k * 3 + 1], b[k * 3 + 1]);
            } else if (a[k * 3 + 1] > b[k * 3 + 1] * 3)
                ++brighter;
            else if (a[k * 3 + 1] < b[k * 3 + 1])
                ++darker;
        }
        QCOMPARE(darker, 0);
        QVERIFY2(seen ? brighter > 30 : brighter == 0, qPrintable(QString::number(brighter)));
    }

    // Two lines of opposite direction, at any heading, pass one object: each puts
    // its echo at the object's true place on the earth.
    void twoLinesSeeTheObjectInOnePlace_data()
    {
        QTest::addColumn<double>("surveyHeading");
        QTest::newRow("north") << 0.0;
        QTest::newRow("heading 60") << 60.0;
        QTest::newRow("heading 203") << 203.0;
    }

    void twoLinesSeeTheObjectInOnePlace()
    {
        QFETCH(double, surveyHeading);
        sim::SimVesselTrack::Config tc;
        tc.lines = 2;
        tc.lineSpacing = 30.0;
        tc.lineLength = 120.0;
        tc.heading = surveyHeading;
        const sim::SimVesselTrack track(tc);
        // Halfway between the lines, halfway along: 15 m right of the first line.
        const double H = surveyHeading * kPi / 180.0;
        const double objE = 15.0 * std::cos(H) + 60.0 * std::sin(H), objN = -15.0 * std::sin(H) + 60.0 * std::cos(H);
        sim::SimObject box;
        box.east = objE;
        box.north = objN;
        box.length = 4.0;
        box.width = 2.0;
        box.height = 1.0;
        box.heading = 33.0;
        sim::SimSeabed::Config bare;
        bare.kind = sim::SimSeabed::Kind::Uniform;
        sim::SimSeabed::Config with = bare;
        with.objects = {box};
        const sim::SimSeabed seabed(with), bareSeabed(bare);
        sim::SonarSettings s;
        s.range = 40;
        const uint32_t rows = 800;
        const double reso = s.range / rows;

        double sumE[3] = {}, sumN[3] = {};
        int count[3] = {};
        uint32_t ping = 0;
        for (double d = 0; d < track.surveyLength(); d += 0.25, ++ping) {
            const sim::SimVesselTrack::State st = track.atDistance(d);
            if (st.line == 0)
                continue;
            const sim::SimSeabed::Pose pose = seabed.poseAt(st.east, st.north, st.heading, s.range);
            const std::vector<uint8_t> a = render(seabed, pose, ping, s, rows), b = render(bareSeabed, pose, ping, s, rows);
            const double h = st.heading * kPi / 180.0;
            for (int side = 0; side < 2; ++side) {
                const double sign = side == 0 ? -1.0 : 1.0;
                for (uint32_t k = 0; k < rows; ++k) {
                    const double r = (k + 0.5) * reso;
                    if (r < pose.altitude + 1.0 || !echo(a[k * 3 + side], b[k * 3 + side]))
                        continue;
                    const double g = std::sqrt(r * r - pose.altitude * pose.altitude);
                    sumE[st.line] += st.east + sign * g * std::cos(h);
                    sumN[st.line] += st.north - sign * g * std::sin(h);
                    ++count[st.line];
                }
            }
        }
        for (int line = 1; line <= 2; ++line) {
            QVERIFY2(count[line] > 50, qPrintable(QStringLiteral("line %1: %2 echo samples").arg(line).arg(count[line])));
            const double e = sumE[line] / count[line], n = sumN[line] / count[line];
            QVERIFY2(std::hypot(e - objE, n - objN) < 0.3,
                     qPrintable(QStringLiteral("line %1 puts it at %2,%3, truth %4,%5").arg(line).arg(e).arg(n).arg(objE).arg(objN)));
        }
    }

    // The uniform seabed: the same level at the same ground range wherever the
    // towfish is, whichever way it heads, whatever the ping; smoothly darker with
    // range; only a small speckle about it.
    void uniformSeabedDependsOnRangeAlone()
    {
        sim::SimSeabed::Config c;
        c.kind = sim::SimSeabed::Kind::Uniform;
        const sim::SimSeabed seabed(c);
        sim::SonarSettings s;
        s.range = 50;
        const uint32_t rows = 1000, band = 10;
        const struct { double e, n, heading; uint32_t ping; } poses[] = {
            {0, 0, 0, 1}, {250, -40, 90, 17}, {-900, 3100, 213.5, 4242}, {21, 57, 18.3, 90000}, {5, 5, 359, 123456}};
        const sim::SimSeabed::Pose first = seabed.poseAt(0, 0, 0, s.range);
        const uint32_t from = uint32_t((first.altitude + 1.5) / (s.range / rows)) + 1;
        std::vector<double> reference;
        for (const auto& p : poses) {
            const sim::SimSeabed::Pose pose = seabed.poseAt(p.e, p.n, p.heading, s.range);
            QCOMPARE(pose.altitude, first.altitude);
            const std::vector<uint8_t> px = render(seabed, pose, p.ping, s, rows);
            std::vector<double> means;
            for (uint32_t k = from; k + band <= rows; k += band) {
                for (int side = 0; side < 2; ++side) {
                    double sum = 0;
                    for (uint32_t j = k; j < k + band; ++j)
                        sum += px[j * 3 + side];
                    const double mean = sum / band;
                    for (uint32_t j = k; j < k + band; ++j)
                        QVERIFY2(std::fabs(px[j * 3 + side] - mean) <= 0.12 * mean + 1.0,
                                 qPrintable(QStringLiteral("row %1: %2 about %3").arg(j).arg(px[j * 3 + side]).arg(mean)));
                    means.push_back(mean);
                }
            }
            for (size_t i = 2; i < means.size(); ++i)
                QVERIFY2(means[i] <= means[i - 2] * 1.05, qPrintable(QStringLiteral("band %1 brighter than the one before").arg(i / 2)));
            QVERIFY(means.front() > 2 * means.back());
            if (reference.empty()) {
                reference = means;
                continue;
            }
            for (size_t i = 0; i < means.size(); ++i)
                QVERIFY2(std::fabs(means[i] - reference[i]) <= 0.05 * reference[i] + 1.0,
                         qPrintable(QStringLiteral("band %1: %2 here, %3 at the origin").arg(i / 2).arg(means[i]).arg(reference[i])));
        }
    }

    // The textured seabed is the world's, not the line's: the same ground seen
    // from two lines of opposite direction shows the same pattern (speckle apart).
    void texturedSeabedIsFixedOnTheEarth()
    {
        sim::SimSeabed::Config c;
        c.altitude = 6.0;
        c.wreck = false;
        const sim::SimSeabed seabed(c);
        sim::SonarSettings s;
        s.range = 40;
        const uint32_t rows = 800;
        const double reso = s.range / rows;
        // Lines 30 m apart heading 120 and 300: the strip halfway is seen by both
        // at 15 m. Mean level on 1 m cells along that strip from each line.
        const double H = 120.0 * kPi / 180.0;
        const int cells = 60;
        std::vector<double> sum[2] = {std::vector<double>(cells), std::vector<double>(cells)};
        std::vector<int> n[2] = {std::vector<int>(cells), std::vector<int>(cells)};
        for (int line = 0; line < 2; ++line) {
            const double heading = line == 0 ? 120.0 : 300.0;
            for (int step = 0; step < cells * 8; ++step) {
                const double along = step / 8.0;
                // Line 0 along H from the origin, line 1 back along it 30 m to its right.
                const double x = line == 0 ? 0.0 : 30.0, y = line == 0 ? along : cells - along;
                const double e = x * std::cos(H) + y * std::sin(H), nn = -x * std::sin(H) + y * std::cos(H);
                const sim::SimSeabed::Pose pose = seabed.poseAt(e, nn, heading, s.range);
                std::vector<uint8_t> px = render(seabed, pose, uint32_t(step * 31 + line * 7777), s, rows);
                const int side = line == 0 ? 1 : 1;   // both look to the strip on their right
                const double g = 15.0, r = std::sqrt(g * g + pose.altitude * pose.altitude);
                const auto k = uint32_t(r / reso);
                const int cell = std::clamp(int(std::floor(y)), 0, cells - 1);
                for (uint32_t j = k - 2; j <= k + 2; ++j) {
                    sum[line][size_t(cell)] += px[j * 3 + side];
                    ++n[line][size_t(cell)];
                }
            }
        }
        std::vector<double> a(cells), b(cells);
        for (int i = 0; i < cells; ++i) {
            a[size_t(i)] = sum[0][size_t(i)] / n[0][size_t(i)];
            b[size_t(i)] = sum[1][size_t(i)] / n[1][size_t(i)];
        }
        auto correlation = [](const std::vector<double>& x, const std::vector<double>& y, int shift) {
            double mx = 0, my = 0;
            int m = 0;
            for (size_t i = 0; i + size_t(shift) < x.size(); ++i, ++m)
                mx += x[i], my += y[i + size_t(shift)];
            mx /= m, my /= m;
            double sxy = 0, sxx = 0, syy = 0;
            for (size_t i = 0; i + size_t(shift) < x.size(); ++i) {
                sxy += (x[i] - mx) * (y[i + size_t(shift)] - my);
                sxx += (x[i] - mx) * (x[i] - mx);
                syy += (y[i + size_t(shift)] - my) * (y[i + size_t(shift)] - my);
            }
            return sxy / std::sqrt(sxx * syy);
        };
        const double same = correlation(a, b, 0), shifted = correlation(a, b, 7);
        QVERIFY2(same > 0.6 && same > shifted + 0.3,
                 qPrintable(QStringLiteral("correlation %1 in place, %2 shifted 7 m").arg(same).arg(shifted)));
    }

    // The lawnmower: lines along the survey heading, each the spacing to the right
    // of the one before, a skipped line left out (a gap of two spacings), and the
    // vessel at rest at the end of the last line.
    void surveyLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("skip");
        QTest::addColumn<double>("heading");
        QTest::addColumn<QList<int>>("run");
        QTest::newRow("4 lines north") << 4 << 0 << 0.0 << QList<int>{1, 2, 3, 4};
        QTest::newRow("4 lines, line 3 skipped, heading 75") << 4 << 3 << 75.0 << QList<int>{1, 2, 4};
        QTest::newRow("5 lines, line 2 skipped, heading 310") << 5 << 2 << 310.0 << QList<int>{1, 3, 4, 5};
    }

    void surveyLines()
    {
        QFETCH(int, lines);
        QFETCH(int, skip);
        QFETCH(double, heading);
        QFETCH(QList<int>, run);
        sim::SimVesselTrack::Config c;
        c.lines = lines;
        c.skipLine = skip;
        c.heading = heading;
        c.lineLength = 100.0;
        c.lineSpacing = 25.0;
        QCOMPARE(std::string(sim::SimVesselTrack::problem(c)), std::string());
        const sim::SimVesselTrack track(c);
        const double H = heading * kPi / 180.0;
        const double ae = std::sin(H), an = std::cos(H), re = std::cos(H), rn = -std::sin(H);   // along, right
        const GeodesicReference::LatLon origin{c.originLatitude, c.originLongitude};
        QList<int> seen;
        sim::SimVesselTrack::State before = track.atDistance(0.0);
        for (double d = 0; d <= track.surveyLength(); d += 1.0) {
            const sim::SimVesselTrack::State st = track.atDistance(d);
            // One unbroken track: a metre run is a metre on the ground (a little
            // less on the curve of a turn).
            QVERIFY2(std::hypot(st.east - before.east, st.north - before.north) <= 1.0 + 1e-6, qPrintable(QString::number(d)));
            before = st;
            if (st.line == 0)
                continue;
            if (seen.isEmpty() || seen.back() != st.line)
                seen << st.line;
            const double across = st.east * re + st.north * rn, along = st.east * ae + st.north * an;
            QVERIFY2(std::fabs(across - (st.line - 1) * c.lineSpacing) < 1e-6, qPrintable(QString::number(d)));
            QVERIFY(along > -1e-6 && along < c.lineLength + 1e-6);
            const double dh = std::fmod(st.heading - heading + 360.0, 360.0);
            QVERIFY2(std::fabs(dh) < 1e-6 || std::fabs(dh - 180.0) < 1e-6 || std::fabs(dh - 360.0) < 1e-6,
                     qPrintable(QString::number(st.heading)));
            // Latitude and longitude are that place on the ellipsoid.
            const double dist = std::hypot(st.east, st.north);
            const GeodesicReference::LatLon p = GeodesicReference::destination(
                origin, std::atan2(st.east, st.north) * 180.0 / kPi, dist);
            QVERIFY(GeodesicReference::metres(p, {st.latitude, st.longitude}) < 0.01);
        }
        QCOMPARE(seen, run);
        // Runs alternate direction; the last ends at its far or near end and stays.
        const sim::SimVesselTrack::State end = track.atDistance(track.surveyLength() + 500.0);
        QCOMPARE(end.speed, 0.0);
        QCOMPARE(end.line, run.back());
        const double endAlong = end.east * ae + end.north * an;
        QVERIFY(std::fabs(endAlong - (run.size() % 2 == 1 ? c.lineLength : 0.0)) < 1e-6);
        QVERIFY(track.at(1.0).speed > 0);
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");   // empty: accepted
        QTest::newRow("survey with a gap and two objects")
            << QStringList{"--survey-lines", "4", "--skip-line", "3", "--survey-heading", "45", "--object",
                           "box:20,50,4,2,1.5,30", "--object", "cylinder:60,80,6,1"} << "";
        QTest::newRow("uniform seabed") << QStringList{"--seabed", "uniform", "--altitude", "10"} << "";
        QTest::newRow("unknown seabed") << QStringList{"--seabed", "rocky"} << "--seabed takes textured or uniform";
        QTest::newRow("skip the first line") << QStringList{"--survey-lines", "4", "--skip-line", "1"} << "skipped line";
        QTest::newRow("skip without lines") << QStringList{"--skip-line", "2"} << "skipped line";
        QTest::newRow("negative spacing") << QStringList{"--line-spacing", "-5"} << "line spacing";
        QTest::newRow("unknown kind") << QStringList{"--object", "sphere:1,2,3"} << "box or cylinder";
        QTest::newRow("box without height") << QStringList{"--object", "box:1,2,3,4"} << "E,N,LENGTH,WIDTH,HEIGHT";
        QTest::newRow("not a number") << QStringList{"--object", "cylinder:1,2,x,4"} << "\"x\" is not a number";
        QTest::newRow("zero size") << QStringList{"--object", "box:1,2,3,0,1"} << "sizes must be";
        QTest::newRow("nan") << QStringList{"--object", "box:nan,2,3,1,1"} << "is not a number";
        QTest::newRow("missing file") << QStringList{"--objects-file", "/nonexistent/objects.csv"} << "cannot read";
    }

    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QCommandLineParser p;
        sim::SimWorldCli cli;
        cli.addOptions(p);
        QVERIFY2(p.parse(QStringList{"sonar-sim"} + args), qPrintable(p.errorText()));
        sim::SimVesselTrack::Config track;
        sim::SimSeabed::Config seabed;
        std::string truth;
        QString why;
        const bool ok = cli.track(p, &track, &why) && cli.seabed(p, &seabed, &truth, &why);
        if (error.isEmpty()) {
            QVERIFY2(ok, qPrintable(why));
        } else {
            QVERIFY(!ok);
            QVERIFY2(why.contains(error), qPrintable(why));
        }
    }

    // The executable hands the survey to the vessel its GPS feed and its sonar
    // follow, and writes the objects' truth before it streams.
    void executableRunsTheSurvey()
    {
        QTemporaryDir dir;
        net::Socket rx(net::Socket::Type::Udp);
        QVERIFY(rx.bind(net::SocketAddress::loopback(0)));
        rx.setReceiveTimeout(100);
        QProcess simulator;
        simulator.start(QString::fromLocal8Bit(qgetenv("OQ_BINARY_DIR")) + "/tools/sonar-sim/sonar-sim",
                        {"--address", "127.0.0.1", "--discovery-port", "0", "--command-port", "0", "--gps-udp",
                         QStringLiteral("127.0.0.1:%1").arg(rx.localAddress()->port), "--gps-rate", "10", "--speed", "5",
                         "--survey-lines", "4", "--skip-line", "3", "--line-length", "300", "--survey-heading", "30",
                         "--seabed", "uniform", "--object", "box:20,150,6,2,1.5,30", "--objects-truth",
                         dir.filePath("objects.csv"), "--duration", "3"});
        QVERIFY2(simulator.waitForStarted(), qPrintable(simulator.errorString()));
        QList<double> courses;
        std::vector<char> buf(2048);
        QDeadlineTimer deadline(4000);
        while (courses.size() < 5 && !deadline.hasExpired()) {
            const long n = rx.recvFrom(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
            if (n <= 0)
                continue;
            for (const QByteArray& line : QByteArray(buf.data(), int(n)).split('\n')) {
                const QList<QByteArray> f = line.split(',');
                if (line.startsWith("$GPRMC") && f.size() > 8 && f[2] == "A")
                    courses << f[8].toDouble();
            }
        }
        QVERIFY(simulator.waitForFinished(6000));
        QCOMPARE(simulator.exitCode(), 0);
        QVERIFY2(courses.size() >= 5, qPrintable(QString::number(courses.size())));
        for (const double c : courses)
            QCOMPARE(c, 30.0);   // on the first line, along the survey heading
        const QByteArray out = simulator.readAllStandardOutput();
        // 3 lines of 300 m, a turn of 20 m radius and a wide one of 40 m.
        QVERIFY2(out.contains(QByteArray("survey: 4 lines, ") + QByteArray::number(qRound(900 + kPi * 60)) + " m"), out.constData());
        QFile truth(dir.filePath("objects.csv"));
        QVERIFY(truth.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = truth.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);   // the uniform seabed has no wreck
        QVERIFY2(lines[1].startsWith("box,") && lines[1].endsWith(",20.000,150.000,6.000,2.000,1.500,30.00"), lines[1].constData());
    }

    // An objects file: comments and blank lines skipped, a bad line named; the
    // truth of every object on the seabed (the wreck too) at its place on the earth.
    void objectsFileAndTruth()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("objects.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# kind, E, N, sizes, heading\n\nbox,30,40,5,2,1.5,90\ncylinder:-12.5,200,8,1.2\n");
        f.close();
        std::vector<sim::SimObject> objects;
        std::string why;
        QVERIFY2(sim::SimObject::parseFile(path.toStdString(), &objects, &why), why.c_str());
        QCOMPARE(objects.size(), size_t(2));
        QCOMPARE(objects[0].heading, 90.0);
        QCOMPARE(objects[1].height, 1.2);

        QVERIFY(f.open(QIODevice::Append));
        f.write("box,1,2,3\n");
        f.close();
        QVERIFY(!sim::SimObject::parseFile(path.toStdString(), &objects, &why));
        QVERIFY2(QString::fromStdString(why).contains("line 5"), why.c_str());
        QCOMPARE(objects.size(), size_t(2));

        sim::SonarSimOptions o;
        o.discoveryPort = o.commandPort = 0;
        sim::SimVesselTrack::Config track;
        track.originLatitude = -33.9;
        track.originLongitude = 151.2;
        o.frames.track = track;
        o.frames.seabed.objects = objects;
        o.frames.objectsTruthFile = dir.filePath("truth.csv").toStdString();
        sim::SonarSimulator sonar(o);
        QVERIFY2(sonar.start(&why), why.c_str());
        sonar.stop();
        QFile t(dir.filePath("truth.csv"));
        QVERIFY(t.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = t.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QByteArray("kind,latitude,longitude,east,north,length,width,height,heading"));
        const QList<QByteArray> expectKinds{"wreck", "box", "cylinder"};
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> v = lines[i].split(',');
            QCOMPARE(v.size(), 9);
            QCOMPARE(v[0], expectKinds[i - 1]);
            const double e = v[3].toDouble(), n = v[4].toDouble();
            const GeodesicReference::LatLon p = GeodesicReference::destination(
                {track.originLatitude, track.originLongitude}, std::atan2(e, n) * 180.0 / kPi, std::hypot(e, n));
            QVERIFY(GeodesicReference::metres(p, {v[1].toDouble(), v[2].toDouble()}) < 0.01);
        }
        QCOMPARE(lines[2], QByteArray::fromStdString(objects[0].truthLine(track.originLatitude, track.originLongitude)).trimmed());

        o.frames.objectsTruthFile = "/nonexistent/dir/truth.csv";
        sim::SonarSimulator refused(o);
        QVERIFY(!refused.start(&why));
        QVERIFY2(QString::fromStdString(why).contains("objects truth"), why.c_str());

        // A survey that cannot be run is refused, not run as some other survey.
        o.frames.objectsTruthFile.clear();
        o.frames.track->skipLine = 2;   // of lines without end
        sim::SonarSimulator badSurvey(o);
        QVERIFY(!badSurvey.start(&why));
        QVERIFY2(QString::fromStdString(why).contains("skipped line"), why.c_str());
        sim::SimGpsFeed gps;
        sim::SimGpsFeed::Config g;
        g.track = *o.frames.track;
        g.udpTarget = net::SocketAddress::loopback(9);
        QVERIFY(!gps.start(g));
        QVERIFY2(QString::fromStdString(gps.error()).contains("skipped line"), gps.error().c_str());
    }
};

QTEST_GUILESS_MAIN(TestSimWorld)
#include "tst_simworld.moc"
