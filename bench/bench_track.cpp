// Track pipeline over 24 hours at 10 Hz (864,000 fixes) of four kinds of vessel
// movement: survey lines with turns, turning circles, standing still with 3 m of
// GPS noise, and drifting. Reports process CPU time per point (all three stages
// and their tasks), the largest coordinate list any level hands to the map at
// any time, and the final size of L4. A second benchmark measures what the map's
// periodic fit-to-view costs: copying every level into script objects.
#include "geo/Geodesic.h"
#include "processClass/GpsTrackPipeline.h"

#include <benchmark/benchmark.h>

#include "map/MapPathItem.h"

#include <QGeoCoordinate>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

// BENCH_TRACK_POINTS overrides the count for quick runs.
size_t pointCount()
{
    const char* env = std::getenv("BENCH_TRACK_POINTS");
    const long v = env ? std::atol(env) : 0;
    return v > 0 ? size_t(v) : size_t(864'000);
}
const size_t kPoints = pointCount();

// Lawn-mower survey: 2 km lines 50 m apart at 2 m/s, half-circle turns, 10 Hz
// fixes with GPS error. Metres are turned into degrees around 30 N (on the
// ellipsoid, linearly: the track spans a few kilometres).
std::vector<TrackPoint> surveyTrack(size_t n)
{
    const double metresPerDegLat = Geodesic::metresPerDegreeLatitude(30.0);
    const double metresPerDegLon = Geodesic::metresPerDegreeLongitude(30.0);
    const double lineLength = 2000.0, spacing = 50.0, speed = 2.0, dt = 0.1;
    const double turnLength = M_PI * spacing / 2.0;
    const double cycle = lineLength + turnLength;

    // GPS error is mostly a slow wander (about 1.5 m, correlated over a minute)
    // plus a little jitter from fix to fix.
    std::mt19937 rng(42);
    std::normal_distribution<double> unit(0.0, 1.0);
    const double tau = 60.0, wander = 1.5, jitter = 0.1;
    const double keep = std::exp(-dt / tau);
    const double drive = wander * std::sqrt(1.0 - keep * keep);
    double ex = 0.0, ey = 0.0;
    std::vector<TrackPoint> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double s = speed * dt * double(i);
        const auto leg = static_cast<long>(s / cycle);
        const double along = s - double(leg) * cycle;
        const bool northward = leg % 2 == 0;
        const double baseX = double(leg) * spacing;
        double x, y, heading;
        if (along < lineLength) {
            x = baseX;
            y = northward ? along : lineLength - along;
            heading = northward ? 0.0 : 180.0;
        } else {
            const double a = (along - lineLength) / (spacing / 2.0);   // 0..pi
            const double cx = baseX + spacing / 2.0;
            const double cy = northward ? lineLength : 0.0;
            x = cx - (spacing / 2.0) * std::cos(a);
            y = northward ? cy + (spacing / 2.0) * std::sin(a) : cy - (spacing / 2.0) * std::sin(a);
            heading = northward ? a * 180.0 / M_PI : 180.0 + a * 180.0 / M_PI;
        }
        ex = keep * ex + drive * unit(rng);
        ey = keep * ey + drive * unit(rng);
        TrackPoint p;
        p.longitude = 114.0 + (x + ex + jitter * unit(rng)) / metresPerDegLon;
        p.latitude = 30.0 + (y + ey + jitter * unit(rng)) / metresPerDegLat;
        p.heading = heading;
        p.speed = speed;
        p.maxDist = 75.0;
        out.push_back(p);
    }
    return out;
}

// The other movements, around 30 N, 10 Hz, with `noise` metres of independent
// error per fix: 0 circles of 100 m radius at 2 m/s, 1 standing still, 2 a slow
// drift (0.2 m/s, heading wandering).
std::vector<TrackPoint> otherTrack(int kind, size_t n)
{
    const double metresPerDegLat = Geodesic::metresPerDegreeLatitude(30.0);
    const double metresPerDegLon = Geodesic::metresPerDegreeLongitude(30.0);
    std::mt19937 rng(kind + 7);
    std::normal_distribution<double> unit(0.0, 1.0);
    const double noise = kind == 0 ? 1.0 : kind == 1 ? 3.0 : 1.5;
    double x = 0.0, y = 0.0, heading = 0.0;
    std::vector<TrackPoint> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = 0.1 * double(i);
        if (kind == 0) {
            x = 100.0 * std::cos(t * 2.0 / 100.0);
            y = 100.0 * std::sin(t * 2.0 / 100.0);
        } else if (kind == 2) {
            heading += 0.01 * unit(rng);
            x += 0.02 * std::cos(heading);
            y += 0.02 * std::sin(heading);
        }
        TrackPoint p;
        p.longitude = 114.0 + (x + noise * unit(rng)) / metresPerDegLon;
        p.latitude = 30.0 + (y + noise * unit(rng)) / metresPerDegLat;
        out.push_back(p);
    }
    return out;
}

const std::vector<TrackPoint>& trackOf(int kind)
{
    static std::vector<TrackPoint> tracks[4];
    if (tracks[kind].empty())
        tracks[kind] = kind == 0 ? surveyTrack(kPoints) : otherTrack(kind - 1, kPoints);
    return tracks[kind];
}

void trackMax(std::atomic<qsizetype>& slot, qsizetype v)
{
    qsizetype cur = slot.load();
    while (v > cur && !slot.compare_exchange_weak(cur, v)) {
    }
}

// kind: 0 survey lines, 1 circles, 2 standing still (3 m noise), 3 drifting.
// burst = 0: every point at once (a fast playback); otherwise `burst` points at a
// time, each burst digested before the next, as live fixes arriving at 10 Hz
// would be (100 points = 10 s of survey).
void BM_TrackPipeline24h(benchmark::State& state)
{
    const std::vector<TrackPoint>& track = trackOf(int(state.range(0)));
    const size_t burst = size_t(state.range(1));
    std::atomic<qsizetype> maxAny{0}, maxL2{0}, maxL3{0}, lastL4{0};

    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const std::clock_t cpuStart = std::clock();   // process CPU time, all threads
        GpsTrackPipeline pipeline;
        auto watch = [&](auto signal, std::atomic<qsizetype>* extra) {
            QObject::connect(&pipeline, signal, &pipeline, [&, extra](const QList<QGeoCoordinate>& path) {
                trackMax(maxAny, path.size());
                if (extra)
                    trackMax(*extra, path.size());
            }, Qt::DirectConnection);
        };
        watch(&GpsTrackPipeline::sigRawReady, nullptr);
        watch(&GpsTrackPipeline::sigJitterReady, nullptr);
        watch(&GpsTrackPipeline::sigL1Ready, nullptr);
        watch(&GpsTrackPipeline::sigL2Ready, &maxL2);
        watch(&GpsTrackPipeline::sigL3Ready, &maxL3);
        QObject::connect(&pipeline, &GpsTrackPipeline::sigL4Ready, &pipeline, [&](const QList<QGeoCoordinate>& path) {
            trackMax(maxAny, path.size());
            lastL4 = path.size();
        }, Qt::DirectConnection);

        for (size_t i = 0; i < track.size(); ++i) {
            pipeline.pushPoint(track[i]);
            if (burst && (i + 1) % burst == 0) {
                while (!pipeline.isIdle())
                    QThread::usleep(50);
            }
        }
        while (!pipeline.isIdle())
            QThread::usleep(200);
        cpuSeconds += double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    }

    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
    state.counters["cpu_us_per_point"] = cpuSeconds * 1e6 / (double(state.iterations()) * double(kPoints));
    state.counters["max_coords_any_level"] = double(maxAny.load());
    state.counters["max_L2"] = double(maxL2.load());
    state.counters["max_L3"] = double(maxL3.load());
    state.counters["final_L4_coords"] = double(lastL4.load());
}

// The map's fit-to-view timer (every 3 s) reads the path of all 18 lines and
// copies each coordinate into a script object for its worker: that copy on lines
// holding `coords` coordinates in all, split over the six levels.
void BM_MapCopyPerRefresh(benchmark::State& state)
{
    const int coords = int(state.range(0));
    const char* method = state.range(1) ? "fPlainPaths" : "fCopyByIndex";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property var lines: []
            // as the map did: index the path property coordinate by coordinate
            function fCopyByIndex() {
                var out = [];
                for (var i = 0; i < lines.length; ++i) {
                    var src = lines[i].path, dst = [];
                    for (var j = 0; j < src.length; ++j)
                        dst.push({ latitude: src[j].latitude, longitude: src[j].longitude });
                    out.push(dst);
                }
                return out.length;
            }
            // as it does now: one plainPath() call per line
            function fPlainPaths() {
                var out = [], n = 0;
                for (var i = 0; i < lines.length; ++i) {
                    out.push(lines[i].plainPath());
                    n += out[i].length;
                }
                return n;
            }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    // Raw 60, Jitter 1, L1 100, L2, L3 and L4 share the rest; twelve empty side lines.
    const int rest = std::max(0, coords - 161);
    const int sizes[6] = {60, 1, 100, rest / 4, rest / 4, rest - 2 * (rest / 4)};
    QVariantList lines;
    std::vector<std::unique_ptr<MapPathItem>> items;
    for (int level = 0; level < 18; ++level) {
        QVariantList path;
        for (int i = 0; level < 6 && i < sizes[level]; ++i)
            path.append(QVariant::fromValue(QGeoCoordinate(30.0 + i * 1e-5, 114.0 + level * 1e-3)));
        items.push_back(std::make_unique<MapPathItem>());
        items.back()->setPath(path);
        lines.append(QVariant::fromValue<QObject*>(items.back().get()));
    }
    root->setProperty("lines", lines);
    for (auto _ : state) {
        QVariant result;
        QMetaObject::invokeMethod(root.get(), method, Q_RETURN_ARG(QVariant, result));
        benchmark::DoNotOptimize(result);
    }
    state.counters["coordinates"] = double(coords);
}

} // namespace

// Process CPU time covers the three stage threads and stage C's chunk tasks.
BENCHMARK(BM_TrackPipeline24h)
    ->ArgNames({"kind", "burst"})
    ->ArgsProduct({{0, 1, 2, 3}, {100, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// new: 1 = plainPath() per line (the map now), 0 = indexing `path` (the map before)
BENCHMARK(BM_MapCopyPerRefresh)
    ->ArgNames({"coords", "new"})
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("oq.track.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
