// Renderings while the sample store wraps: a rendering never reads bytes that a
// writer is overwriting. Each downscan column is drawn from one pair of rows whose
// samples are all alike, so a clean column holds one value from top to bottom; a
// column read while a new row overwrote its bytes would mix two. Also meant to run
// under ThreadSanitizer, which reports the overlap itself.
// ctest-labels: tsan
#include "processClass/DrawingEngine.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kSamples = 200;
constexpr uint32_t kStride = 3;
constexpr size_t kRowBytes = size_t(kSamples) * kStride;

ScanRow makeRow(uint32_t frame)
{
    ScanRow r;
    r.frameNumber = frame;
    r.rowStride = kStride;
    r.sampleCount = kSamples;
    r.rangeResolution = 0.1;
    r.range = kSamples * 0.1;
    r.speed = 1.0;
    r.pingPeriod = 0.1;
    r.longitude = 121.0;
    r.latitude = 30.0;
    return r;
}

uint8_t valueOf(uint32_t frame)
{
    return uint8_t(60 + (frame % 8) * 20);
}

} // namespace

class TestDrawingEngineWrap : public QObject
{
    Q_OBJECT

private slots:
    void renderWhileTheStoreWraps_data()
    {
        QTest::addColumn<bool>("positioned");
        QTest::newRow("waterfall") << false;
        QTest::newRow("positioned view") << true;
    }
    void renderWhileTheStoreWraps()
    {
        QFETCH(bool, positioned);
        // Room for 60 rows: the store wraps every 60 rows and every new row
        // overwrites the bytes of the oldest.
        DrawingEngine engine((kRowBytes + DrawingEngine::kRowSlack) * 60);
        // The writer goes on until it has wrapped the store many times and the
        // renderer has rendered often meanwhile, however the threads are scheduled.
        constexpr uint32_t kRows = 3000;
        constexpr int kRenders = 300;
        std::atomic<bool> done{false};
        std::atomic<int> renders{0};
        std::thread writer([&] {
            std::vector<uint8_t> bytes(kRowBytes);
            for (uint32_t f = 1; f <= kRows || renders.load() < kRenders; ++f) {
                std::fill(bytes.begin(), bytes.end(), valueOf(f));
                engine.addRow(makeRow(f), bytes.data(), bytes.size());
                if (f % 16 == 0)
                    std::this_thread::yield();
            }
            done = true;
        });

        constexpr int kDownW = 64, kDownH = 32, kSideW = 64, kSideH = 48;
        std::vector<uint8_t> side(size_t(kSideW) * kSideH), down(size_t(kDownW) * kDownH);
        RenderParams params;
        params.sidescanWidth = kSideW;
        params.sidescanHeight = kSideH;
        params.sidescanBuffer = side.data();
        params.downscanWidth = kDownW;
        params.downscanHeight = kDownH;
        params.downscanBuffer = down.data();
        params.downscanDisplayDistance = 10.0f;   // 100 samples deep: every row is drawn

        // Renderings count only once the store holds rows: a writer thread that
        // starts late must not find the renderings already done.
        while (engine.rowCount() < 60)
            std::this_thread::yield();
        int drawnColumns = 0, mixed = 0;
        while (!done.load()) {
            if (positioned) {
                const auto limits = engine.pathOffLimits();
                // Aim just below the newest row, so the view reaches the oldest rows
                // (those the writer overwrites next).
                engine.renderAt(params, limits.second - 0.05, 0.0, 0.0, 0.3);
            } else {
                engine.renderWaterfall(params);
            }
            ++renders;
            for (int x = 0; x < kDownW; ++x) {
                const uint8_t first = down[size_t(x)];
                bool uniform = true;
                for (int y = 1; y < kDownH; ++y)
                    uniform &= down[size_t(y) * kDownW + x] == first;
                if (first != 0)
                    ++drawnColumns;
                if (!uniform)
                    ++mixed;
            }
        }
        writer.join();
        QVERIFY2(drawnColumns > 0, "nothing was drawn");
        QCOMPARE(mixed, 0);
        QCOMPARE(engine.rowCount(), 60);
    }
};

QTEST_APPLESS_MAIN(TestDrawingEngineWrap)
#include "tst_drawingengine_wrap.moc"
