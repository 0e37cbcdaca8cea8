// ctest-labels: tsan
// The survey mosaic engine: a ping's echo lands where PROJ puts it (grid
// convergence included), normalisation flattens a seabed whose level falls with
// range across two overlapping lines, the blending rules pick the right sample,
// the coverage band counts distinct lines, tiles evicted to disk come back
// identical with memory held to the cache limit, a lost tile folder loses
// nothing drawn, and reads from another thread never see half a ping.
#include "GeodesicReference.h"
#include "ProjGrid.h"
#include "geo/Utm.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicPing.h"

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A ping on the grid with a constant echo `value` out to `range` m per side.
MosaicPing flatPing(int line, double east, double north, double heading, double range, uint8_t value,
                    double step = 0.05)
{
    MosaicPing p;
    p.line = line;
    p.east = east;
    p.north = north;
    p.heading = heading;
    p.profile.step = step;
    const size_t n = size_t(std::lround(range / step)) + 1;
    p.profile.values[0].assign(n, value);
    p.profile.values[1].assign(n, value);
    return p;
}

// A straight line of pings running north along `east`, `spacing` m apart.
void drawNorthLine(MosaicEngine& engine, int line, double east, double north0, double length, double range,
                   uint8_t value, double spacing = 0.2)
{
    for (double n = north0; n <= north0 + length; n += spacing)
        QVERIFY(engine.addPing(flatPing(line, east, n, 0.0, range, value)));
    engine.endLine();
}

struct Pixel {
    uint8_t grey = 0, alpha = 0, count = 0;
};

Pixel at(const MosaicEngine& engine, double east, double north)
{
    const double r = engine.resolution();
    Pixel p;
    engine.read(int64_t(std::floor(east / r)), int64_t(std::floor(-north / r)), 1, 1, &p.grey, &p.alpha, &p.count);
    return p;
}

MosaicOptions options(MosaicOptions::Blend blend = MosaicOptions::Blend::Priority, bool normalize = false)
{
    MosaicOptions o;
    o.resolution = 0.1;
    o.blend = blend;
    o.normalize = normalize;
    o.tileSize = 64;
    o.cacheTiles = 64;
    return o;
}

} // namespace

class TestMosaic : public QObject
{
    Q_OBJECT

private slots:
    void placementMatchesProj_data();
    void placementMatchesProj();
    void normalisationFlattensTheSwath_data();
    void normalisationFlattensTheSwath();
    void blending_data();
    void blending();
    void coverageCountsDistinctLines();
    void onlyPingsOfOneLineJoin_data();
    void onlyPingsOfOneLineJoin();
    void tilesOnDiskComeBackIdentical();
    void lostTileFolderLosesNothing();
    void badPingsAreSkippedAndCounted();
    void readsWhileWritingSeeWholePings();
};

// A single ping sees a bright echo 20 m to starboard; the ping is placed from
// latitude, longitude and true heading through the product's grid, the echo is
// looked for where PROJ's geodesic and PROJ's EPSG transform put it. Far from
// the central meridian and at high latitude the convergence is over 1.5
// degrees, half a metre at 20 m.
void TestMosaic::placementMatchesProj_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::newRow("60N, 2 degrees east of the meridian, heading 30") << 60.0 << 11.0 << 30.0;
    QTest::newRow("45S, 2.5 degrees west, heading 250") << -45.0 << 140.5 << 250.0;
    QTest::newRow("equator, heading 90") << 0.5 << 3.2 << 90.0;
}

void TestMosaic::placementMatchesProj()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    const int zone = Utm::zoneFor(longitude);
    const bool south = latitude < 0;
    Utm utm(zone, south);
    ProjGrid reference(Utm::epsgFor(zone, south));
    QVERIFY(utm.ok() && reference.ok());

    MosaicOptions o = options(MosaicOptions::Blend::Max);
    o.epsg = Utm::epsgFor(zone, south);
    MosaicEngine engine(o);
    QVERIFY(engine.ok());
    MosaicPingMaker maker(utm, o.resolution, false);
    constexpr int kCount = 600;            // 30 m of range at 0.05 m
    constexpr int kEcho = 400;             // 20 m
    constexpr int kPings = 21;
    constexpr int kLit = kPings / 2;       // only this ping sees the echo
    LineImage::SampleLayout layout;
    layout.usable = true;
    layout.stride = 2;
    layout.bytesPerValue = 1;
    layout.samples = kCount;
    layout.resolution = 0.05;
    std::vector<uint8_t> samples(size_t(kCount) * 2);
    GeodesicReference::LatLon sonar{latitude, longitude};
    GeodesicReference::LatLon echo;
    for (int i = 0; i < kPings; ++i) {
        std::fill(samples.begin(), samples.end(), uint8_t(20));
        if (i == kLit) {
            for (int k = kEcho - 1; k <= kEcho + 1; ++k)
                samples[size_t(k) * 2 + 1] = 250;
            echo = GeodesicReference::destination(sonar, heading + 90.0, kEcho * 0.05);
        }
        NavigationModel::Pose pose;
        pose.ok = true;
        pose.latitude = sonar.lat;
        pose.longitude = sonar.lon;
        pose.heading = heading;
        MosaicPing ping;
        QCOMPARE(maker.makeAt(samples.data(), samples.size(), layout, 0.0, pose, 1, ping),
                 MosaicPingMaker::Result::Made);
        QVERIFY(engine.addPing(ping));
        sonar = GeodesicReference::destination(sonar, heading, 0.2);
    }
    engine.finish();

    double e, n;
    reference.forward(echo.lat, echo.lon, e, n);
    // The centroid of the bright pixels within 3 m of where the echo belongs.
    const int half = 30;
    const int64_t cx = int64_t(std::floor(e / o.resolution)), cy = int64_t(std::floor(-n / o.resolution));
    std::vector<uint8_t> grey(size_t(2 * half) * size_t(2 * half));
    QVERIFY(engine.read(cx - half, cy - half, 2 * half, 2 * half, grey.data(), nullptr, nullptr));
    double se = 0, sn = 0, w = 0;
    for (int y = 0; y < 2 * half; ++y)
        for (int x = 0; x < 2 * half; ++x)
            if (grey[size_t(y) * size_t(2 * half) + size_t(x)] > 128) {
                se += (double(cx - half + x) + 0.5) * o.resolution;
                sn += -(double(cy - half + y) + 0.5) * o.resolution;
                w += 1;
            }
    QVERIFY2(w > 0, "no bright pixel within 3 m of the echo's true place");
    const double off = std::hypot(se / w - e, sn / w - n);
    QVERIFY2(off < 0.15, qPrintable(QStringLiteral("the echo lies %1 m from its place").arg(off)));
}

// A seabed whose level falls with ground range (to a third at 40 m) under
// speckle, two lines 30 m apart running opposite ways, the second perhaps
// recorded with more gain. The mean in 1 m bins across the mosaic stays within
// 1 dB of the bins' median from 5 m off either nadir to the far range, seams
// included; without normalisation the fall-off shows.
void TestMosaic::normalisationFlattensTheSwath_data()
{
    QTest::addColumn<double>("secondGain");
    QTest::newRow("same gain") << 1.0;
    QTest::newRow("second line 5 dB brighter") << 1.8;
}

void TestMosaic::normalisationFlattensTheSwath()
{
    QFETCH(double, secondGain);
    const auto run = [secondGain](bool normalize, std::vector<double>& means) {
        MosaicOptions o = options(MosaicOptions::Blend::Priority, normalize);
        o.resolution = 0.2;
        MosaicEngine engine(o);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> speckle(0.5, 1.5);
        constexpr double kRange = 40.0, kStep = 0.1;
        const double lineEast[2] = {1000.0, 1030.0};
        for (int l = 0; l < 2; ++l) {
            const double heading = l == 0 ? 0.0 : 180.0;
            for (int i = 0; i <= 400; ++i) {
                MosaicPing p;
                p.line = l + 1;
                p.east = lineEast[l];
                p.north = l == 0 ? 5000.0 + i * 0.25 : 5100.0 - i * 0.25;
                p.heading = heading;
                p.profile.step = kStep;
                for (int side = 0; side < 2; ++side)
                    for (int k = 0; k <= int(kRange / kStep); ++k) {
                        const double g = k * kStep;
                        p.profile.values[side].push_back(
                            uint8_t(std::min(255.0, (l == 0 ? 1.0 : secondGain) * 100.0 * std::exp(-g / 36.0)
                                                        * speckle(random))));
                    }
                engine.addPing(p);
            }
            engine.endLine();
        }
        // 1 m bins across, over the middle of the lines (north 5020..5080).
        means.clear();
        for (int e = 960; e < 1070; ++e) {
            const double r = o.resolution;
            const int w = int(1.0 / r), h = int(60.0 / r);
            std::vector<uint8_t> grey(size_t(w) * size_t(h)), alpha(grey.size());
            engine.read(int64_t(std::lround(e / r)), int64_t(std::lround(-5080.0 / r)), w, h, grey.data(),
                        alpha.data(), nullptr);
            double s = 0;
            int n = 0;
            for (size_t i = 0; i < grey.size(); ++i)
                if (alpha[i]) {
                    s += grey[i];
                    ++n;
                }
            const bool offNadir = std::abs(e + 0.5 - lineEast[0]) >= 5.0 && std::abs(e + 0.5 - lineEast[1]) >= 5.0;
            means.push_back(n == w * h && offNadir ? s / n : -1.0);
        }
    };
    const auto spread = [](const std::vector<double>& means, double& worst) {
        std::vector<double> used;
        for (double m : means)
            if (m > 0)
                used.push_back(m);
        std::sort(used.begin(), used.end());
        const double median = used[used.size() / 2];
        worst = 0;
        for (double m : used)
            worst = std::max(worst, std::abs(20.0 * std::log10(m / median)));
        return used.size();
    };
    std::vector<double> on, off;
    run(true, on);
    run(false, off);
    double worstOn = 0, worstOff = 0;
    QVERIFY(spread(on, worstOn) > 80);
    spread(off, worstOff);
    QVERIFY2(worstOn <= 1.0, qPrintable(QStringLiteral("normalised bins stray %1 dB from their median").arg(worstOn)));
    QVERIFY2(worstOff > 3.0, qPrintable(QStringLiteral("without normalisation only %1 dB").arg(worstOff)));
}

// Two lines 12 m apart running north, 10 m of swath per side, overlapping
// from 2 to 10 m east of line 1: at 3 m line 1's sample is 2 m from the middle
// of its swath and line 2's 4 m, at 9 m the other way round. Line 1 sees 100,
// line 2 200; `first` says which is drawn first.
void TestMosaic::blending_data()
{
    QTest::addColumn<int>("blend");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("at3");
    QTest::addColumn<int>("at9");
    using B = MosaicOptions::Blend;
    QTest::newRow("priority") << int(B::Priority) << 1 << 100 << 200;
    QTest::newRow("priority, other order") << int(B::Priority) << 2 << 100 << 200;
    QTest::newRow("average") << int(B::Average) << 1 << 150 << 150;
    QTest::newRow("max") << int(B::Max) << 2 << 200 << 200;
    QTest::newRow("max, other order") << int(B::Max) << 1 << 200 << 200;
    QTest::newRow("last") << int(B::Last) << 1 << 200 << 200;
    QTest::newRow("last, other order") << int(B::Last) << 2 << 100 << 100;
}

void TestMosaic::blending()
{
    QFETCH(int, blend);
    QFETCH(int, first);
    QFETCH(int, at3);
    QFETCH(int, at9);
    MosaicEngine engine(options(MosaicOptions::Blend(blend)));
    for (int l : first == 1 ? std::vector<int>{1, 2} : std::vector<int>{2, 1})
        drawNorthLine(engine, l, l == 1 ? 1000.0 : 1012.0, 5000.0, 20.0, 10.0, l == 1 ? 100 : 200);
    QCOMPARE(int(at(engine, 1003.05, 5010.05).grey), at3);
    QCOMPARE(int(at(engine, 1009.05, 5010.05).grey), at9);
    // Where only one line reached, its own value whatever the rule.
    QCOMPARE(int(at(engine, 995.05, 5010.05).grey), 100);
    QCOMPARE(int(at(engine, 1017.05, 5010.05).grey), 200);
}

// Line 1 runs north, comes back over itself (a gap, then the same ground
// again) and turns sharply, its swath folding over itself on the inside of the
// turn; line 2 overlaps part of it. The count is the number of distinct lines.
void TestMosaic::coverageCountsDistinctLines()
{
    MosaicEngine engine(options());
    drawNorthLine(engine, 1, 1000.0, 5000.0, 30.0, 10.0, 100);
    drawNorthLine(engine, 1, 1000.0, 5000.0, 30.0, 10.0, 100);
    // A turn of 10 degrees per metre: the inside folds.
    double e = 1000.0, n = 5030.0, h = 0.0;
    for (int i = 0; i < 12; ++i) {
        engine.addPing(flatPing(1, e, n, h, 10.0, 100));
        e += std::sin(h * kPi / 180.0);
        n += std::cos(h * kPi / 180.0);
        h += 10.0;
    }
    engine.endLine();
    drawNorthLine(engine, 2, 1015.0, 5000.0, 30.0, 10.0, 200);

    QCOMPARE(int(at(engine, 995.05, 5015.05).count), 1);   // line 1 (twice over)
    QCOMPARE(int(at(engine, 1007.05, 5015.05).count), 2);  // both lines
    QCOMPARE(int(at(engine, 1020.05, 5015.05).count), 1);  // line 2
    QCOMPARE(int(at(engine, 1001.05, 5033.05).count), 1);  // inside the turn
    const Pixel none = at(engine, 1040.05, 5015.05);
    QCOMPARE(int(none.count), 0);
    QCOMPARE(int(none.alpha), 0);
    QCOMPARE(int(at(engine, 1007.05, 5015.05).alpha), 255);
}

// Two pings 5 m apart (within the gap a line is joined across): the ground
// between them is drawn when they belong to one line, never when they do not.
void TestMosaic::onlyPingsOfOneLineJoin_data()
{
    QTest::addColumn<int>("secondLine");
    QTest::addColumn<bool>("between");
    QTest::newRow("one line") << 1 << true;
    QTest::newRow("two lines") << 2 << false;
}

void TestMosaic::onlyPingsOfOneLineJoin()
{
    QFETCH(int, secondLine);
    QFETCH(bool, between);
    MosaicEngine engine(options());
    engine.addPing(flatPing(1, 1000, 5000, 0, 5, 50));
    engine.addPing(flatPing(secondLine, 1000, 5005, 0, 5, 50));
    engine.finish();
    QCOMPARE(at(engine, 1002.05, 5002.55).alpha == 255, between);
    QCOMPARE(int(at(engine, 1002.05, 5000.05).alpha), 255);
    QCOMPARE(int(at(engine, 1002.05, 5005.05).alpha), 255);
}

// A line across many small tiles with room for four in memory: memory stays at
// the limit after every ping, and the whole mosaic read back (tiles coming from
// disk) is the same as the one drawn with every tile in memory.
void TestMosaic::tilesOnDiskComeBackIdentical()
{
    QTemporaryDir dir;
    MosaicOptions small = options(MosaicOptions::Blend::Average, true);
    small.tileSize = 16;
    small.cacheTiles = 4;
    small.tileFolder = dir.path().toStdString();
    MosaicOptions large = small;
    large.cacheTiles = 100000;
    large.tileFolder.clear();
    MosaicEngine a(small), b(large);
    QVERIFY(a.ok() && b.ok());
    std::mt19937 random(3);
    for (int l = 1; l <= 2; ++l) {
        for (int i = 0; i < 150; ++i) {
            MosaicPing p = flatPing(l, 1000.0 + 6.0 * l, 5000.0 + 0.2 * i, 5.0 * l, 6.0, 0);
            for (auto& side : p.profile.values)
                for (auto& v : side)
                    v = uint8_t(random() % 200 + 20);
            a.addPing(p);
            b.addPing(p);
            QVERIFY(a.statistics().tilesInMemory <= 4);
        }
        a.endLine();
        b.endLine();
    }
    const MosaicEngine::Statistics sa = a.statistics();
    QVERIFY(sa.tilesTotal > 40);
    QVERIFY(sa.tilesWritten > 0);
    QVERIFY(sa.tilesRead > 0);   // drawn on again after eviction (line 2 over line 1)
    QVERIFY(sa.peakMemoryBytes < b.statistics().peakMemoryBytes / 4);
    const MosaicEngine::Extent ea = a.extent(), eb = b.extent();
    QVERIFY(!ea.empty);
    QCOMPARE(ea.x0, eb.x0);
    QCOMPARE(ea.y0, eb.y0);
    QCOMPARE(ea.width, eb.width);
    QCOMPARE(ea.height, eb.height);
    const size_t n = size_t(ea.width) * size_t(ea.height);
    std::vector<uint8_t> ga(n), ca(n), gb(n), cb(n);
    QVERIFY(a.read(ea.x0, ea.y0, int(ea.width), int(ea.height), ga.data(), nullptr, ca.data()));
    QVERIFY(b.read(eb.x0, eb.y0, int(eb.width), int(eb.height), gb.data(), nullptr, cb.data()));
    QVERIFY(ga == gb);
    QVERIFY(ca == cb);
    QVERIFY(std::count(cb.begin(), cb.end(), 2) > 100);
}

// The tile folder disappears under the engine: tiles that cannot go to disk
// stay in memory, the error is told, and everything drawn reads back.
void TestMosaic::lostTileFolderLosesNothing()
{
    QTemporaryDir dir;
    MosaicOptions o = options(MosaicOptions::Blend::Max);
    o.tileSize = 16;
    o.cacheTiles = 4;
    o.tileFolder = (dir.path() + QStringLiteral("/tiles")).toStdString();
    MosaicEngine engine(o);
    QVERIFY(engine.ok());
    std::filesystem::remove_all(o.tileFolder);
    drawNorthLine(engine, 1, 1000.0, 5000.0, 30.0, 5.0, 77);
    QVERIFY(engine.lastError().find("cannot write the mosaic tile") != std::string::npos);
    QVERIFY(engine.statistics().tilesInMemory > 4);
    const MosaicEngine::Extent e = engine.extent();
    std::vector<uint8_t> grey(size_t(e.width) * size_t(e.height));
    engine.read(e.x0, e.y0, int(e.width), int(e.height), grey.data(), nullptr, nullptr);
    QVERIFY(std::count(grey.begin(), grey.end(), 77) > 30 * 10 * 100 * 0.9);

    MosaicOptions bad = o;
    bad.tileFolder = "/proc/version/tiles";
    MosaicEngine refused(bad);
    QVERIFY(!refused.ok());
    QVERIFY(!refused.lastError().empty());
    QVERIFY(!refused.addPing(flatPing(1, 1000, 5000, 0, 5, 1)));
}

void TestMosaic::badPingsAreSkippedAndCounted()
{
    MosaicEngine engine(options());
    MosaicPing nan = flatPing(1, std::nan(""), 5000, 0, 5, 1);
    MosaicPing far = flatPing(1, 1e12, 5000, 0, 5, 1);
    MosaicPing empty = flatPing(1, 1000, 5000, 0, 5, 1);
    empty.profile.values[1].clear();
    MosaicPing noStep = flatPing(1, 1000, 5000, 0, 5, 1);
    noStep.profile.step = std::nan("");
    QVERIFY(!engine.addPing(nan));
    QVERIFY(!engine.addPing(far));
    QVERIFY(!engine.addPing(empty));
    QVERIFY(!engine.addPing(noStep));
    engine.finish();
    const MosaicEngine::Statistics s = engine.statistics();
    QCOMPARE(s.pingsSkippedBadPose, int64_t(1));
    QCOMPARE(s.pingsSkippedOffGrid, int64_t(1));
    QCOMPARE(s.pingsSkippedEmpty, int64_t(2));
    QCOMPARE(s.pingsAdded, int64_t(0));
    QVERIFY(engine.extent().empty);
    QCOMPARE(engine.serial(), uint64_t(0));
}

// One thread draws pings that each cover the same ground with one value (the
// last drawn wins); another reads the window over and over. Every read must be
// one ping's value throughout, and the change serial must only grow.
void TestMosaic::readsWhileWritingSeeWholePings()
{
    MosaicOptions o = options(MosaicOptions::Blend::Last);
    o.tileSize = 32;
    MosaicEngine engine(o);
    // Prime the window so that every pixel is painted before reading starts.
    engine.addPing(flatPing(1, 1000, 5000, 0, 8, 1));
    engine.endLine();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        const int64_t x0 = int64_t(992.5 / o.resolution), y0 = int64_t(std::floor(-5000.05 / o.resolution));
        std::vector<uint8_t> grey(150), count(150);
        uint64_t last = 0;
        while (!done.load()) {
            uint64_t now = 0;
            const auto changed = engine.changedTiles(last, &now);
            if (now < last)
                ++torn;
            for (const auto& c : changed)
                if (c.serial <= last)
                    ++torn;
            last = now;
            engine.read(x0, y0, 150, 1, grey.data(), nullptr, count.data());
            for (uint8_t g : grey)
                if (g != grey[0])
                    ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 3000 || reads.load() < 50; ++i) {
        engine.addPing(flatPing(i + 2, 1000, 5000, 0, 8, uint8_t(i % 250 + 2)));
        engine.endLine();
    }
    done = true;
    reader.join();
    QCOMPARE(torn.load(), 0);
    QVERIFY(reads.load() >= 50);
}

QTEST_GUILESS_MAIN(TestMosaic)
#include "tst_mosaic.moc"
