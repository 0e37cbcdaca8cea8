// Track pipeline under a long survey: 1,000,000 points (28 hours at 10 Hz) of
// parallel survey lines with turns and GPS noise, pushed as fast as possible.
// Reports process CPU time per point (all three stages and their tasks), the
// largest coordinate list any level hands to the map, and how far L2/L3 grow
// beyond their hand-off sizes while the next stage is busy.
#include "processClass/GpsTrackPipeline.h"

#include <benchmark/benchmark.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

// BENCH_TRACK_POINTS overrides the count for quick runs.
size_t pointCount()
{
    const char* env = std::getenv("BENCH_TRACK_POINTS");
    const long v = env ? std::atol(env) : 0;
    return v > 0 ? size_t(v) : size_t(1'000'000);
}
const size_t kPoints = pointCount();

// Lawn-mower survey: 2 km lines 50 m apart at 2 m/s, half-circle turns, 10 Hz
// fixes with GPS error. Metres are turned into degrees around 30 N.
std::vector<TrackPoint> surveyTrack(size_t n)
{
    const double metresPerDegLat = 111'320.0;
    const double metresPerDegLon = 111'320.0 * std::cos(30.0 * M_PI / 180.0);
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

void trackMax(std::atomic<qsizetype>& slot, qsizetype v)
{
    qsizetype cur = slot.load();
    while (v > cur && !slot.compare_exchange_weak(cur, v)) {
    }
}

// burst = 0: every point at once (a fast playback); otherwise `burst` points at a
// time, each burst digested before the next, as live fixes arriving at 10 Hz
// would be (100 points = 10 s of survey).
void BM_TrackPipelineSurvey(benchmark::State& state)
{
    const size_t burst = size_t(state.range(0));
    static const std::vector<TrackPoint> track = surveyTrack(kPoints);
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
    state.counters["L3_batches_waiting"] = double(maxL3.load()) / double(GpsTrackPipeline::kL3Handoff);
    state.counters["final_L4_coords"] = double(lastL4.load());
}

} // namespace

// Process CPU time covers the three stage threads and stage C's chunk tasks.
BENCHMARK(BM_TrackPipelineSurvey)->ArgName("burst")->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
