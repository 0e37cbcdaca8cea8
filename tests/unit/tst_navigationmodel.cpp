// The navigation model on tracks made here with PROJ's geodesic: pings between
// 1 Hz fixes placed by their own time, extrapolation limited, bad fixes rejected
// and counted, gaps breaking the line, the heading from the device or the
// track, offsets and the towfish trailing the boat's own track through a turn.
#include "GeodesicReference.h"
#include "geo/NavigationModel.h"
#include "geo/TrackFilter.h"
#include "processClass/RowFromHeader.h"
#include "processClass/RowNavigation.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kStartUs = 1'780'000'000'000'000;   // a day in 2026, µs

using GeodesicReference::LatLon;
using GeodesicReference::destination;
using GeodesicReference::metres;

double angleBetween(double a, double b)
{
    double d = std::fmod(b - a + 540.0, 360.0) - 180.0;
    return std::abs(d);
}

// A recording: `seconds` of pings at `pingRate`, every ping stamped with the last
// fix of a GPS at 1 Hz; `truth(t)` is the antenna at t seconds.
struct Recording {
    std::function<LatLon(double)> truth;
    double seconds = 30.0;
    double pingRate = 15.0;
    double fixRate = 1.0;
    bool fixTimes = true;                            // fixes carry their own time
    std::function<void(int, LatLon&)> damage;        // changes fix n as recorded
    std::function<bool(double)> gpsOff;              // no fix during these times

    std::vector<RawNavigation> pings() const
    {
        std::vector<RawNavigation> out;
        int fix = -1;
        LatLon last{};
        const int n = int(seconds * pingRate);
        for (int i = 0; i < n; ++i) {
            const double t = i / pingRate;
            const int latest = int(std::floor(t * fixRate + 1e-9));
            if (latest != fix && !(gpsOff && gpsOff(latest / fixRate))) {
                fix = latest;
                last = truth(fix / fixRate);
                if (damage)
                    damage(fix, last);
            }
            RawNavigation r;
            r.pingTimeUs = kStartUs + int64_t(std::llround(t * 1e6));
            if (fix >= 0 && !(gpsOff && gpsOff(t))) {
                r.source = RawNavigation::Source::Antenna;
                r.latitude = last.lat;
                r.longitude = last.lon;
                if (fixTimes) {
                    r.fixTime = RawNavigation::FixTime::Utc;
                    r.fixTimeUs = kStartUs + int64_t(std::llround(fix / fixRate * 1e6));
                }
            }
            out.push_back(r);
        }
        return out;
    }
};

double timeOf(const RawNavigation& r)
{
    return double(r.pingTimeUs - kStartUs) * 1e-6;
}

NavigationModel run(const std::vector<RawNavigation>& pings, const NavigationSettings& s = {})
{
    NavigationModel m(s);
    for (const RawNavigation& p : pings)
        m.add(p);
    return m;
}

// 2 m/s along a geodesic from (lat, lon) at `heading`.
std::function<LatLon(double)> straight(LatLon start, double heading, double speed = 2.0)
{
    return [=](double t) { return destination(start, heading, speed * t); };
}

} // namespace

class TstNavigationModel : public QObject
{
    Q_OBJECT

private slots:
    void pingsBetweenFixes_data();
    void pingsBetweenFixes();
    void extrapolationIsLimited();
    void badFixesRejected_data();
    void badFixesRejected();
    void gapBreaksTheLine();
    void headingSource();
    void offsetsAlongHeading();
    void layback_data();
    void layback();
    void towfishFollowsTrackThroughTurn();
    void rowsPlacedAsTheyArrive();
};

void TstNavigationModel::pingsBetweenFixes_data()
{
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("fixTimes");
    QTest::newRow("north, fix times") << 0.0 << 30.5 << 114.3 << true;
    QTest::newRow("north-east, by arrival") << 45.0 << 60.0 << 11.99 << false;
    QTest::newRow("west across the antimeridian") << 270.0 << -17.0 << -179.9995 << true;
}

// Every ping at 15 pings/s gets its own place between 1 Hz fixes: within a few
// centimetres of the truth at its time (with fix times; by arrival the fix is a
// ping period late at most), always further along the line than the ping before.
void TstNavigationModel::pingsBetweenFixes()
{
    QFETCH(double, heading);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, fixTimes);
    Recording rec;
    rec.truth = straight({latitude, longitude}, heading);
    rec.fixTimes = fixTimes;
    const auto pings = rec.pings();
    NavigationModel m = run(pings);
    QCOMPARE(m.counts().fixesRejected, int64_t(0));
    QCOMPARE(m.fixCount(), size_t(30));
    QCOMPARE(m.headingSource(), NavigationModel::HeadingSource::Track);
    const LatLon start{latitude, longitude};
    double previous = -1.0;
    // By arrival, the fix is taken when the first ping after it arrives: at most
    // one ping period (2 m/s / 15) late, the same for every fix.
    const double tolerance = fixTimes ? 0.01 : 2.0 / 15.0 + 0.01;
    for (const RawNavigation& p : pings) {
        const NavigationModel::Pose pose = m.locate(p);
        const double t = timeOf(p);
        if (t > 29.0 + 2.0)
            break;
        QVERIFY2(pose.ok, qPrintable(QString::number(t)));
        const LatLon at{pose.latitude, pose.longitude};
        const double error = metres(at, rec.truth(t));
        QVERIFY2(error <= tolerance, qPrintable(QStringLiteral("t %1: %2 m off").arg(t).arg(error)));
        const double along = metres(start, at);
        QVERIFY2(along > previous + 0.05 || t == 0.0, qPrintable(QStringLiteral("t %1: %2 after %3").arg(t).arg(along).arg(previous)));
        previous = along;
        QVERIFY2(angleBetween(pose.heading, heading) < 0.05, qPrintable(QString::number(pose.heading)));
    }
}

// Past the last fix the line goes on for 2 s and no further.
void TstNavigationModel::extrapolationIsLimited()
{
    Recording rec;
    rec.truth = straight({30.5, 114.3}, 90.0);
    rec.seconds = 10.0;
    const NavigationModel m = run(rec.pings());
    const double t0 = double(kStartUs) * 1e-6;
    const NavigationModel::Pose within = m.poseAt(t0 + 9.0 + 1.9);
    QVERIFY(within.ok);
    QVERIFY(within.extrapolated);
    QVERIFY(metres({within.latitude, within.longitude}, rec.truth(10.9)) < 0.01);
    QVERIFY(!m.poseAt(t0 + 9.0 + 2.1).ok);
    QVERIFY(!m.poseAt(t0 - 2.1).ok);
}

void TstNavigationModel::badFixesRejected_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rejected");
    QTest::newRow("100 m spike") << 0 << 1;
    QTest::newRow("longitude sign flipped") << 1 << 1;
    QTest::newRow("1 km jump for 3 s") << 2 << 3;
    QTest::newRow("first fix 200 m off") << 3 << 1;
    QTest::newRow("fix from the past") << 4 << 1;
}

// A fix implying an impossible speed is rejected and counted; every ping is still
// placed on the true line by the good fixes around it.
void TstNavigationModel::badFixesRejected()
{
    QFETCH(int, kind);
    QFETCH(int, rejected);
    Recording rec;
    rec.truth = straight({30.5, 114.3}, 30.0);
    rec.damage = [&](int fix, LatLon& p) {
        if (kind == 0 && fix == 12)
            p = destination(p, 120.0, 100.0);
        if (kind == 1 && fix == 12)
            p.lon = -p.lon;
        if (kind == 2 && fix >= 12 && fix < 15)
            p = destination(p, 300.0, 1000.0);
        if (kind == 3 && fix == 0)
            p = destination(p, 180.0, 200.0);
        if (kind == 4 && fix == 14)
            p = rec.truth(0.0);
    };
    const auto pings = rec.pings();
    NavigationModel m = run(pings);
    QCOMPARE(m.counts().fixesRejected, int64_t(rejected));
    QCOMPARE(m.counts().breaks, int64_t(0));
    double worst = 0.0;
    for (const RawNavigation& p : pings) {
        const NavigationModel::Pose pose = m.locate(p);
        const double t = timeOf(p);
        if (t < 1.0 && kind == 3)
            continue;   // before the first good fix: extrapolated back, within 2 s
        QVERIFY2(pose.ok, qPrintable(QString::number(t)));
        worst = std::max(worst, metres({pose.latitude, pose.longitude}, rec.truth(t)));
    }
    QVERIFY2(worst < 0.05, qPrintable(QString::number(worst)));

    // The map's track: the recorded positions of the pings, the rejected fixes
    // left out with every ping that still carries them. (A first fix that only
    // later ones contradict is on the track before they come.)
    if (kind == 3)
        return;
    TrackFilter track;
    int kept = 0;
    double farthest = 0.0;
    for (const RawNavigation& p : pings) {
        if (!track.accept(p, 0.0))
            continue;
        ++kept;
        farthest = std::max(farthest, metres({p.latitude, p.longitude}, rec.truth(timeOf(p))));
    }
    QCOMPARE(track.rejectedFixes(), int64_t(rejected));
    QVERIFY2(farthest < 2.5, qPrintable(QString::number(farthest)));   // a fix is up to 1 s old at 2 m/s
    QVERIFY2(kept >= int(pings.size()) - 15 * rejected, qPrintable(QString::number(kept)));
}

// No fix for 60 s: the line ends 2 s after the last fix before the gap and begins
// again at the first after it, in a stretch of its own; the pings in between have
// no place.
void TstNavigationModel::gapBreaksTheLine()
{
    Recording rec;
    rec.truth = straight({30.5, 114.3}, 0.0);
    rec.seconds = 100.0;
    rec.gpsOff = [](double t) { return t > 20.5 && t < 80.5; };
    const auto pings = rec.pings();
    NavigationModel m = run(pings);
    QCOMPARE(m.counts().breaks, int64_t(1));
    int placed = 0;
    QSet<int> stretches;
    for (const RawNavigation& p : pings) {
        const NavigationModel::Pose pose = m.locate(p);
        const double t = timeOf(p);
        const bool expected = t <= 22.0 || t >= 79.0;
        QVERIFY2(pose.ok == expected, qPrintable(QString::number(t)));
        if (pose.ok) {
            ++placed;
            stretches.insert(pose.stretch);
            QCOMPARE(pose.stretch, t < 50.0 ? 0 : 1);
        }
    }
    QCOMPARE(stretches.size(), 2);
}

// A heading the device gives is used as it is; without one, the course over ground
// of the interpolated track, steady under half a metre of GPS scatter.
void TstNavigationModel::headingSource()
{
    Recording rec;
    rec.truth = straight({30.5, 114.3}, 200.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> scatter(-0.5, 0.5);
    rec.damage = [&](int, LatLon& p) {
        p = destination(destination(p, 0.0, scatter(random)), 90.0, scatter(random));
    };
    auto pings = rec.pings();
    NavigationModel track = run(pings);
    QCOMPARE(track.headingSource(), NavigationModel::HeadingSource::Track);
    double worst = 0.0;
    for (const RawNavigation& p : pings) {
        const NavigationModel::Pose pose = track.locate(p);
        QVERIFY(pose.ok);
        worst = std::max(worst, angleBetween(pose.heading, 200.0));
    }
    QVERIFY2(worst < 12.0, qPrintable(QString::number(worst)));

    for (RawNavigation& p : pings)
        p.heading = 210.5;
    NavigationModel device = run(pings);
    QCOMPARE(device.headingSource(), NavigationModel::HeadingSource::Device);
    const NavigationModel::Pose pose = device.locate(pings[100]);
    QCOMPARE(pose.heading, 210.5);
    QVERIFY(angleBetween(pose.course, 200.0) < 12.0);
}

// Forward and starboard offsets turn with the heading: heading 120 degrees, 10 m
// forward and 4 m to starboard is 10 m towards 120 and 4 m towards 210 from the
// antenna. A position the file gives for the sonar itself is not moved.
void TstNavigationModel::offsetsAlongHeading()
{
    Recording rec;
    rec.truth = straight({-33.9, 18.4}, 120.0);
    auto pings = rec.pings();
    NavigationSettings s;
    s.forward = 10.0;
    s.starboard = 4.0;
    s.below = 1.5;
    NavigationModel m = run(pings, s);
    const RawNavigation& p = pings[150];
    const NavigationModel::Pose pose = m.locate(p);
    QVERIFY(pose.ok);
    const LatLon antenna = rec.truth(timeOf(p));
    const LatLon expected = destination(destination(antenna, 120.0, 10.0), 210.0, 4.0);
    QVERIFY2(metres({pose.latitude, pose.longitude}, expected) < 0.01,
             qPrintable(QString::number(metres({pose.latitude, pose.longitude}, expected))));
    QVERIFY(metres({pose.antennaLatitude, pose.antennaLongitude}, antenna) < 0.01);
    QCOMPARE(pose.depth, 1.5);

    RawNavigation sensor = p;
    sensor.source = RawNavigation::Source::Sensor;
    m.rewind();
    const NavigationModel::Pose own = m.poseAt(timeOf(sensor) + double(kStartUs) * 1e-6, RawNavigation::kNone,
                                               RawNavigation::Source::Sensor);
    QVERIFY(metres({own.latitude, own.longitude}, antenna) < 0.01);
}

void TstNavigationModel::layback_data()
{
    QTest::addColumn<double>("cable");
    QTest::addColumn<double>("towfishDepth");
    QTest::addColumn<double>("waterDepth");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("expected");
    QTest::newRow("50 m at 30 m") << 50.0 << 30.0 << 0.0 << 0.0 << 40.0;
    QTest::newRow("water 40 m, 10 m up") << 50.0 << 0.0 << 40.0 << 10.0 << 40.0;
    QTest::newRow("depth unknown: all of it") << 25.0 << 0.0 << 0.0 << 10.0 << 25.0;
    QTest::newRow("altitude unknown") << 25.0 << 0.0 << 40.0 << double(NAN) << 25.0;
    QTest::newRow("hanging straight down") << 20.0 << 30.0 << 0.0 << 0.0 << 0.0;
}

void TstNavigationModel::layback()
{
    QFETCH(double, cable);
    QFETCH(double, towfishDepth);
    QFETCH(double, waterDepth);
    QFETCH(double, altitude);
    QFETCH(double, expected);
    NavigationSettings s;
    s.towed = true;
    s.cableOut = cable;
    s.towfishDepth = towfishDepth;
    s.waterDepth = waterDepth;
    QCOMPARE(s.layback(altitude), expected);
    s.towed = false;
    QCOMPARE(s.layback(altitude), 0.0);
}

// A boat runs 60 m east, turns 90 degrees to starboard on a 40 m circle and runs
// south. The tow point is 5 m astern of the antenna, fixed to the boat; a towfish
// 30 m behind it is where the tow point was 30 m of track ago: on the arc while
// the boat is beyond it, not on the heading line behind the boat.
void TstNavigationModel::towfishFollowsTrackThroughTurn()
{
    const LatLon start{30.5, 114.3};
    const double speed = 2.0, radius = 40.0, leg = 60.0;
    const double arc = radius * kPi / 2.0;
    // The antenna after `s` metres of track, in local east/north metres from start.
    auto local = [&](double s, double& e, double& n) {
        if (s <= leg) {
            e = s;
            n = 0.0;
        } else if (s <= leg + arc) {
            const double a = (s - leg) / radius;
            e = leg + radius * std::sin(a);
            n = -radius + radius * std::cos(a);
        } else {
            e = leg + radius;
            n = -radius - (s - leg - arc);
        }
    };
    auto at = [&](double s) {
        double e, n;
        local(s, e, n);
        return destination(destination(start, 90.0, e), 0.0, n);
    };
    auto tangent = [&](double s) { return 90.0 + std::clamp(s - leg, 0.0, arc) / radius * 180.0 / kPi; };
    Recording rec;
    rec.truth = [&](double t) { return at(speed * t); };
    rec.seconds = (leg + arc + 60.0) / speed;
    const auto pings = rec.pings();
    NavigationSettings s;
    s.forward = -5.0;
    s.towed = true;
    s.cableOut = 31.0;
    s.towfishDepth = std::sqrt(31.0 * 31.0 - 30.0 * 30.0);
    NavigationModel m = run(pings, s);
    double worst = 0.0;
    int inTurn = 0;
    for (const RawNavigation& p : pings) {
        const double t = timeOf(p);
        const double back = speed * t - 30.0;
        if (back < 0.0 || t > rec.seconds - 3.0)
            continue;
        const NavigationModel::Pose pose = m.locate(p);
        QVERIFY(pose.ok);
        QCOMPARE(pose.layback, 30.0);
        const LatLon truth = destination(at(back), tangent(back) + 180.0, 5.0);
        worst = std::max(worst, metres({pose.latitude, pose.longitude}, truth));
        if (back > leg && back < leg + arc) {
            ++inTurn;
            // On the arc: its heading is the arc's tangent there.
            QVERIFY2(angleBetween(pose.heading, tangent(back)) < 2.0,
                     qPrintable(QString::number(pose.heading - tangent(back))));
        }
    }
    QVERIFY(inTurn > 200);
    QVERIFY2(worst < 0.3, qPrintable(QString::number(worst)));
}

// The waterfall's rows, placed one by one as frames arrive under a 1 Hz GPS
// (every header stamped with the last fix): each row further along than the one
// before, within a few centimetres of the truth (from the last two fixes), and
// 5 m to starboard once the offset is set.
void TstNavigationModel::rowsPlacedAsTheyArrive()
{
    Recording rec;
    rec.truth = straight({30.5, 114.3}, 0.0);
    rec.fixTimes = false;
    RowNavigation rows;
    auto run = [&](double& worst, double& previous) {
        rows.reset();
        worst = 0.0;
        previous = -1.0;
        for (const RawNavigation& p : rec.pings()) {
            ZkSideScanSDK::packageInfo h{};
            h.latitude = p.latitude;
            h.longitude = p.longitude;
            h.workCycle = 1.0f / 15.0f;
            ZkSideScanSDK::setReceptionTimeUs(h, p.pingTimeUs);
            ScanRow row = rowFromHeader(h, 2.0);
            rows.place(row, h);
            const double t = timeOf(p);
            QCOMPARE(row.receptionUs, p.pingTimeUs);
            if (t < 2.0)
                continue;   // one fix: no course yet
            QVERIFY2(std::isfinite(row.latitude), qPrintable(QString::number(t)));
            QVERIFY(row.latitude > previous);
            previous = row.latitude;
            worst = std::max(worst, metres({row.latitude, row.longitude}, rec.truth(t)));
        }
    };
    double worst = 0, last = 0;
    run(worst, last);
    // By arrival: a fix is taken a ping period late at most.
    QVERIFY2(worst < 2.0 / 15.0 + 0.02, qPrintable(QString::number(worst)));
    NavigationSettings s;
    s.starboard = 5.0;
    rows.setSettings(s);
    run(worst, last);
    QVERIFY2(std::abs(worst - 5.0) < 0.2, qPrintable(QString::number(worst)));
}

QTEST_APPLESS_MAIN(TstNavigationModel)
#include "tst_navigationmodel.moc"
