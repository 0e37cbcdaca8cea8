// ctest-link: oq_sonar_sim
// Contacts measured on pings the simulator renders of objects of known size with
// true shadows: the test reads the samples as an operator reads the picture (where
// the echo starts, where the shadow starts and ends, the first and last ping that
// show the object), picks those points and lets the contact geometry measure.
#include "SimObject.h"
#include "SimSeabed.h"
#include "geo/LocalGrid.h"
#include "survey/ContactGrouping.h"
#include "survey/ContactMeasure.h"

#include <QtTest>
#include <cmath>
#include <optional>

using namespace ContactMeasure;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr uint32_t kRows = 1500;
constexpr double kRange = 75.0;
constexpr double kReso = kRange / kRows;
constexpr double kSpacing = 0.08;   // m between pings: 1.2 m/s at 15 pings a second
constexpr double kAltitude = 10.0;

// One survey line past an object: pings every kSpacing m from `from` to `to`
// metres along `heading`, the object `across` metres to starboard of ping 0's
// place on the line.
struct Pass {
    double east0 = 0, north0 = 0, heading = 0;
    int first = 0, last = 0;
    std::vector<std::vector<uint8_t>> pings;   // kRows x 3 samples each
    std::vector<double> reference[2];          // the bare seabed's level per sample, per side

    PingPose pose(int k) const
    {
        const double s = k * kSpacing, h = heading * kDeg;
        return {east0 + s * std::sin(h), north0 + s * std::cos(h), heading, kAltitude};
    }
    const std::vector<uint8_t>& ping(int k) const { return pings[size_t(k - first)]; }
};

Pass run(const sim::SimSeabed& seabed, double east0, double north0, double heading, int first, int last)
{
    Pass p;
    p.east0 = east0;
    p.north0 = north0;
    p.heading = heading;
    p.first = first;
    p.last = last;
    sim::SonarSettings s;
    s.range = float(kRange);
    for (int k = first; k <= last; ++k) {
        const PingPose at = p.pose(k);
        std::vector<uint8_t> out(size_t(kRows) * 3);
        seabed.renderPing({at.east, at.north, at.heading, kAltitude}, uint32_t(k - first + 1), s, kRows, out.data());
        p.pings.push_back(std::move(out));
    }
    // The seabed as the first 60 pings show it, far from the object.
    for (int side = 0; side < 2; ++side) {
        p.reference[side].assign(kRows, 0.0);
        for (int k = 0; k < 60; ++k)
            for (uint32_t j = 0; j < kRows; ++j)
                p.reference[side][j] += p.pings[size_t(k)][j * 3 + side] / 60.0;
    }
    return p;
}

double slantOf(uint32_t j) { return (j + 0.5) * kReso; }
uint32_t sampleAt(double ground) { return uint32_t(std::sqrt(ground * ground + kAltitude * kAltitude) / kReso); }

// What the picture shows on one side of one ping within a window of ground range:
// the first echo sample, the first shadow sample after it, and the first sample
// where the seabed is back past the shadow. An operator's eye takes a few samples
// together, so a stray speckle neither starts nor ends anything.
struct Seen {
    std::optional<uint32_t> echo, shadow, back;
};

Seen look(const Pass& pass, int k, int side, double fromGround, double toGround)
{
    const std::vector<uint8_t>& v = pass.ping(k);
    const std::vector<double>& ref = pass.reference[side];
    const auto value = [&](uint32_t j) { return double(v[j * 3 + size_t(side)]); };
    const auto bright = [&](uint32_t j) { return value(j) > ref[j] * 1.4 + 10; };
    const auto dark = [&](uint32_t j) { return value(j) < ref[j] * 0.45; };
    const auto run3 = [&](uint32_t j, auto test) { return j + 2 < kRows && test(j) && test(j + 1) && test(j + 2); };
    Seen s;
    uint32_t j = sampleAt(fromGround);
    const uint32_t end = std::min(kRows - 3, sampleAt(toGround));
    for (; j < end && !s.echo; ++j)
        if (bright(j))
            s.echo = j;
    for (; j < kRows - 3 && s.echo && !s.shadow; ++j)
        if (run3(j, dark))
            s.shadow = j;
    for (; j < kRows - 3 && s.shadow && !s.back; ++j)
        if (run3(j, [&](uint32_t i) { return !dark(i); }))
            s.back = j;
    return s;
}

Pick pickAt(const Pass& pass, int k, int side, uint32_t sample)
{
    Pick p;
    p.ping = pass.pose(k);
    p.side = side == 0 ? Side::Port : Side::Starboard;
    p.range = slantOf(sample);
    return p;
}

struct Measured {
    Measurement m;
    GroundPoint centre;   // the middle of the width drag
};

// Length from the first and last ping that show the echo, width across the middle
// ping from the echo to the shadow, the shadow from its start to the seabed beyond.
std::optional<Measured> measureObject(const Pass& pass, int side, double ground, double halfWindow)
{
    std::optional<int> first, last;
    for (int k = pass.first + 60; k <= pass.last; ++k) {
        if (look(pass, k, side, ground - halfWindow, ground + halfWindow).echo) {
            if (!first)
                first = k;
            last = k;
        }
    }
    if (!first)
        return std::nullopt;
    const int firstSeen = *first, lastSeen = *last;
    const Seen a = look(pass, firstSeen, side, ground - halfWindow, ground + halfWindow);
    const Seen b = look(pass, lastSeen, side, ground - halfWindow, ground + halfWindow);
    const int middle = (firstSeen + lastSeen) / 2;
    const Seen c = look(pass, middle, side, ground - halfWindow, ground + halfWindow);
    if (!c.echo || !c.shadow || !c.back)
        return std::nullopt;
    const Drag length{pickAt(pass, firstSeen, side, *a.echo), pickAt(pass, lastSeen, side, *b.echo)};
    const Drag width{pickAt(pass, middle, side, *c.shadow), pickAt(pass, middle, side, *c.echo)};
    const Drag shadowDrag{pickAt(pass, middle, side, *c.back), pickAt(pass, middle, side, *c.shadow)};
    return Measured{measure(&length, &width, &shadowDrag), midpoint(width)};
}

} // namespace

class TstContactsSim : public QObject
{
    Q_OBJECT

private slots:
    void measureObjects_data()
    {
        QTest::addColumn<double>("heading");   // of the line and the object's long axis
        QTest::addColumn<int>("side");         // 0 port, 1 starboard
        QTest::addColumn<double>("ground");    // m from the track to the object's axis
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("1 m high, 2 m long, 10 m starboard, north") << 0.0 << 1 << 10.0 << 2.0 << 1.0 << 1.0;
        QTest::newRow("1 m high, 4 m long, 25 m port, south") << 180.0 << 0 << 25.0 << 4.0 << 1.5 << 1.0;
        QTest::newRow("1 m high, 6 m long, 40 m starboard, heading 75") << 75.0 << 1 << 40.0 << 6.0 << 2.0 << 1.0;
        QTest::newRow("1 m high, 3 m long, 32 m port, heading 135") << 135.0 << 0 << 32.0 << 3.0 << 1.2 << 1.0;
        QTest::newRow("3 m high, 2 m long, 10 m port, heading 300") << 300.0 << 0 << 10.0 << 2.0 << 1.0 << 3.0;
        QTest::newRow("3 m high, 4 m long, 25 m starboard, heading 200") << 200.0 << 1 << 25.0 << 4.0 << 2.0 << 3.0;
        QTest::newRow("3 m high, 6 m long, 40 m port, heading 30") << 30.0 << 0 << 40.0 << 6.0 << 1.5 << 3.0;
        QTest::newRow("3 m high, 5 m long, 18 m starboard, heading 250") << 250.0 << 1 << 18.0 << 5.0 << 2.5 << 3.0;
    }
    void measureObjects()
    {
        QFETCH(double, heading);
        QFETCH(int, side);
        QFETCH(double, ground);
        QFETCH(double, length);
        QFETCH(double, width);
        QFETCH(double, height);
        // The line passes the object's middle at ping 0.
        const double east0 = 200.0, north0 = -150.0, h = heading * kDeg, sign = side == 0 ? -1.0 : 1.0;
        sim::SimObject box;
        box.kind = sim::SimObject::Kind::Box;
        box.east = east0 + sign * ground * std::cos(h);
        box.north = north0 - sign * ground * std::sin(h);
        box.length = length;
        box.width = width;
        box.height = height;
        box.heading = heading;
        sim::SimSeabed::Config config;
        config.kind = sim::SimSeabed::Kind::Uniform;
        config.wreck = false;
        config.altitude = kAltitude;
        config.objects = {box};
        const sim::SimSeabed seabed(config);
        const int reach = int(std::ceil((length / 2 + 2.0) / kSpacing));
        const Pass pass = run(seabed, east0, north0, heading, -reach - 60, reach);
        const std::optional<Measured> seen = measureObject(pass, side, ground, width / 2 + 2.0);
        QVERIFY2(seen, "the object is not seen in the pings");
        const Measurement& m = seen->m;
        const QString got = QStringLiteral("length %1 width %2 height %3 shadow %4")
                                .arg(m.length)
                                .arg(m.width)
                                .arg(m.height)
                                .arg(m.shadowLength);
        QVERIFY2(std::abs(m.length - length) <= 0.10 * length, qPrintable(got));
        QVERIFY2(std::abs(m.width - width) <= 0.10 * width, qPrintable(got));
        QVERIFY2(std::abs(m.height - height) <= 0.15 * height, qPrintable(got));
        QVERIFY2(std::hypot(seen->centre.east - box.east, seen->centre.north - box.north) < 0.3, qPrintable(got));
    }

    // The same object from two lines run in opposite directions on either side of
    // it, placed on the earth through the measuring grid: offered as one contact,
    // the merged position within 1 m of the truth.
    void twoLinesOneObject()
    {
        const double originLat = 59.45, originLon = 24.75;
        sim::SimObject box;
        box.kind = sim::SimObject::Kind::Box;
        box.east = 15.0;
        box.north = 140.0;
        box.length = 4.0;
        box.width = 1.5;
        box.height = 1.0;
        box.heading = 0.0;
        sim::SimSeabed::Config config;
        config.kind = sim::SimSeabed::Kind::Uniform;
        config.wreck = false;
        config.altitude = kAltitude;
        config.objects = {box};
        const sim::SimSeabed seabed(config);
        const LocalGrid grid(originLon);
        double e0, n0;
        QVERIFY(grid.forward(originLat, originLon, e0, n0));
        std::vector<ContactGrouping::Observation> obs;
        struct Line {
            double east, heading;
            int side;
            const char* name;
        };
        // North along east 0 (the object 15 m to starboard), then south along east 37 (22 m to starboard).
        for (const Line& l : {Line{0.0, 0.0, 1, "line1.DB"}, Line{37.0, 180.0, 1, "line2.DB"}}) {
            const double across = std::abs(box.east - l.east);
            const int reach = int(std::ceil(4.0 / kSpacing));
            const Pass pass = run(seabed, l.east, box.north, l.heading, -reach - 60, reach);
            const std::optional<Measured> seen = measureObject(pass, l.side, across, 3.0);
            QVERIFY(seen);
            ContactGrouping::Observation o;
            QVERIFY(grid.inverse(e0 + seen->centre.east, n0 + seen->centre.north, o.latitude, o.longitude));
            o.line = l.name;
            obs.push_back(o);
        }
        const std::vector<ContactGrouping::Object> objects = ContactGrouping::group(obs);
        QCOMPARE(objects.size(), size_t(1));
        QCOMPARE(objects[0].observations.size(), size_t(2));
        double te, tn;
        QVERIFY(grid.forward(objects[0].latitude, objects[0].longitude, te, tn));
        const double off = std::hypot(te - e0 - box.east, tn - n0 - box.north);
        QVERIFY2(off < 1.0, qPrintable(QString::number(off)));
    }
};

QTEST_GUILESS_MAIN(TstContactsSim)
#include "tst_contacts_sim.moc"
