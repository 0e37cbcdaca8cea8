// Waterfall row store and renderer: placing rows along the track, keeping the
// history, the sample store, the pixel curve, positioned views and geography.
// ctest-labels: tsan
// ctest-timeout: 240
#include "processClass/DrawingEngine.h"
#include "geo/TransverseMercator.h"
#include "processClass/WaterfallPixels.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

ScanRow makeRow(uint32_t frame, int samples = 100, uint32_t stride = 3, double speed = 1.0,
                double period = 0.1, double resolution = 0.1)
{
    ScanRow r;
    r.frameNumber = frame;
    r.rowStride = stride;
    r.sampleCount = samples;
    r.rangeResolution = resolution;
    r.range = samples * resolution;
    r.speed = speed;
    r.pingPeriod = period;
    r.longitude = 121.0;
    r.latitude = 30.0;
    r.heading = 45.0;
    return r;
}

// Bytes of a row: port, starboard and downscan values per sample.
std::vector<uint8_t> rowBytes(int samples, uint32_t stride, uint8_t port, uint8_t star, uint8_t down)
{
    std::vector<uint8_t> b(static_cast<size_t>(samples) * stride);
    for (int k = 0; k < samples; ++k) {
        const uint8_t v[3] = {port, star, down};
        for (uint32_t c = 0; c < stride; ++c)
            b[static_cast<size_t>(k) * stride + c] = c < 3 ? v[c] : 99;
    }
    return b;
}

void addUniform(DrawingEngine& e, const ScanRow& r, uint8_t port, uint8_t star, uint8_t down)
{
    const auto b = rowBytes(r.sampleCount, r.rowStride, port, star, down);
    e.addRow(r, b.data(), b.size());
}

struct Images {
    std::vector<uint8_t> side;
    std::vector<uint8_t> down;
    RenderParams params;
    Images(int sw, int sh, int dw, int dh)
        : side(static_cast<size_t>(sw) * sh, 0xEE), down(static_cast<size_t>(dw) * dh, 0xEE)
    {
        params.sidescanWidth = sw;
        params.sidescanHeight = sh;
        params.sidescanBuffer = side.data();
        params.downscanWidth = dw;
        params.downscanHeight = dh;
        params.downscanBuffer = down.data();
    }
    uint8_t s(int x, int y) const { return side[static_cast<size_t>(y) * params.sidescanWidth + x]; }
    uint8_t d(int x, int y) const { return down[static_cast<size_t>(y) * params.downscanWidth + x]; }
};

bool allZero(const std::vector<uint8_t>& v)
{
    return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0; });
}

constexpr size_t kSmallStore = 1 << 20;

} // namespace

class TestDrawingEngine : public QObject
{
    Q_OBJECT

private slots:
    void pathAndTimeOffsets()
    {
        DrawingEngine e(kSmallStore);
        QCOMPARE(e.pathOffLimits(), std::make_pair(0.0, 0.0));
        for (uint32_t f = 1; f <= 5; ++f)
            addUniform(e, makeRow(f), 1, 2, 3);
        QCOMPARE(e.rowCount(), 5);
        ScanRow r;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(e.rowAt(i, r));
            QCOMPARE(r.frameNumber, uint32_t(i + 1));
            QVERIFY(std::fabs(r.pathOffset - 0.1 * (i + 1)) < 1e-12);
            QVERIFY(std::fabs(r.timeOffset - 0.1 * (i + 1)) < 1e-12);
        }
        QVERIFY(!e.rowAt(5, r));
        QVERIFY(!e.rowAt(-1, r));
        const auto limits = e.pathOffLimits();
        QVERIFY(std::fabs(limits.first - 0.1) < 1e-12);
        QVERIFY(std::fabs(limits.second - 0.5) < 1e-12);
        // Offsets and the sample offset are the engine's, whatever the caller put there.
        ScanRow odd = makeRow(6);
        odd.pathOffset = 1e9;
        odd.timeOffset = -5;
        odd.sampleOffset = 12345;
        addUniform(e, odd, 1, 2, 3);
        QVERIFY(e.rowAt(5, r));
        QVERIFY(std::fabs(r.pathOffset - 0.6) < 1e-12);
        // Each row is followed by the store's slack.
        QCOMPARE(r.sampleOffset, 5 * (300 + int(DrawingEngine::kRowSlack)));
    }

    void corruptMotionAddsNothing_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("pathStep");
        QTest::addColumn<double>("timeStep");
        const double nan = std::nan("");
        const double inf = HUGE_VAL;
        QTest::newRow("normal") << 2.0 << 0.5 << 1.0 << 0.5;
        QTest::newRow("nan speed") << nan << 0.5 << 0.0 << 0.5;
        QTest::newRow("nan period") << 2.0 << nan << 0.0 << 0.0;
        QTest::newRow("infinite period") << 2.0 << inf << 0.0 << 0.0;
        QTest::newRow("negative speed") << -3.0 << 0.5 << 0.0 << 0.5;
        QTest::newRow("negative period") << 2.0 << -0.5 << 0.0 << 0.0;
    }
    void corruptMotionAddsNothing()
    {
        // A broken header must not poison the path of every later row.
        QFETCH(double, speed);
        QFETCH(double, period);
        QFETCH(double, pathStep);
        QFETCH(double, timeStep);
        DrawingEngine e(kSmallStore);
        addUniform(e, makeRow(1), 1, 2, 3);
        addUniform(e, makeRow(2, 100, 3, speed, period), 1, 2, 3);
        addUniform(e, makeRow(3), 1, 2, 3);
        ScanRow r;
        QVERIFY(e.rowAt(1, r));
        QCOMPARE(r.pathOffset, 0.1 + pathStep);
        QCOMPARE(r.timeOffset, 0.1 + timeStep);
        QVERIFY(e.rowAt(2, r));
        QVERIFY(std::fabs(r.pathOffset - (0.2 + pathStep)) < 1e-12);
    }

    void keepsSixHundredSeconds()
    {
        DrawingEngine e(16 << 20);
        const auto bytes = rowBytes(100, 3, 1, 2, 3);
        for (uint32_t f = 0; f < 6001; ++f)
            e.addRow(makeRow(f), bytes.data(), bytes.size());
        // 6,001 rows span 600.0 s from the first to the last: all kept.
        QCOMPARE(e.rowCount(), 6001);
        ScanRow first;
        QVERIFY(e.rowAt(0, first));
        QCOMPARE(first.frameNumber, 0u);
        e.addRow(makeRow(6001), bytes.data(), bytes.size());
        QCOMPARE(e.rowCount(), 6001);
        QVERIFY(e.rowAt(0, first));
        QCOMPARE(first.frameNumber, 1u);
        const auto limits = e.pathOffLimits();
        QVERIFY(std::fabs(limits.first - 0.2) < 1e-9);
        QVERIFY(std::fabs(limits.second - 600.2) < 1e-9);
    }

    void fullRingDropsOldestRow()
    {
        // 60,000 rows within 600 s: the ring keeps the newest 59,999 instead of
        // wrapping onto itself and showing nothing (the store holds them all).
        DrawingEngine e(size_t(DrawingEngine::kRingSize + 10) * (3 + DrawingEngine::kRowSlack));
        const auto bytes = rowBytes(1, 3, 1, 2, 3);
        for (uint32_t f = 0; f < 60005; ++f) {
            e.addRow(makeRow(f, 1, 3, 1.0, 0.001), bytes.data(), bytes.size());
            if (f >= 59990)
                QVERIFY(e.rowCount() > 0);
        }
        QCOMPARE(e.rowCount(), DrawingEngine::kRingSize - 1);
        ScanRow r;
        QVERIFY(e.rowAt(0, r));
        QCOMPARE(r.frameNumber, 60005u - 59999u);
        QVERIFY(e.rowAt(e.rowCount() - 1, r));
        QCOMPARE(r.frameNumber, 60004u);
        const auto limits = e.pathOffLimits();
        QVERIFY(limits.second > limits.first);
    }

    void storeWrapsToStart()
    {
        // Rows of 300 bytes, each followed by the slack: the fourth row would cross
        // the end of the store.
        const int slot = 300 + int(DrawingEngine::kRowSlack);
        DrawingEngine e(size_t(3 * slot + 100));
        for (uint32_t f = 1; f <= 3; ++f)
            addUniform(e, makeRow(f), uint8_t(f), uint8_t(f), uint8_t(f));
        ScanRow r;
        QVERIFY(e.rowAt(2, r));
        QCOMPARE(r.sampleOffset, 2 * slot);
        addUniform(e, makeRow(4), 4, 4, 4);
        QVERIFY(e.rowAt(e.rowCount() - 1, r));
        QCOMPARE(r.frameNumber, 4u);
        QCOMPARE(r.sampleOffset, 0);
        // Frame 1's bytes were overwritten: it is gone, frames 2 and 3 stay.
        QCOMPARE(e.rowCount(), 3);
        QVERIFY(e.rowAt(0, r));
        QCOMPARE(r.frameNumber, 2u);
        std::vector<uint8_t> got(300);
        QCOMPARE(e.rowSamples(0, got.data(), got.size()), size_t(300));
        QVERIFY(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 2; }));
        QCOMPARE(e.rowSamples(2, got.data(), got.size()), size_t(300));
        QVERIFY(std::all_of(got.begin(), got.end(), [](uint8_t b) { return b == 4; }));
    }

    void storeWrapDropsEveryOverwrittenRow_data()
    {
        QTest::addColumn<QVector<int>>("sampleCounts");  // stride 1 rows, in order
        QTest::addColumn<int>("storeSize");
        // The wrap skips a tail row that is older than the overwritten ones.
        QTest::newRow("tail row older than overwritten") << QVector<int>{50, 50, 50, 10, 55} << 100;
        QTest::newRow("exact fill then wrap") << QVector<int>{50, 50, 50, 60} << 100;
        QTest::newRow("empty rows in between") << QVector<int>{40, 0, 40, 0, 30, 0, 40} << 100;
        QTest::newRow("row larger than store") << QVector<int>{30, 30, 500, 20} << 100;
        QTest::newRow("many small rows") << QVector<int>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7} << 64;
        // Stores that hold several rows with their slack.
        const int slack = int(DrawingEngine::kRowSlack);
        QTest::newRow("slack: tail row older") << QVector<int>{50, 50, 50, 10, 55} << 3 * (50 + slack) + 20;
        QTest::newRow("slack: exact fill then wrap") << QVector<int>{50, 50, 60, 40} << 2 * (50 + slack) + 60;
        QTest::newRow("slack: many small rows") << QVector<int>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7} << 5 * (7 + slack);
    }
    void storeWrapDropsEveryOverwrittenRow()
    {
        // Every row kept must still hold its own bytes: each row is filled with its
        // own frame number.
        QFETCH(QVector<int>, sampleCounts);
        QFETCH(int, storeSize);
        DrawingEngine e(static_cast<size_t>(storeSize));
        uint32_t frame = 0;
        for (int n : sampleCounts) {
            ++frame;
            const std::vector<uint8_t> bytes(static_cast<size_t>(std::max(n, 1)), uint8_t(frame));
            e.addRow(makeRow(frame, n, 1), bytes.data(), static_cast<size_t>(n));
            QVERIFY(e.rowCount() >= 1);
            ScanRow last;
            QVERIFY(e.rowAt(e.rowCount() - 1, last));
            QCOMPARE(last.frameNumber, frame);
            for (int i = 0; i < e.rowCount(); ++i) {
                ScanRow r;
                QVERIFY(e.rowAt(i, r));
                QVERIFY(r.sampleOffset >= 0);
                QVERIFY(size_t(r.sampleOffset) + size_t(r.sampleCount) * r.rowStride <= size_t(storeSize));
                std::vector<uint8_t> got(static_cast<size_t>(r.sampleCount));
                e.rowSamples(i, got.data(), got.size());
                for (uint8_t b : got)
                    QCOMPARE(uint32_t(b), r.frameNumber);
                // No newer row lies in this row's bytes or the slack after them (a
                // rendering of this row may read the slack while a newer row is stored).
                for (int j = 0; j < e.rowCount(); ++j) {
                    ScanRow o;
                    QVERIFY(e.rowAt(j, o));
                    const size_t oLength = size_t(o.sampleCount) * o.rowStride;
                    const size_t rEnd = size_t(r.sampleOffset) + size_t(r.sampleCount) * r.rowStride;
                    if (j <= i || oLength == 0 || r.sampleCount == 0)
                        continue;
                    QVERIFY2(size_t(o.sampleOffset) >= rEnd + DrawingEngine::kRowSlack
                                 || size_t(o.sampleOffset) + oLength <= size_t(r.sampleOffset),
                             qPrintable(QString("row %1 lies in row %2's slack").arg(j).arg(i)));
                }
            }
        }
    }

    void keepsOnlyBytesPresent_data()
    {
        QTest::addColumn<int>("declared");
        QTest::addColumn<uint32_t>("stride");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("kept");
        QTest::newRow("all there") << 100 << 3u << 300 << 100;
        QTest::newRow("short frame") << 100 << 3u << 150 << 50;
        QTest::newRow("partial last sample") << 100 << 3u << 151 << 50;
        QTest::newRow("no bytes") << 100 << 3u << 0 << 0;
        QTest::newRow("stride 0") << 100 << 0u << 300 << 0;
        QTest::newRow("negative count") << -5 << 3u << 300 << 0;
        QTest::newRow("huge declared") << 0x7fffffff << 60000u << 300000 << 5;
    }
    void keepsOnlyBytesPresent()
    {
        QFETCH(int, declared);
        QFETCH(uint32_t, stride);
        QFETCH(int, available);
        QFETCH(int, kept);
        DrawingEngine e(kSmallStore);
        // The buffer is exactly `available` bytes: ASan flags any read past it.
        std::vector<uint8_t> bytes(static_cast<size_t>(available), 7);
        e.addRow(makeRow(1, declared, stride), available ? bytes.data() : nullptr, bytes.size());
        ScanRow r;
        QVERIFY(e.rowAt(0, r));
        QCOMPARE(r.sampleCount, kept);
        Images img(200, 50, 40, 50);
        addUniform(e, makeRow(2, 10, 3), 1, 1, 1);
        e.renderWaterfall(img.params);  // must not read outside any row
    }

    void missingChannelsRenderAsZero_data()
    {
        QTest::addColumn<uint32_t>("stride");
        QTest::addColumn<bool>("hasStarboard");
        QTest::addColumn<bool>("hasDownscan");
        QTest::newRow("one channel") << 1u << false << false;
        QTest::newRow("two channels") << 2u << true << false;
        QTest::newRow("three channels") << 3u << true << true;
        QTest::newRow("four channels") << 4u << true << true;
    }
    void missingChannelsRenderAsZero()
    {
        QFETCH(uint32_t, stride);
        QFETCH(bool, hasStarboard);
        QFETCH(bool, hasDownscan);
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 50; ++f)
            addUniform(e, makeRow(f, 100, stride), 100, 150, 200);
        Images img(200, 40, 20, 40);
        e.renderWaterfall(img.params);
        QCOMPARE(int(img.s(50, 0)), 100);
        QCOMPARE(int(img.s(150, 0)), hasStarboard ? 150 : 0);
        QCOMPARE(int(img.d(0, 0)), hasDownscan ? 200 : 0);
    }

    void pixelCurve_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<float>("gamma");
        QTest::addColumn<int>("expected");
        QTest::newRow("identity") << 200 << 0 << 1.0f << 200;
        QTest::newRow("step 2 saturates") << 200 << 2 << 1.0f << 255;
        QTest::newRow("step 1") << 100 << 1 << 1.0f << 141;
        QTest::newRow("step -2") << 200 << -2 << 1.0f << 100;
        QTest::newRow("gamma 2") << 128 << 0 << 2.0f << 64;
        QTest::newRow("gamma 0.5") << 64 << 0 << 0.5f << 127;
        QTest::newRow("zero") << 0 << 3 << 1.0f << 0;
        QTest::newRow("full") << 255 << 0 << 1.0f << 255;
    }
    void pixelCurve()
    {
        QFETCH(int, value);
        QFETCH(int, step);
        QFETCH(float, gamma);
        QFETCH(int, expected);
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 30; ++f)
            addUniform(e, makeRow(f), uint8_t(value), uint8_t(value), uint8_t(value));
        Images img(100, 30, 30, 30);
        img.params.sidescanBrightnessStep = int8_t(step);
        img.params.sidescanGamma = gamma;
        img.params.downscanBrightnessStep = int8_t(step);
        img.params.downscanGamma = gamma;
        e.renderWaterfall(img.params);
        QCOMPARE(int(img.s(10, 5)), expected);
        QCOMPARE(int(img.s(90, 5)), expected);
        QCOMPARE(int(img.d(5, 5)), expected);
    }

    void emptyAndSingleRow()
    {
        DrawingEngine e(kSmallStore);
        Images img(100, 20, 30, 20);
        img.params.topFrameNumber = 77;
        img.params.topPath = 5.5;
        e.renderWaterfall(img.params);
        QVERIFY(allZero(img.side));
        QVERIFY(allZero(img.down));
        QCOMPARE(img.params.topFrameNumber, 77u);
        QCOMPARE(img.params.topPath, 5.5);
        e.renderAt(img.params, 0, 0, 0, 0.1);
        QCOMPARE(img.params.topFrameNumber, 77u);
        QCOMPARE(img.params.sidescanScale, 0.05859375f);

        ScanRow one = makeRow(9);
        one.longitude = 11.5;
        one.latitude = -3.25;
        one.heading = 270;
        addUniform(e, one, 50, 50, 50);
        std::fill(img.side.begin(), img.side.end(), 0xEE);
        e.renderWaterfall(img.params);
        QVERIFY(allZero(img.side));
        QVERIFY(allZero(img.down));
        QCOMPARE(img.params.topFrameNumber, 9u);
        QCOMPARE(img.params.topLongitude, 11.5);
        QCOMPARE(img.params.topLatitude, -3.25);
        QCOMPARE(img.params.topHeading, 270.0f);
        QVERIFY(std::fabs(img.params.topPath - 0.1) < 1e-12);
        QCOMPARE(img.params.sidescanScale, 0.05859375f);
        QVERIFY(std::isnan(img.params.bottomLongitude));   // one row: no footprint
        QCOMPARE(e.displayedRange(), 0.0);
    }

    void waterfallFitsRangeAndPlacesRows()
    {
        // 10 m range over 80 samples; 160 pixels wide -> 0.125 m per pixel, the
        // distance between rows (binary fractions keep the positions exact).
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 100; ++f) {
            ScanRow r = makeRow(f, 80, 3, 1.0, 0.125, 0.125);
            r.longitude = 100.0 + f;
            addUniform(e, r, uint8_t(f), uint8_t(f + 100), uint8_t(f));
        }
        Images img(160, 40, 20, 40);
        e.renderWaterfall(img.params);
        QCOMPARE(e.displayedRange(), 10.0);
        QCOMPARE(img.params.sidescanScale, 0.125f);
        QCOMPARE(img.params.topFrameNumber, 99u);
        // Image row i lies i * 0.125 m behind the newest row: exactly on row 99 - i.
        for (int i = 0; i < 40; ++i) {
            QCOMPARE(int(img.s(0, i)), 99 - i);
            QCOMPARE(int(img.s(79, i)), 99 - i);
            QCOMPARE(int(img.s(80, i)), 199 - i);
        }
        QCOMPARE(img.params.bottomLongitude, 100.0 + 99 - 39);
        QCOMPARE(img.params.centreLongitude, 100.0 + 99 - 20);
        QCOMPARE(img.params.centreHeading, 45.0f);
        // Downscan: 40 rows * 0.125 m over 20 columns = 0.25 m per column.
        QCOMPARE(img.params.downscanAlongScale, 0.25f);
        QCOMPARE(int(img.d(3, 0)), 99 - 6);
        QCOMPARE(int(img.d(3, 19)), 99 - 6);  // 9.5 m deep, sample 76
        QCOMPARE(int(img.d(3, 20)), 0);       // 10 m deep: past the 80 samples
    }

    void waterfallHalfWayInterpolates()
    {
        // Rows 0.25 m apart, 0.125 m per pixel: odd image rows lie half-way.
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 30; ++f)
            addUniform(e, makeRow(f, 80, 3, 2.0, 0.125, 0.125), uint8_t(5 * f), uint8_t(5 * f), 0);
        Images img(160, 20, 10, 20);
        e.renderWaterfall(img.params);
        QCOMPARE(int(img.s(50, 0)), 145);
        QCOMPARE(int(img.s(50, 1)), 142);  // 142.5 truncated
        QCOMPARE(int(img.s(50, 2)), 140);
    }

    void waterfallStopsAtOldestRow()
    {
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 10; ++f) {
            ScanRow r = makeRow(f, 80, 3, 1.0, 0.125, 0.125);
            r.latitude = f;
            addUniform(e, r, 80, 80, 80);
        }
        Images img(160, 40, 40, 40);
        e.renderWaterfall(img.params);
        // Rows 0.125 m apart at 0.125 m per pixel: image rows 0..8 have a pair.
        QCOMPARE(int(img.s(10, 8)), 80);
        QCOMPARE(int(img.s(10, 9)), 0);
        QCOMPARE(img.params.bottomLatitude, 1.0);  // the row just newer than the oldest
        // Downscan 0.125 m per column as well: columns past the oldest row stay empty.
        QCOMPARE(int(img.d(8, 3)), 80);
        QCOMPARE(int(img.d(9, 3)), 0);
    }

    void renderAtBeyondNewestShowsNewest()
    {
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 50; ++f)
            addUniform(e, makeRow(f), uint8_t(f + 1), uint8_t(f + 1), uint8_t(f + 1));
        Images img(200, 30, 20, 30);
        e.renderAt(img.params, 1000.0, 0.0, 0.0, 0.1);
        QCOMPARE(img.params.topFrameNumber, 49u);
        QCOMPARE(img.params.sidescanScale, 0.1f);
        QCOMPARE(int(img.s(0, 0)), 50);
        // A top path between rows 20 and 21 (2.1 and 2.2 m) takes the newer one.
        e.renderAt(img.params, 2.15, 0.0, 0.0, 0.1);
        QCOMPARE(img.params.topFrameNumber, 21u);
        QCOMPARE(int(img.s(0, 0)), 22);
        // Before the oldest row: the oldest row is the top, nothing below it.
        e.renderAt(img.params, -5.0, 0.0, 0.0, 0.1);
        QCOMPARE(img.params.topFrameNumber, 0u);
        QVERIFY(allZero(img.side));
    }

    void panMovesTrackLine_data()
    {
        QTest::addColumn<double>("pan");
        QTest::addColumn<int>("trackColumn");
        QTest::newRow("centred") << 0.0 << 150;
        QTest::newRow("10 m right") << 10.0 << 250;
        QTest::newRow("5 m left") << -5.0 << 100;
        QTest::newRow("track off the left") << -30.0 << -150;
        QTest::newRow("track off the right") << 30.0 << 450;
    }
    void panMovesTrackLine()
    {
        QFETCH(double, pan);
        QFETCH(int, trackColumn);
        DrawingEngine e(kSmallStore);
        // 1,000 samples of 0.1 m: 100 m each side.
        for (uint32_t f = 0; f < 50; ++f)
            addUniform(e, makeRow(f, 1000), 40, 160, 0);
        Images img(300, 10, 10, 10);
        e.renderAt(img.params, 1e9, pan, 0.0, 0.1);
        for (int x = 0; x < 300; ++x)
            QCOMPARE(int(img.s(x, 0)), x < trackColumn ? 40 : 160);
    }

    void positionedUsesShorterRange()
    {
        // Rows say 5 m of range but carry 100 samples of 0.1 m: only 50 samples show.
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 20; ++f) {
            ScanRow r = makeRow(f);
            r.range = 5.0;
            addUniform(e, r, 90, 90, 90);
        }
        Images img(300, 10, 10, 10);
        e.renderAt(img.params, 1e9, 0.0, 0.0, 0.1);
        QCOMPARE(int(img.s(150 + 49, 0)), 90);
        QCOMPARE(int(img.s(150 + 50, 0)), 0);
        QCOMPARE(int(img.s(150 - 50, 0)), 90);
        QCOMPARE(int(img.s(150 - 51, 0)), 0);
        // A range longer than the samples held never reads past the row.
        for (uint32_t f = 20; f < 40; ++f) {
            ScanRow r = makeRow(f, 10);
            r.range = 500.0;
            addUniform(e, r, 70, 70, 70);
        }
        e.renderAt(img.params, 1e9, 0.0, 0.0, 0.1);
        QCOMPARE(int(img.s(159, 0)), 70);
        QCOMPARE(int(img.s(160, 0)), 0);
    }

    void downscanPanShiftsDepth()
    {
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 20; ++f) {
            ScanRow r = makeRow(f, 200, 3, 1.0, 0.1, 0.125);
            std::vector<uint8_t> b(600);
            for (int k = 0; k < 200; ++k)
                b[size_t(k) * 3 + 2] = uint8_t(k);
            e.addRow(r, b.data(), b.size());
        }
        Images img(100, 10, 10, 32);
        img.params.downscanDisplayDistance = 4.0f;  // 0.125 m per image row = one sample
        e.renderAt(img.params, 1e9, 0.0, 0.0, 0.1);
        QCOMPARE(int(img.d(0, 0)), 0);
        QCOMPARE(int(img.d(0, 7)), 7);
        e.renderAt(img.params, 1e9, 0.0, 1.0, 0.1);  // 1 m deeper: 8 rows
        QCOMPARE(int(img.d(0, 0)), 8);
        QCOMPARE(int(img.d(0, 7)), 15);
        e.renderAt(img.params, 1e9, 0.0, -0.5, 0.1);  // above the surface: empty rows first
        QCOMPARE(int(img.d(0, 3)), 0);
        QCOMPARE(int(img.d(0, 5)), 1);
        QCOMPARE(int(img.d(0, 6)), 2);
    }

    void centreOfPositionedView_data()
    {
        // Expected values computed once with PROJ's geod_direct (WGS84): the
        // point `pan` metres from the row on the azimuth heading + 90.
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("pan");
        QTest::addColumn<double>("expLat");
        QTest::addColumn<double>("expLon");
        QTest::newRow("east china sea") << 30.5 << 121.4 << 30.0 << 10.0 << 30.4999548984 << 121.4000902119;
        QTest::newRow("half-way meridian rounds up") << 31.2 << 121.5 << 90.0 << 50.0 << 31.1995490332 << 121.5000000000;
        QTest::newRow("south west") << -33.9 << -70.6 << 200.0 << -25.0 << -33.9000770865 << -70.5997460093;
        QTest::newRow("north") << 59.9 << 10.8 << 0.0 << 100.0 << 59.8999999879 << 10.8017867252;
    }
    void centreOfPositionedView()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, heading);
        QFETCH(double, pan);
        QFETCH(double, expLat);
        QFETCH(double, expLon);
        const TransverseMercator::Geo g = TransverseMercator::moveAcross(lat, lon, heading, pan);
        // 1e-8 degrees is about a millimetre.
        QVERIFY2(std::fabs(g.latitude - expLat) < 1e-8, qPrintable(QString::number(g.latitude, 'f', 10)));
        QVERIFY2(std::fabs(g.longitude - expLon) < 1e-8, qPrintable(QString::number(g.longitude, 'f', 10)));

        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 40; ++f) {
            ScanRow r = makeRow(f);
            r.latitude = lat;
            r.longitude = lon;
            r.heading = heading;
            addUniform(e, r, 1, 1, 1);
        }
        Images img(100, 20, 10, 20);
        e.renderAt(img.params, 1e9, pan, 0.0, 0.1);
        QVERIFY(std::fabs(img.params.centreLatitude - expLat) < 1e-8);
        QVERIFY(std::fabs(img.params.centreLongitude - expLon) < 1e-8);
        QCOMPARE(img.params.centreHeading, float(heading));
    }

    void clearForgetsRows()
    {
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 0; f < 30; ++f)
            addUniform(e, makeRow(f), 5, 5, 5);
        Images img(100, 20, 10, 20);
        e.renderWaterfall(img.params);
        const double range = e.displayedRange();
        QVERIFY(range > 0);
        e.clear();
        QCOMPARE(e.rowCount(), 0);
        QCOMPARE(e.pathOffLimits(), std::make_pair(0.0, 0.0));
        QCOMPARE(e.displayedRange(), 0.0);
        e.renderWaterfall(img.params);
        QVERIFY(allZero(img.side));
        addUniform(e, makeRow(100, 100, 3, 3.0, 0.1), 5, 6, 7);
        ScanRow r;
        QVERIFY(e.rowAt(0, r));
        QVERIFY(std::fabs(r.pathOffset - 0.3) < 1e-12);
        QVERIFY(std::fabs(r.timeOffset - 0.1) < 1e-12);
        std::vector<uint8_t> back(300);
        QCOMPARE(e.rowSamples(0, back.data(), back.size()), size_t(300));
        QVERIFY(back == rowBytes(100, 3, 5, 6, 7));
        QCOMPARE(e.pathOffLimits().first, e.pathOffLimits().second);
    }

    // A corrupt range or resolution never becomes the displayed range (which would
    // blank the waterfall for good), clear() starts afresh, and a broken scale is
    // never stored in the render record, where zoom and pan would multiply it.
    void brokenRangesNeverStick_data()
    {
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("resolution");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN range") << nan << 0.1;
        QTest::newRow("infinite range") << inf << 0.1;
        QTest::newRow("zero range") << 0.0 << 0.1;
        QTest::newRow("negative range") << -10.0 << 0.1;
        QTest::newRow("NaN resolution") << 10.0 << nan;
        QTest::newRow("zero resolution") << 10.0 << 0.0;
        QTest::newRow("infinite resolution") << 10.0 << inf;
    }
    void brokenRangesNeverStick()
    {
        QFETCH(double, range);
        QFETCH(double, resolution);
        DrawingEngine e(kSmallStore);
        Images img(100, 20, 10, 20);
        const float scaleBefore = img.params.sidescanScale;
        // Broken rows arrive first, while the displayed range is still 0.
        for (uint32_t f = 1; f <= 5; ++f) {
            ScanRow bad = makeRow(f);
            bad.range = range;
            bad.rangeResolution = resolution;
            addUniform(e, bad, 50, 50, 50);
            e.renderWaterfall(img.params);
            QCOMPARE(e.displayedRange(), 0.0);
            QCOMPARE(img.params.sidescanScale, scaleBefore);
        }
        // Good rows recover the view (after the broken ones leave the screen).
        for (uint32_t f = 6; f <= 40; ++f)
            addUniform(e, makeRow(f), 50, 50, 50);
        e.renderWaterfall(img.params);
        QCOMPARE(e.displayedRange(), 10.0);
        QCOMPARE(img.params.sidescanScale, float(2.0 * 10.0 / 100));
        QVERIFY(!allZero(img.side));

        // A positioned view at a broken scale keeps the last good one.
        for (double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
            e.renderAt(img.params, e.pathOffLimits().second, 0.0, 0.0, scale);
            QCOMPARE(img.params.sidescanScale, float(0.2));
        }

        // clear() forgets the range; the next good rows set it afresh.
        e.clear();
        QCOMPARE(e.displayedRange(), 0.0);
        for (uint32_t f = 100; f < 130; ++f)
            addUniform(e, makeRow(f, 50), 50, 50, 50);
        e.renderWaterfall(img.params);
        QCOMPARE(e.displayedRange(), 5.0);
        QVERIFY(!allZero(img.side));
    }

    void downscanDrawnWithoutSidescan_data()
    {
        QTest::addColumn<bool>("waterfall");
        QTest::newRow("waterfall") << true;
        QTest::newRow("positioned") << false;
    }
    void downscanDrawnWithoutSidescan()
    {
        // The sidescan image switched off must not take the downscan with it.
        QFETCH(bool, waterfall);
        DrawingEngine e(kSmallStore);
        for (uint32_t f = 1; f <= 20; ++f)
            addUniform(e, makeRow(f), 60, 120, 180);
        Images img(64, 32, 16, 32);
        img.params.sidescanEnabled = false;
        if (waterfall)
            e.renderWaterfall(img.params);
        else
            e.renderAt(img.params, e.pathOffLimits().second, 0.0, 0.0, 0.1);
        QCOMPARE(int(img.d(0, 0)), WaterfallPixels::intensityIndex(180, 1.0, 1.0));
        QCOMPARE(img.side, std::vector<uint8_t>(img.side.size(), 0xEE));   // not touched
    }

    void brokenRowsNeverCrash()
    {
        // Headers with nonsense ranges, resolutions and positions; images of odd
        // sizes. Only memory safety matters here (the sanitizer build checks it).
        const double nan = std::nan("");
        const double vals[] = {0.0, -1.0, nan, HUGE_VAL, -HUGE_VAL, 1e-300, 1e300, 0.05};
        DrawingEngine e(4096);
        uint32_t frame = 0;
        std::vector<uint8_t> bytes(4096, 0xAB);
        for (double a : vals) {
            for (double b : vals) {
                ++frame;
                ScanRow r = makeRow(frame, 50 + int(frame % 7), 1 + frame % 4, 1.0, 0.1);
                r.range = a;
                r.rangeResolution = b;
                r.heading = a;
                r.latitude = b;
                e.addRow(r, bytes.data(), bytes.size());
            }
        }
        Images img(64, 32, 16, 32);
        for (double a : vals) {
            img.params.downscanDisplayDistance = float(a);
            img.params.sidescanGamma = float(a);
            e.renderWaterfall(img.params);
            for (double b : vals) {
                e.renderAt(img.params, b, a, b, a);
                e.renderAt(img.params, a, b, a, b);
            }
        }
        Images odd(1, 1, 1, 1);
        e.renderWaterfall(odd.params);
        e.renderAt(odd.params, 0, 0, 0, 0.1);
        RenderParams none;  // no buffers at all
        e.renderWaterfall(none);
        e.renderAt(none, 0, 0, 0, 0.1);
        // Good rows after all that are drawn as usual: port and starboard on either
        // side of the track line, the downscan in its first column.
        for (int k = 0; k < 3; ++k)
            addUniform(e, makeRow(++frame, 100, 3, 1.0, 0.1, 0.1), 60, 120, 180);
        Images good(64, 32, 16, 32);
        e.renderAt(good.params, e.pathOffLimits().second, 0.0, 0.0, 0.1);
        QCOMPARE(good.params.topFrameNumber, frame);
        QCOMPARE(int(good.s(31, 0)), WaterfallPixels::intensityIndex(60, 1.0, 1.0));
        QCOMPARE(int(good.s(32, 0)), WaterfallPixels::intensityIndex(120, 1.0, 1.0));
        QCOMPARE(int(good.d(0, 0)), WaterfallPixels::intensityIndex(180, 1.0, 1.0));
    }

    void renderingWhileRowsArrive()
    {
        // A small store (9 rows) wraps constantly while the main thread renders.
        // Every byte of frame f holds 20 + f % 200, so with gain and gamma 1 a pixel
        // shows the value of a frame between the oldest the rendering could hold
        // (10 before its top frame) and its top frame: never a stale byte of a
        // frame long gone, nor one written while the rendering ran (the store wrap
        // waits for renderings that still hold the bytes it would reuse).
        DrawingEngine e(20000);
        auto value = [](uint32_t f) { return 20 + int(f % 200); };
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            uint32_t f = 0;
            while (!stop.load()) {
                ++f;
                const uint8_t v = uint8_t(value(f));
                const auto b = rowBytes(700, 3, v, v, v);
                e.addRow(makeRow(f, 700, 3, 1.5, 0.1, 0.05), b.data(), b.size());
                // Paced (still a store wrap every few rows per rendering), so that a
                // rendering mostly sees fewer than 200 new frames and can be checked.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        // A failed check returns early: the writer is stopped and joined in any case.
        struct Join {
            std::atomic<bool>& stop;
            std::thread& thread;
            ~Join()
            {
                stop = true;
                thread.join();
            }
        } join{stop, writer};
        Images img(320, 180, 64, 180);
        while (e.rowCount() < 5)
            std::this_thread::yield();
        // Counted by renderings that could be checked, not by time: on a loaded
        // machine the writer may stall for a while, and a rendering of a top frame
        // near a value wrap has no simple bounds.
        long long checked = 0;
        int checkedRenderings = 0;
        for (int i = 0; checkedRenderings < 300 && i < 1000000; ++i) {
            if (i % 64 == 63)
                std::this_thread::yield();
            if (i % 2)
                e.renderWaterfall(img.params);
            else
                e.renderAt(img.params, e.pathOffLimits().second - 1.0, 3.0, 0.5, 0.2);
            const uint32_t top = img.params.topFrameNumber;
            if (top < 10 || (top - 10) / 200 != top / 200)
                continue;  // the values wrap around in between: no simple bounds
            ++checkedRenderings;
            // One step of rounding below.
            const int high = value(top);
            const int low = value(top - 10) - 1;
            for (const std::vector<uint8_t>* image : {&img.side, &img.down}) {
                for (uint8_t px : *image) {
                    if (px == 0)
                        continue;
                    ++checked;
                    QVERIFY2(px <= high && px >= low, qPrintable(QString("pixel %1, top frame %2 allows %3..%4")
                                                                      .arg(px).arg(top).arg(low).arg(high)));
                }
            }
        }
        QVERIFY2(checked > 1000, qPrintable(QString::number(checked)));
    }
};

QTEST_GUILESS_MAIN(TestDrawingEngine)
#include "tst_drawingengine.moc"
