// ctest-link: oq_sonar_sim
// Bottom detection on synthetic, simulated and recorded pings, and the
// slant-to-ground remap.

#include "survey/BottomDetector.h"
#include "SimSeabed.h"
#include "TestSupport.h"
#include "XtfMiniReader.h"

#include <QtTest>
#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(Bottom::Status)
Q_DECLARE_METATYPE(Bottom::Source)

namespace {

// A ping of `count` samples at `res` m: dark speckled water down to `alt`, a bright
// first return and a dimmer seabed after it, on the channels set in `bottomOn`
// (bit c = channel c); channels without the bit hold only noise.
struct PingSpec {
    int stride = 3;
    int count = 1000;
    double res = 0.05;
    double alt = 7.3;
    unsigned bottomOn = 0x7;
    int scale = 1;            // 256 for 16-bit samples
    int pulseSamples = 2;     // bright transmit pulse at the start
    int fishAt = -1;          // a five-sample bright blob in the water
    int starboardLate = 0;    // samples by which the starboard's echo starts late
};

template <typename T>
std::vector<T> makePing(const PingSpec& p)
{
    std::vector<T> v(size_t(p.count) * size_t(p.stride), 0);
    uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 28);   // 0..15
    };
    for (int k = 0; k < p.count; ++k) {
        for (int c = 0; c < p.stride; ++c) {
            const int a = int(std::lround(p.alt / p.res)) + (c == 1 ? p.starboardLate : 0);
            int value = 4 + noise();
            if ((p.bottomOn >> c) & 1u) {
                if (k >= a && k < a + 6)
                    value = 220 + noise() / 2;
                else if (k >= a + 6)
                    value = 70 + 6 * noise();
            }
            if (k < p.pulseSamples || (p.fishAt >= 0 && k >= p.fishAt && k < p.fishAt + 5))
                value = 250;
            v[size_t(k) * size_t(p.stride) + size_t(c)] = T(value * p.scale);
        }
    }
    return v;
}

Bottom::Result detectSpec(const PingSpec& p, bool sixteen)
{
    if (sixteen) {
        const auto v = makePing<uint16_t>(p);
        return Bottom::detect(v.data(), size_t(p.stride), p.count, p.res);
    }
    const auto v = makePing<uint8_t>(p);
    return Bottom::detect(v.data(), size_t(p.stride), p.count, p.res);
}

} // namespace

class TestBottomDetector : public QObject
{
    Q_OBJECT

private slots:
    void detectsSyntheticPings_data()
    {
        QTest::addColumn<int>("stride");
        QTest::addColumn<unsigned>("bottomOn");
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<int>("pulse");
        QTest::addColumn<int>("fish");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("source");   // expected Bottom::Source

        const int down = int(Bottom::Source::Downscan), side = int(Bottom::Source::Sidescan);
        QTest::newRow("downscan first") << 3 << 0x7u << false << 2 << -1 << 0 << down;
        QTest::newRow("16-bit downscan") << 3 << 0x7u << true << 2 << -1 << 0 << down;
        QTest::newRow("no downscan channel") << 2 << 0x3u << false << 2 << -1 << 0 << side;
        QTest::newRow("16-bit sidescan") << 2 << 0x3u << true << 2 << -1 << 0 << side;
        QTest::newRow("silent downscan: sidescan") << 3 << 0x3u << false << 2 << -1 << 0 << side;
        QTest::newRow("port only") << 2 << 0x1u << false << 2 << -1 << 0 << side;
        QTest::newRow("starboard only") << 2 << 0x2u << false << 2 << -1 << 0 << side;
        QTest::newRow("long transmit pulse") << 3 << 0x7u << false << 40 << -1 << 0 << down;
        QTest::newRow("weak starboard echo: the nearer side") << 2 << 0x3u << false << 2 << -1 << 12 << side;
        QTest::newRow("fish in the water") << 3 << 0x7u << false << 2 << 60 << 0 << down;
    }

    void detectsSyntheticPings()
    {
        QFETCH(int, stride);
        QFETCH(unsigned, bottomOn);
        QFETCH(bool, sixteen);
        QFETCH(int, pulse);
        QFETCH(int, fish);
        QFETCH(int, late);
        QFETCH(int, source);
        PingSpec p;
        p.stride = stride;
        p.bottomOn = bottomOn;
        p.scale = sixteen ? 256 : 1;
        p.pulseSamples = pulse;
        p.fishAt = fish;
        p.starboardLate = late;
        const Bottom::Result r = detectSpec(p, sixteen);
        QCOMPARE(r.status, Bottom::Status::Found);
        QCOMPARE(int(r.source), source);
        QVERIFY2(std::fabs(r.altitude - p.alt) <= 2 * p.res, qPrintable(QString::number(r.altitude)));
        QCOMPARE(r.sample, int(std::lround(r.altitude / p.res)));
    }

    void reportsPingsWithoutBottom_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Bottom::Status>("status");
        QTest::newRow("noise only") << 0 << Bottom::Status::NoBottom;
        QTest::newRow("all zero") << 1 << Bottom::Status::NoBottom;
        QTest::newRow("bottom beyond the range") << 2 << Bottom::Status::NoBottom;
        QTest::newRow("pulse only") << 3 << Bottom::Status::NoBottom;
        QTest::newRow("no samples") << 4 << Bottom::Status::BadPing;
        QTest::newRow("zero resolution") << 5 << Bottom::Status::BadPing;
        QTest::newRow("NaN resolution") << 6 << Bottom::Status::BadPing;
    }

    void reportsPingsWithoutBottom()
    {
        QFETCH(int, kind);
        QFETCH(Bottom::Status, status);
        PingSpec p;
        p.bottomOn = 0;
        if (kind == 2) {
            p.bottomOn = 0x7;
            p.alt = p.count * p.res + 5.0;
        }
        if (kind == 3)
            p.pulseSamples = 40;
        auto v = makePing<uint8_t>(p);
        if (kind == 1)
            std::fill(v.begin(), v.end(), uint8_t(0));
        const int count = kind == 4 ? 0 : p.count;
        const double res = kind == 5 ? 0.0 : kind == 6 ? std::nan("") : p.res;
        const Bottom::Result r = Bottom::detect(v.data(), 3, count, res);
        QCOMPARE(r.status, status);
        QCOMPARE(r.source, Bottom::Source::None);
        QCOMPARE(r.sample, -1);
    }

    // The simulator's seabed follows a known altitude with speckle, ripples, rocks
    // and shadows: the detector finds it from the downscan and, with the downscan
    // removed, from the two sidescan channels.
    void followsTheSimulatedSeabed_data()
    {
        QTest::addColumn<bool>("withDownscan");
        QTest::newRow("downscan") << true;
        QTest::newRow("sidescan only") << false;
    }

    void followsTheSimulatedSeabed()
    {
        QFETCH(bool, withDownscan);
        sim::SonarSettings s;
        s.range = 50;
        const uint32_t rows = 1000;
        const double res = s.range / rows;
        std::vector<uint8_t> frame(rows * 3), sides(rows * 2);
        const sim::SimSeabed seabed;
        // A fish just above the seabed may pass for it now and then; never far.
        int off = 0, pings = 0;
        for (uint32_t ping = 0; ping < 3000; ping += 7) {
            seabed.renderPing(ping, s, rows, frame.data());
            Bottom::Result r;
            if (withDownscan) {
                r = Bottom::detect(frame.data(), 3, int(rows), res);
            } else {
                for (uint32_t k = 0; k < rows; ++k) {
                    sides[k * 2] = frame[k * 3];
                    sides[k * 2 + 1] = frame[k * 3 + 1];
                }
                r = Bottom::detect(sides.data(), 2, int(rows), res);
            }
            QVERIFY2(r.found(), qPrintable(QString("ping %1").arg(ping)));
            QCOMPARE(r.source, withDownscan ? Bottom::Source::Downscan : Bottom::Source::Sidescan);
            const double alt = sim::SimSeabed::altitudeAt(ping * sim::SimSeabed::kPingSpacing, s.range);
            QVERIFY2(std::fabs(r.altitude - alt) <= 10 * res, qPrintable(QString("ping %1").arg(ping)));
            if (std::fabs(r.altitude - alt) > 2 * res)
                ++off;
            ++pings;
        }
        QVERIFY2(off * 100 <= pings, qPrintable(QString("%1 of %2 pings off").arg(off).arg(pings)));
    }

    // A recorded 16-bit wreck survey (the towfish comes down from 15 m to 4 m above
    // a seabed sloping across the track): each side, searched on its own, finds a
    // first return in every ping, and it moves on smoothly from ping to ping.
    void recordedSurveyFollowedOnBothSides()
    {
        QFile f(TestSupport::sharedDataDir() + "/xtf/scotsman-iver2.xtf");
        if (!f.open(QIODevice::ReadOnly))
            QSKIP("shared XTF data not available");
        const QByteArray all = f.readAll();
        const XtfMiniReader::File file =
            XtfMiniReader::read(reinterpret_cast<const uint8_t*>(all.constData()), size_t(all.size()));
        QVERIFY2(file.ok, file.error.c_str());
        QCOMPARE(int(file.bytesPerSample), 2);
        int pings = 0, found = 0, steady = 0;
        int last[2] = {-1, -1};
        double firstAltitude = -1, lastAltitude = -1;   // port, metres
        std::vector<uint16_t> v;
        auto sample = [](const XtfMiniReader::Channel& c, size_t i) {
            uint16_t x;
            std::memcpy(&x, c.samples.data() + 2 * i, 2);
            return x;
        };
        for (const XtfMiniReader::Ping& ping : file.pings) {
            if (ping.channels.size() < 2)
                continue;
            const XtfMiniReader::Channel& port = ping.channels[0];
            const XtfMiniReader::Channel& star = ping.channels[1];
            const int n = int(std::min(port.numSamples, star.numSamples));
            if (n == 0 || !(port.slantRange > 0))
                continue;
            const double res = double(port.slantRange) / port.numSamples;
            // Port is stored from its far end inwards.
            v.assign(size_t(n) * 2, 0);
            for (int k = 0; k < n; ++k) {
                v[size_t(k) * 2] = sample(port, port.numSamples - 1 - size_t(k));
                v[size_t(k) * 2 + 1] = sample(star, size_t(k));
            }
            ++pings;
            for (int side = 0; side < 2; ++side) {
                const int k = Bottom::firstReturn(v.data(), 2, side, n, res);
                if (k < 0)
                    continue;
                ++found;
                if (side == 0) {
                    lastAltitude = k * res;
                    if (firstAltitude < 0)
                        firstAltitude = lastAltitude;
                }
                // Within 10 % of the range to the seabed of the ping before.
                if (last[side] >= 0 && std::abs(k - last[side]) <= std::max(3, last[side] / 10))
                    ++steady;
                last[side] = k;
            }
        }
        QVERIFY(pings > 400);
        QVERIFY2(found * 100 >= 2 * pings * 98, qPrintable(QString("%1 of %2").arg(found).arg(2 * pings)));
        // The towfish's heave and a first echo that rises over several samples on
        // a sloping seabed make some pings jump; a lost track would make most.
        QVERIFY2(steady * 100 >= found * 85, qPrintable(QString("%1 of %2").arg(steady).arg(found)));
        QVERIFY2(firstAltitude > 10.0 && lastAltitude > 2.0 && lastAltitude < 6.0,
                 qPrintable(QString("%1 m .. %2 m").arg(firstAltitude).arg(lastAltitude)));
    }

    // The first return moves to ground 0, an echo at slant s to ground
    // sqrt(s^2 - a^2); samples past the ping's end become 0.
    void mapsSlantToGround_data()
    {
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("8-bit") << false << false;
        QTest::newRow("8-bit in place") << false << true;
        QTest::newRow("16-bit") << true << false;
    }

    void mapsSlantToGround()
    {
        QFETCH(bool, sixteen);
        QFETCH(bool, inPlace);
        const int count = 800;
        const double res = 0.05, alt = 10.0;
        const int target = 500;   // slant sample of a lone bright echo
        const int scale = sixteen ? 256 : 1;
        auto run = [&](auto zero) {
            using T = decltype(zero);
            std::vector<T> src(size_t(count) * 2, T(10 * scale));
            const int a = int(alt / res);
            for (int k = a; k < a + 3; ++k)
                src[size_t(k) * 2] = T(200 * scale);
            src[size_t(target) * 2] = T(250 * scale);
            std::vector<T> dst = inPlace ? src : std::vector<T>(src.size(), T(1));
            const T* from = inPlace ? dst.data() : src.data();
            QCOMPARE(Bottom::toGroundRange(from, dst.data(), 2, 0, count, res, alt), Bottom::Status::Found);
            // First ground samples carry the first return.
            for (int j = 0; j < 2; ++j)
                QVERIFY2(dst[size_t(j) * 2] >= T(150 * scale), qPrintable(QString::number(j)));
            // The lone echo moved to its ground range.
            const double g = Bottom::groundRange(target * res, alt) / res;
            int brightest = 40;   // past the first return, stretched near nadir
            for (int j = 40; j < count; ++j)
                if (dst[size_t(j) * 2] > dst[size_t(brightest) * 2])
                    brightest = j;
            QVERIFY2(std::abs(brightest - int(std::lround(g))) <= 1, qPrintable(QString::number(brightest)));
            // Past the ping's slant end there is no data; channel 1 is untouched.
            const double lastGround = Bottom::groundRange((count - 1) * res, alt) / res;
            QCOMPARE(int(dst[size_t(count - 1) * 2]), 0);
            QVERIFY(int(dst[size_t(std::floor(lastGround)) * 2]) > 0);
            if (!inPlace)
                QCOMPARE(int(dst[1]), 1);
        };
        if (sixteen)
            run(uint16_t(0));
        else
            run(uint8_t(0));
    }

    // A ping whose bottom is unknown or out of reach is left as it is, and the
    // caller is told why.
    void leavesPingsWithoutUsableBottom_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<int>("expect");
        QTest::newRow("no bottom") << int(Bottom::Status::NoBottom) << 0.0 << int(Bottom::Status::NoBottom);
        QTest::newRow("altitude beyond range") << int(Bottom::Status::Found) << 60.0
                                               << int(Bottom::Status::BeyondRange);
        QTest::newRow("negative altitude") << int(Bottom::Status::Found) << -1.0 << int(Bottom::Status::BadPing);
        QTest::newRow("NaN altitude") << int(Bottom::Status::Found) << std::nan("") << int(Bottom::Status::BadPing);
    }

    void leavesPingsWithoutUsableBottom()
    {
        QFETCH(int, status);
        QFETCH(double, altitude);
        QFETCH(int, expect);
        PingSpec p;
        const auto src = makePing<uint8_t>(p);
        std::vector<uint8_t> dst(src.size(), 7);
        Bottom::Result bottom;
        bottom.status = Bottom::Status(status);
        bottom.altitude = altitude;
        QCOMPARE(int(Bottom::frameToGroundRange(src.data(), dst.data(), 3, p.count, p.res, bottom)), expect);
        QVERIFY(dst == src);
    }

    void frameKeepsTheDownscan()
    {
        PingSpec p;
        const auto src = makePing<uint8_t>(p);
        std::vector<uint8_t> dst(src.size(), 0);
        const Bottom::Result bottom = Bottom::detect(src.data(), 3, p.count, p.res);
        QCOMPARE(Bottom::frameToGroundRange(src.data(), dst.data(), 3, p.count, p.res, bottom), Bottom::Status::Found);
        for (int k = 0; k < p.count; ++k)
            QCOMPARE(dst[size_t(k) * 3 + 2], src[size_t(k) * 3 + 2]);
        // Both sides start with the first return.
        QVERIFY(dst[0] >= 200 && dst[1] >= 200);
    }

    void smootherTakesTheMedianAndHoldsBriefly()
    {
        Bottom::AltitudeSmoother smoother(3);
        auto found = [](double alt) {
            Bottom::Result r;
            r.status = Bottom::Status::Found;
            r.source = Bottom::Source::Downscan;
            r.altitude = alt;
            r.sample = int(alt / 0.05);
            return r;
        };
        smoother.add(found(5.0), 0.05);
        smoother.add(found(5.2), 0.05);
        // A stray detection does not move the median.
        QCOMPARE(smoother.add(found(20.0), 0.05).altitude, 5.2);
        const Bottom::Result none;
        for (int i = 0; i < 3; ++i) {
            const Bottom::Result held = smoother.add(none, 0.05);
            QVERIFY(held.found());
            QCOMPARE(held.altitude, 5.2);
            QCOMPARE(held.sample, 104);
            QCOMPARE(held.source, Bottom::Source::Downscan);
        }
        QCOMPARE(smoother.add(none, 0.05).status, Bottom::Status::NoBottom);
        // Started afresh: the next detection stands on its own.
        QCOMPARE(smoother.add(found(8.0), 0.05).altitude, 8.0);
    }
};

QTEST_APPLESS_MAIN(TestBottomDetector)
#include "tst_bottomdetector.moc"
