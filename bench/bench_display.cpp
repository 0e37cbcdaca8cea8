// Main-thread cost of one 40 ms display tick: waterfall rendering of a 1920 x 1080
// sidescan and a 640 x 1080 downscan image plus painting both items, in an
// offscreen window with the software scene graph.
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ./build/bench/bench_display
#include "processClass/DrawingEngine.h"
#include "processClass/RenderParams.h"
#include "showClass/POIImageProvider.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ShowImage.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

// 600 s of 3-channel 8-bit rows, 2,000 samples per channel, 10 pings/s at 1.5 m/s.
void fillRealisticHistory(DrawingEngine& engine)
{
    constexpr int kSamples = 2000;
    constexpr int kPings = 6000;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(0, 40);
    std::vector<uint8_t> bytes(size_t(kSamples) * 3);
    for (int r = 0; r < kPings; ++r) {
        for (int k = 0; k < kSamples; ++k) {
            const int base = k < 150 ? 5 : 90 + int(40 * std::sin(k * 0.05 + r * 0.01));
            for (int c = 0; c < 3; ++c)
                bytes[size_t(k) * 3 + size_t(c)] = uint8_t(std::clamp(base + noise(rng), 0, 255));
        }
        ScanRow row;
        row.frameNumber = uint32_t(r);
        row.rowStride = 3;
        row.sampleCount = kSamples;
        row.range = 75.0;
        row.rangeResolution = 75.0 / kSamples;
        row.speed = 1.5;
        row.pingPeriod = 0.1;
        row.latitude = 30.0 + r * 1.35e-6;
        row.longitude = 120.0;
        engine.addRow(row, bytes.data(), bytes.size());
    }
}

struct Scene
{
    QQuickWindow window;
    DrawingEngine engine;
    RenderParams params;
    POIImageProvider store;
    ScanDisplayManager manager;
    ShowImage* side;
    ShowImage* down;

    Scene()
    {
        window.resize(1920 + 640, 1080);
        side = new ShowImage(window.contentItem());
        side->setSize(QSizeF(1920, 1080));
        down = new ShowImage(window.contentItem());
        down->setX(1920);
        down->setSize(QSizeF(640, 1080));
        fillRealisticHistory(engine);
        manager.setIsWaterfallRefresh(false);   // ticks are driven by the benchmark
        manager.setPOIImageProvider(&store);
        manager.setEngine(&engine);
        manager.setRenderParams(&params);
        manager.setSidescanItem(side);
        manager.setDownscanItem(down);
        manager.setIsWaterfallRefresh(true);
        manager.fStopWaterfallUpdate();
        manager.setIsWaterfallRefresh(true);
        window.show();
    }
    ~Scene()
    {
        delete[] params.sidescanBuffer;
        delete[] params.downscanBuffer;
    }
};

Scene* scene = nullptr;

void BM_DisplayTick(benchmark::State& state)
{
    for (auto _ : state) {
        scene->manager.fupdate();                       // render both images, request repaints
        const QImage frame = scene->window.grabWindow(); // paint both items (synchronous)
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_DisplayTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderOnly(benchmark::State& state)
{
    for (auto _ : state)
        scene->engine.renderWaterfall(scene->params);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Painting alone: the window contents grabbed without re-rendering the images.
void BM_PaintOnly(benchmark::State& state)
{
    for (auto _ : state) {
        scene->side->update();
        scene->down->update();
        const QImage frame = scene->window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Scene s;
    scene = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene = nullptr;
    return 0;
}
