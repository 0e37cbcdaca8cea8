// The map's coverage layer during a live survey: what the UI thread spends on it
// per second of pings at 15 pings/s, and how long a ping takes from its
// reception to the frame that first shows it.
//
// A survey of five 300 m lines is in the mosaic already; a pinger thread then
// hands the feeder 15 pings a second (two channels of 1,000 samples, 75 m a
// side) as the frame processor does, while the UI thread runs its event loop
// and the window (1200 x 800, offscreen, software scene graph) draws frames.
// BM_LayerPerSecondOfPings: the layer's own count of the UI thread's time
// (taking the feeder's tiles in, and the scene graph's sync of the tiles'
// nodes while the UI thread waits for it), as manual time per second of pings.
// BM_PaintedLayerPerSecondOfPings, the reference in the same run: the
// straightforward form, the whole layer painted with QPainter into a view-sized
// image on the UI thread for every batch (what a painted item does).
#include "map/CoverageFeeder.h"
#include "map/MapCoverageItem.h"
#include "map/TileMapItem.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr double kLat = 30.0, kLon = 120.0;
constexpr double kSpeed = 2.0;
constexpr double kPeriod = 1.0 / 15.0;
constexpr int kSamples = 1000;

int64_t wallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A frame header of two 8-bit channels of kSamples samples 7.5 cm apart.
ZkSideScanSDK::packageInfo frameHeader()
{
    ZkSideScanSDK::packageInfo h{};
    h.numPerRow = 2;
    h.dataHeight = kSamples;
    h.distReso = 0.075f;
    h.maxDist = 75.0f;
    h.workCycle = float(kPeriod);
    return h;
}

struct Pinger
{
    ZkSideScanSDK::packageInfo header = frameHeader();
    std::vector<uint8_t> samples = std::vector<uint8_t>(size_t(kSamples) * 2);
    int line = 0;
    double along = 0.0;   // metres along the current line

    Pinger()
    {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = uint8_t(60 + (i * 7919) % 120);
    }
    // The next ping of a lawn-mower survey: lines north and south 80 m apart.
    void next(CoverageFeeder& feeder, PingTap::Source source, double lineLength)
    {
        if (along > lineLength) {
            along = 0.0;
            ++line;
        }
        const double north = (line % 2 == 0) ? along : lineLength - along;
        ScanRow r;
        r.rowStride = 2;
        r.sampleCount = kSamples;
        r.range = 75.0;
        r.rangeResolution = 0.075;
        r.speed = kSpeed;
        r.latitude = kLat + north / 110850.0;
        r.longitude = kLon + line * 80.0 / 96490.0;
        r.heading = line % 2 == 0 ? 0.0 : 180.0;
        r.pingPeriod = kPeriod;
        r.receptionUs = wallUs();
        feeder.tapPing(r, header, samples.data(), samples.size(), source);
        along += kSpeed * kPeriod;
    }
};

struct Scene
{
    QQuickWindow window;
    TileMapItem* map = nullptr;
    MapCoverageItem* layer = nullptr;
    CoverageFeeder feeder;
    Pinger pinger;

    Scene()
    {
        window.resize(1200, 800);
        map = new TileMapItem(window.contentItem());
        map->setTileUrlTemplate(QString());
        map->setSize(QSizeF(1200, 800));
        map->setCenter(QGeoCoordinate(kLat + 150.0 / 110850.0, kLon + 160.0 / 96490.0));
        map->setZoomLevel(17);
        layer = new MapCoverageItem;
        layer->setParentItem(map);
        layer->setParent(map);
        layer->setFeeder(&feeder);
        window.show();
        // Five lines of 300 m already surveyed (played back: nothing dropped).
        while (pinger.line < 5)
            pinger.next(feeder, PingTap::Source::Playback, 300.0);
        feeder.waitIdle(60000);
        QCoreApplication::processEvents();
    }

    // One second of live pings at 15 pings/s from a thread of their own, the
    // event loop running here; `each` runs after every batch taken in.
    void oneSecond(const std::function<void()>& each = {})
    {
        std::atomic<bool> done{false};
        std::thread ping([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 15; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(i * kPeriod * 1e6)));
                pinger.next(feeder, PingTap::Source::Live, 300.0);
            }
            done = true;
        });
        QMetaObject::Connection c;
        if (each)
            c = QObject::connect(&feeder, &CoverageFeeder::tilesReady, layer, each, Qt::QueuedConnection);
        QElapsedTimer t;
        t.start();
        while (!done || t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ping.join();
        if (c)
            QObject::disconnect(c);
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_LayerPerSecondOfPings(benchmark::State& state)
{
    Scene& s = scene();
    std::vector<double> latencies;
    for (auto _ : state) {
        const qint64 before = s.layer->uiNanoseconds();
        const size_t had = s.layer->paintLatenciesMs().size();
        s.oneSecond();
        state.SetIterationTime(double(s.layer->uiNanoseconds() - before) / 1e9);
        const std::deque<double> all = s.layer->paintLatenciesMs();
        latencies.insert(latencies.end(), all.begin() + std::min(had, all.size()), all.end());
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["latency_median_ms"] = latencies[latencies.size() / 2];
        state.counters["latency_max_ms"] = latencies.back();
    }
    state.counters["tiles"] = s.layer->tileCount();
}
BENCHMARK(BM_LayerPerSecondOfPings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PaintedLayerPerSecondOfPings(benchmark::State& state)
{
    Scene& s = scene();
    QImage canvas(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        qint64 ns = 0;
        const qint64 before = s.layer->uiNanoseconds();
        s.oneSecond([&] {
            QElapsedTimer t;
            t.start();
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            s.layer->paint(&p);
            ns += t.nsecsElapsed();
        });
        // The batches taken in as well, as the painted form would take them.
        state.SetIterationTime(double(ns + s.layer->uiNanoseconds() - before) / 1e9);
    }
    state.counters["tiles"] = s.layer->tileCount();
}
BENCHMARK(BM_PaintedLayerPerSecondOfPings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
