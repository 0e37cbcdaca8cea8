// The engine's fast rendering against the plain per-pixel renderer on random
// histories and views: sidescan pixels must be identical, downscan pixels within
// one palette step (the downscan curve is applied to unrounded values). Runs once
// per kernel set (OQ_SIMD), so each CPU path is checked on its own.
// ctest-timeout: 600
// ctest-simd-paths: scalar avx2 avx512
#include "processClass/DrawingEngine.h"
#include "processClass/SimdLevel.h"
#include "ReferenceRenderer.h"

#include <QtTest>
#include <random>
#include <vector>

namespace {

struct Views {
    RenderParams params;
    std::vector<uint8_t> side;
    std::vector<uint8_t> down;
    void resize(int sw, int sh, int dw, int dh)
    {
        side.assign(static_cast<size_t>(sw) * sh, 0xEE);
        down.assign(static_cast<size_t>(dw) * dh, 0xEE);
        params.sidescanWidth = sw;
        params.sidescanHeight = sh;
        params.sidescanBuffer = side.data();
        params.downscanWidth = dw;
        params.downscanHeight = dh;
        params.downscanBuffer = down.data();
    }
};

// A history with the variety the field gives: changing ranges, resolutions and
// speeds, a few rows with fewer channels or missing bytes. A dark history keeps
// most samples at 0-2, where a small gamma makes the curve steepest.
void fillHistory(DrawingEngine& engine, std::mt19937& rng, int rows, bool dark)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double resolutions[] = {0.02, 0.0375, 0.05, 0.1};
    double resolution = resolutions[rng() % 4];
    int samples = 100 + int(rng() % 300);
    double range = samples * resolution;
    std::vector<uint8_t> bytes;
    uint8_t base = uint8_t(rng());
    for (int i = 0; i < rows; ++i) {
        if (rng() % 40 == 0) {  // the operator changes the range now and then
            resolution = resolutions[rng() % 4];
            samples = 50 + int(rng() % 350);
            range = samples * resolution * (0.6 + 0.8 * unit(rng));
        }
        ScanRow r;
        r.frameNumber = uint32_t(i);
        const uint32_t strides[] = {3, 3, 3, 3, 3, 3, 3, 1, 2, 4};
        r.rowStride = strides[rng() % 10];
        r.sampleCount = samples;
        r.range = range;
        r.rangeResolution = resolution;
        r.speed = 0.3 + 2.5 * unit(rng);
        r.pingPeriod = 0.05 + 0.25 * unit(rng);
        r.longitude = 120.0 + i * 1e-5;
        r.latitude = 30.0 + i * 1e-5;
        r.heading = 360.0 * unit(rng);
        bytes.resize(static_cast<size_t>(r.sampleCount) * r.rowStride);
        for (size_t k = 0; k < bytes.size(); ++k) {
            base = uint8_t(base + int(rng() % 21) - 10);
            if (dark)
                bytes[k] = uint8_t(rng() % 4 == 0 ? rng() % 40 : rng() % 3);
            else
                bytes[k] = rng() % 16 == 0 ? uint8_t(rng()) : base;
        }
        size_t available = bytes.size();
        if (rng() % 25 == 0)
            available = rng() % (bytes.size() + 1);
        engine.addRow(r, bytes.data(), available);
    }
}

int downscanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

int firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return int(i);
    return -1;
}

} // namespace

class TestDrawingEngineFastPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QByteArray wanted = qgetenv("OQ_SIMD");
        if (wanted.isEmpty())
            return;
        SimdLevel::Level level = SimdLevel::Scalar;
        QVERIFY2(SimdLevel::parse(wanted.constData(), level), wanted.constData());
        if (level > SimdLevel::cpuBest())
            QSKIP(qPrintable(QString("OQ_SIMD=%1: path not supported by this CPU").arg(wanted.constData())));
        // The kernels really in force are the ones asked for.
        QCOMPARE(SimdLevel::name(SimdLevel::active()), SimdLevel::name(level));
    }

    void matchesPlainRenderer_data()
    {
        QTest::addColumn<uint32_t>("seed");
        QTest::addColumn<bool>("dark");
        for (uint32_t seed = 1; seed <= 12; ++seed)
            QTest::newRow(qPrintable(QString("history %1").arg(seed))) << seed << false;
        for (uint32_t seed = 13; seed <= 15; ++seed)
            QTest::newRow(qPrintable(QString("dark history %1").arg(seed))) << seed << true;
    }
    // 45 views per history, 675 per path: mostly small images (cheap for the plain
    // renderer), every fifteenth large enough for both images to be drawn by two threads.
    void matchesPlainRenderer()
    {
        QFETCH(uint32_t, seed);
        QFETCH(bool, dark);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        DrawingEngine engine(8 << 20);
        fillHistory(engine, rng, 150 + int(rng() % 400), dark);
        reference::History history = reference::capture(engine);

        Views fast;
        Views plain;
        long long drawnSide = 0;
        long long drawnDown = 0;
        for (int v = 0; v < 45; ++v) {
            const bool large = v % 15 == 7;
            const int sw = large ? 1100 + int(rng() % 400) : 16 + int(rng() % 300);
            const int sh = large ? 480 + int(rng() % 200) : 8 + int(rng() % 150);
            // Large views carry a large downscan too, drawn in two halves of columns.
            const int dw = large ? 640 + int(rng() % 100) : 8 + int(rng() % 120);
            const int dh = large ? 220 + int(rng() % 100) : 8 + int(rng() % 150);
            fast.resize(sw, sh, dw, dh);
            plain.resize(sw, sh, dw, dh);
            // Every third view keeps gamma 1 (the default), the others vary it.
            plain.params.sidescanGamma = v % 3 == 0 ? 1.0f : float(0.3 + 2.7 * unit(rng));
            plain.params.sidescanBrightnessStep = int8_t(int(rng() % 9) - 4);
            plain.params.downscanGamma = float(dark ? 0.3 + 0.4 * unit(rng) : 0.3 + 2.7 * unit(rng));
            plain.params.downscanBrightnessStep = int8_t(int(rng() % 9) - 4);
            plain.params.downscanDisplayDistance = float(1.0 + 40.0 * unit(rng));
            fast.params.sidescanGamma = plain.params.sidescanGamma;
            fast.params.sidescanBrightnessStep = plain.params.sidescanBrightnessStep;
            fast.params.downscanGamma = plain.params.downscanGamma;
            fast.params.downscanBrightnessStep = plain.params.downscanBrightnessStep;
            fast.params.downscanDisplayDistance = plain.params.downscanDisplayDistance;

            if (v % 2 == 0) {
                engine.renderWaterfall(fast.params);
                reference::renderWaterfall(history, plain.params);
                QCOMPARE(engine.displayedRange(), history.displayedRange);
            } else {
                const auto limits = engine.pathOffLimits();
                const double top = limits.first - 5.0 + (limits.second - limits.first + 10.0) * unit(rng);
                const double pan = -60.0 + 120.0 * unit(rng);
                const double depthPan = -10.0 + 30.0 * unit(rng);
                const double scale = 0.01 + 0.4 * unit(rng);
                engine.renderAt(fast.params, top, pan, depthPan, scale);
                reference::renderAt(history, plain.params, top, pan, depthPan, scale);
            }
            drawnSide += std::count_if(plain.side.begin(), plain.side.end(), [](uint8_t b) { return b != 0; });
            drawnDown += std::count_if(plain.down.begin(), plain.down.end(), [](uint8_t b) { return b != 0; });
            QCOMPARE(fast.params.topFrameNumber, plain.params.topFrameNumber);
            QCOMPARE(fast.params.topPath, plain.params.topPath);
            QCOMPARE(fast.params.sidescanScale, plain.params.sidescanScale);
            QCOMPARE(fast.params.downscanAlongScale, plain.params.downscanAlongScale);
            const int diff = firstDifference(fast.side, plain.side);
            QVERIFY2(diff < 0, qPrintable(QString("view %1 (%2x%3): sidescan pixel %4,%5 is %6, plain gives %7")
                                              .arg(v).arg(sw).arg(sh).arg(diff % sw).arg(diff / sw)
                                              .arg(diff >= 0 ? fast.side[size_t(diff)] : 0)
                                              .arg(diff >= 0 ? plain.side[size_t(diff)] : 0)));
            QVERIFY2(downscanDifference(fast.down, plain.down) <= 1, qPrintable(QString("view %1").arg(v)));
        }
        // The views must really show data, or the comparison proves nothing.
        QVERIFY2(drawnSide > 100000, qPrintable(QString::number(drawnSide)));
        QVERIFY2(drawnDown > 10000, qPrintable(QString::number(drawnDown)));
    }
};

QTEST_GUILESS_MAIN(TestDrawingEngineFastPath)
#include "tst_drawingengine_fastpath.moc"
