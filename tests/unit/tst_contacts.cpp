// Contacts: measuring on the waterfall (ground points, length, width, shadow and
// height), the image chip, and one object per thing across lines.
#include "geo/LocalGrid.h"
#include "showClass/PoiRecord.h"
#include "survey/ContactChip.h"
#include "survey/ContactGrouping.h"
#include "survey/ContactMeasure.h"

#include <QtTest>
#include <cmath>

using namespace ContactMeasure;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A straight line of pings: ping k is k * spacing metres along `heading` from
// (east0, north0), the towfish `altitude` above the seabed.
struct Line {
    double east0 = 1000.0, north0 = 2000.0;
    double heading = 0.0;
    double spacing = 0.2;
    double altitude = 8.0;

    PingPose ping(int k) const
    {
        const double s = k * spacing;
        return {east0 + s * std::sin(heading * kDeg), north0 + s * std::cos(heading * kDeg), heading, altitude};
    }
    // The ground point `along` metres down the line and `across` to starboard.
    void world(double along, double across, double& e, double& n) const
    {
        const double h = heading * kDeg;
        e = east0 + along * std::sin(h) + across * std::cos(h);
        n = north0 + along * std::cos(h) - across * std::sin(h);
    }
    // What an operator picks at a ground point: the nearest ping, the sample of its
    // range (slant, or ground on a slant-corrected picture) `resolution` apart.
    Pick pick(double e, double n, bool groundView, double resolution = 0.05) const
    {
        const double h = heading * kDeg;
        const double de = e - east0, dn = n - north0;
        const double along = de * std::sin(h) + dn * std::cos(h);
        const double across = de * std::cos(h) - dn * std::sin(h);
        const int k = int(std::lround(along / spacing));
        Pick p;
        p.ping = ping(k);
        p.side = across < 0 ? Side::Port : Side::Starboard;
        const double g = std::abs(across);
        const double r = groundView ? g : std::sqrt(g * g + altitude * altitude);
        p.range = std::round(r / resolution) * resolution;
        p.rangeIsGround = groundView;
        return p;
    }
};

// A box on the seabed: centre (e, n), long axis along `axis` degrees.
struct Box {
    double e, n, length, width, height, axis;
    void corner(double u, double v, double& ce, double& cn) const   // u along the axis, v across
    {
        ce = e + u * std::sin(axis * kDeg) + v * std::cos(axis * kDeg);
        cn = n + u * std::cos(axis * kDeg) - v * std::sin(axis * kDeg);
    }
};

} // namespace

class TstContacts : public QObject
{
    Q_OBJECT

private slots:
    // Boxes beside lines in either direction, on either side, measured from picks
    // at the object's ends, edges and shadow end as an operator places them.
    void measureBoxes_data()
    {
        QTest::addColumn<double>("heading");     // of the line
        QTest::addColumn<double>("across");      // of the box centre, m (negative: port)
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("groundView");
        QTest::newRow("1 m high, 2 m long, 10 m starboard, northbound") << 0.0 << 10.0 << 2.0 << 1.0 << 1.0 << false;
        QTest::newRow("1 m high, 4 m long, 25 m port, southbound") << 180.0 << -25.0 << 4.0 << 1.5 << 1.0 << false;
        QTest::newRow("3 m high, 6 m long, 40 m starboard, heading 63") << 63.0 << 40.0 << 6.0 << 2.0 << 3.0 << false;
        QTest::newRow("3 m high, 3 m long, 15 m port, heading 250") << 250.0 << -15.0 << 3.0 << 2.5 << 3.0 << false;
        QTest::newRow("3 m high, 5 m long, 30 m port, slant-corrected") << 300.0 << -30.0 << 5.0 << 1.2 << 3.0 << true;
        QTest::newRow("1 m high, 2 m long, 40 m starboard, slant-corrected") << 135.0 << 40.0 << 2.0 << 1.0 << 1.0 << true;
    }
    void measureBoxes()
    {
        QFETCH(double, heading);
        QFETCH(double, across);
        QFETCH(double, length);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, groundView);
        Line line;
        line.heading = heading;
        double ce, cn;
        line.world(60.0, across, ce, cn);
        const Box box{ce, cn, length, width, height, heading};   // long axis along the track
        const double side = across < 0 ? -1.0 : 1.0;
        // Length: along the face towards the sonar, from the far end back to the near one.
        double e0, n0, e1, n1;
        box.corner(length / 2, -side * width / 2, e0, n0);
        box.corner(-length / 2, -side * width / 2, e1, n1);
        const Drag lengthDrag{line.pick(e0, n0, groundView), line.pick(e1, n1, groundView)};
        // Width: across the object on the ping through its middle, outside in.
        box.corner(0, side * width / 2, e0, n0);
        box.corner(0, -side * width / 2, e1, n1);
        const Drag widthDrag{line.pick(e0, n0, groundView), line.pick(e1, n1, groundView)};
        // Shadow: from the object's far edge to where the ray over its top meets the seabed.
        const double gNear = std::abs(across) + width / 2;
        const double gFar = gNear * line.altitude / (line.altitude - height);
        line.world(60.0, side * gFar, e0, n0);
        line.world(60.0, side * gNear, e1, n1);
        const Drag shadowDrag{line.pick(e0, n0, groundView), line.pick(e1, n1, groundView)};

        const Measurement m = measure(&lengthDrag, &widthDrag, &shadowDrag);
        QVERIFY2(std::abs(m.length - length) <= 0.10 * length, qPrintable(QString::number(m.length)));
        QVERIFY2(std::abs(m.width - width) <= 0.10 * width, qPrintable(QString::number(m.width)));
        QVERIFY2(std::abs(m.height - height) <= 0.15 * height, qPrintable(QString::number(m.height)));
        QVERIFY(std::abs(m.shadowLength - (gFar - gNear)) < 0.2);
        // The contact's place: the middle of the length drag lies on the object's near face.
        const GroundPoint mid = midpoint(lengthDrag);
        box.corner(0, -side * width / 2, e0, n0);
        QVERIFY2(std::hypot(mid.east - e0, mid.north - n0) < 0.2, qPrintable(QString::number(mid.east - e0)));
    }

    // Nothing is made up: whatever cannot be known stays NaN.
    void unknownsStayUnknown()
    {
        Line line;
        Pick a = line.pick(1010.0, 2050.0, false);
        Pick b = line.pick(1010.0, 2054.0, false);
        QVERIFY(std::isfinite(distance({a, b})));
        Pick noAltitude = b;
        noAltitude.ping.altitude = kUnknown;
        QVERIFY(std::isnan(distance({a, noAltitude})));
        QVERIFY(std::isnan(shadow({a, noAltitude}).height));
        Pick water = b;
        water.range = line.altitude - 0.5;   // inside the water column
        QVERIFY(std::isnan(groundRange(water)));
        QVERIFY(std::isnan(distance({a, water})));
        QCOMPARE(groundRange(line.altitude, line.altitude), 0.0);   // right under the towfish
        Pick otherSide = line.pick(990.0, 2054.0, false);
        QVERIFY(std::isnan(shadow({a, otherSide}).length));
        Pick noPose = b;
        noPose.ping.heading = kUnknown;
        QVERIFY(std::isnan(distance({a, noPose})));
        QVERIFY(std::isnan(heightFromShadow(2.0, 8.0, 0.0)));
        QVERIFY(std::isnan(heightFromShadow(-1.0, 8.0, 20.0)));
        const Measurement none = measure(nullptr, nullptr, nullptr);
        QVERIFY(std::isnan(none.length) && std::isnan(none.width) && std::isnan(none.height)
                && std::isnan(none.shadowLength));
        // The ground range is slant brought down by the altitude: 10 at slant 10, altitude 0 ...
        QCOMPARE(groundRange(10.0, 0.0), 10.0);
        // ... and 8 at slant 10 with 6 m of water beneath.
        QCOMPARE(groundRange(10.0, 6.0), 8.0);
    }

    // The chip from slant-range pings: a 2 m bar along the track at 6 m ground range
    // on a seabed that is darker to port than to starboard, at 0.05 m per pixel.
    // Probes at known ground points must find the bar, the right side's seabed and
    // the other side beyond the track where the orientation puts them.
    void chip_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("alongTrack");
        QTest::newRow("north-up, starboard, heading 30") << 30.0 << 1 << false;
        QTest::newRow("north-up, port, heading 200") << 200.0 << -1 << false;
        QTest::newRow("along-track, starboard, heading 30") << 30.0 << 1 << true;
        QTest::newRow("along-track, port, heading 290") << 290.0 << -1 << true;
    }
    void chip()
    {
        QFETCH(double, heading);
        QFETCH(int, side);
        QFETCH(bool, alongTrack);
        Line line;
        line.heading = heading;
        line.spacing = 0.1;
        line.altitude = 6.0;
        const double resolution = 0.02, barRange = 6.0, barFrom = 14.0, barTo = 16.0;
        const int count = 1500;   // 30 m of slant range
        const uint8_t port = 40, starboard = 90, bar = 250;
        std::vector<ContactChip::Ping> pings;
        for (int k = 0; k <= 300; ++k) {
            std::vector<uint8_t> samples(size_t(count) * 2);
            for (int j = 0; j < count; ++j) {
                const double slant = j * resolution;
                const double g = slant > line.altitude ? std::sqrt(slant * slant - 36.0) : -1.0;
                samples[size_t(j) * 2] = g < 0 ? 0 : port;
                samples[size_t(j) * 2 + 1] = g < 0 ? 0 : starboard;
                const double along = k * line.spacing;
                if (std::abs(g - barRange) < 0.15 && along >= barFrom && along <= barTo)
                    samples[size_t(j) * 2 + (side < 0 ? 0 : 1)] = bar;
            }
            const PingPose p = line.ping(k);
            ContactChip::Ping ping;
            QVERIFY(ContactChip::makePing({p.east, p.north, p.heading, 0.0}, samples.data(), samples.size(), 2, 1,
                                          count, resolution, line.altitude, 0.05, ping));
            pings.push_back(std::move(ping));
        }
        double ce, cn;
        line.world(15.0, side * barRange, ce, cn);
        ContactChip::Options options;
        options.orientation = alongTrack ? ContactChip::Orientation::AlongTrack : ContactChip::Orientation::NorthUp;
        const ContactChip::Chip chip = ContactChip::render(pings, ce, cn, heading, options);
        QCOMPARE(chip.width, 400);
        QCOMPARE(chip.height, 400);
        QVERIFY(!chip.empty());
        // Grid point -> chip pixel, as the chip's orientation says.
        const double up = alongTrack ? heading * kDeg : 0.0;
        auto valueAt = [&](double along, double across) {
            double e, n;
            line.world(along, across, e, n);
            const double de = e - ce, dn = n - cn;
            const double right = de * std::cos(up) - dn * std::sin(up);
            const double ahead = de * std::sin(up) + dn * std::cos(up);
            const int x = int(std::floor(right / 0.05 + 200.0));
            const int y = int(std::floor(200.0 - ahead / 0.05));
            return int(chip.pixels[size_t(y) * 400 + size_t(x)]);
        };
        const uint8_t near = side < 0 ? port : starboard, far = side < 0 ? starboard : port;
        for (double along : {14.2, 15.0, 15.8})
            QCOMPARE(valueAt(along, side * barRange), int(bar));
        QCOMPARE(valueAt(13.5, side * barRange), int(near));    // past the bar's ends
        QCOMPARE(valueAt(16.5, side * barRange), int(near));
        QCOMPARE(valueAt(15.0, side * 3.0), int(near));         // between the track and the bar
        QCOMPARE(valueAt(15.0, -side * 3.0), int(far));         // beyond the track
        QCOMPARE(valueAt(15.0, side * 9.0), int(near));
        if (alongTrack) {
            // Along-track: the bar upright in the middle, the track beside it.
            QCOMPARE(int(chip.pixels[size_t(200 - 10) * 400 + 200]), int(bar));
            QCOMPARE(int(chip.pixels[size_t(200 + 10) * 400 + 200]), int(bar));
            QCOMPARE(int(chip.pixels[size_t(200) * 400 + size_t(200 - side * 60)]), int(near));
            QCOMPARE(chip.heading, std::remainder(heading, 360.0));
        }
        PoiRecord poi;
        ContactChip::store(chip, poi);
        QVERIFY(poi.hasChip());
        QCOMPARE(poi.chipScale, 0.05);
        QCOMPARE(poi.chipOrientation, alongTrack ? PoiRecord::AlongTrack : PoiRecord::NorthUp);
        QCOMPARE(poi.chip.size(), 400 * 400);
    }
};

QTEST_GUILESS_MAIN(TstContacts)
#include "tst_contacts.moc"
