// Main-thread cost of one 40 ms display tick with a 1920 x 1080 sidescan and a
// 640 x 1080 downscan image, in an offscreen window with the software scene graph.
// The images are rendered on the display manager's rendering thread; the main
// thread takes the finished frame, asks for the next one and paints.
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ./build/bench/bench_display
#include "processClass/DrawingEngine.h"
#include "processClass/RenderParams.h"
#include "showClass/POIImageProvider.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ShowImage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThread>
#include <benchmark/benchmark.h>
#include <ctime>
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

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One real tick as the main thread lives it, every 40 ms: deliver what is queued
// (the frame finished since the last tick is swapped to the front), ask for the
// next frame (a waterfall tick), paint both items. The iteration time is that
// work's WALL time on the main thread, any wait included; the rest of the 40 ms
// is left idle, as in the application, while the rendering thread draws. The
// counters give the main thread's CPU time per tick and the frames shown per tick.
void BM_DisplayTick(benchmark::State& state)
{
    QCoreApplication::sendPostedEvents();
    const quint64 shown0 = scene->manager.framesShown();
    double cpu = 0.0;
    long long ticks = 0;
    for (auto _ : state) {
        QElapsedTimer tick;
        tick.start();
        const double cpu0 = threadCpuMs();
        // Posted events only (the manager's own 40 ms timer is not run: the loop is the tick).
        QCoreApplication::sendPostedEvents();             // a finished frame goes to the front
        scene->manager.fupdate();                         // the next one is drawn meanwhile
        const QImage frame = scene->window.grabWindow();  // paint both items (synchronous)
        benchmark::DoNotOptimize(frame.constBits());
        const qint64 ns = tick.nsecsElapsed();
        cpu += threadCpuMs() - cpu0;
        ++ticks;
        state.SetIterationTime(ns / 1e9);
        const qint64 rest = ScanDisplayManager::kRefreshMs * 1000000LL - tick.nsecsElapsed();
        if (rest > 0)
            QThread::usleep(rest / 1000);
    }
    state.counters["ui_cpu_ms_per_tick"] = ticks ? cpu / ticks : 0.0;
    state.counters["frames_per_tick"] = ticks ? double(scene->manager.framesShown() - shown0) / ticks : 0.0;
}
BENCHMARK(BM_DisplayTick)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Rendering both images on the calling thread (the rendering thread's work per
// frame; its CPU column is only that thread's share: the two images are drawn by
// two helpers while it waits).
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
