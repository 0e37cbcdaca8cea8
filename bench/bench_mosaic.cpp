// A survey mosaicked at 0.1 m: a lawnmower of 1 km lines 80 m apart, 2 m/s at
// 15 pings/s, 2 x 1,000 8-bit samples per ping (0.05 m: 50 m of slant range),
// towfish 6 m above a seabed whose level falls with range under speckle. Each
// ping goes the whole way a file's ping goes: bottom tracking, slant to ground
// range, projection onto the UTM grid with the convergence, gain normalisation,
// priority blending, tiles of 256 x 256 with 256 in memory, the rest on disk.
// One thread; plain scalar code (no CPU-specific path).
//
// OQ_MOSAIC_PINGS sets the survey's size (default 30,000 pings, 33 min);
// 54,000 is an hour, 540,000 ten hours. Counters: pings/s, the process's peak
// resident memory during the run (VmHWM, reset before it), the engine's own
// peak, and the tiles written to and read back from disk.

#include "geo/Utm.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicPing.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 1000;
constexpr double kReso = 0.05;
constexpr double kAltitude = 6.0;
constexpr double kPingRate = 15.0;
constexpr double kSpeed = 2.0;
constexpr double kLineLength = 1000.0;
constexpr double kLineSpacing = 80.0;
constexpr int kPool = 64;   // distinct pings, used in turn

int64_t pingsWanted()
{
    const char* v = std::getenv("OQ_MOSAIC_PINGS");
    const long long n = v ? std::atoll(v) : 0;
    return n > 0 ? n : 30000;
}

// Interleaved port/starboard samples: dark water down to the bottom, then the
// seabed's level (falling with ground range) times speckle.
std::vector<std::vector<uint8_t>> pingPool()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> speckle(0.4, 1.6);
    std::vector<std::vector<uint8_t>> pool(kPool, std::vector<uint8_t>(size_t(kSamples) * 2));
    for (auto& p : pool)
        for (int k = 0; k < kSamples; ++k)
            for (int c = 0; c < 2; ++c) {
                const double slant = k * kReso;
                double v = 4.0 * speckle(random);
                if (slant >= kAltitude) {
                    const double ground = std::sqrt(slant * slant - kAltitude * kAltitude);
                    v = (slant < kAltitude + 0.3 ? 230.0 : 170.0 * std::exp(-ground / 40.0)) * speckle(random);
                }
                p[size_t(k) * 2 + size_t(c)] = uint8_t(std::min(255.0, v));
            }
    return pool;
}

// VmHWM of this process in bytes; resetting it first makes it the peak of
// what follows.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakBytes()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) * 1024.0;
    return 0.0;
}

void BM_MosaicSurvey(benchmark::State& state)
{
    const int64_t pings = pingsWanted();
    const auto pool = pingPool();
    // The survey lies at 55N, 2 degrees off its zone's central meridian.
    const int zone = Utm::zoneFor(11.0);
    Utm utm(zone, false);
    if (!utm.ok()) {
        state.SkipWithError("PROJ refused the UTM grid");
        return;
    }
    double east0 = 0, north0 = 0;
    utm.forward(55.0, 11.0, east0, north0);
    LineImage::SampleLayout layout;
    layout.usable = true;
    layout.stride = 2;
    layout.bytesPerValue = 1;
    layout.samples = kSamples;
    layout.resolution = kReso;
    const double step = kSpeed / kPingRate;
    const int64_t perLine = int64_t(kLineLength / step);
    MosaicEngine::Statistics last;
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        MosaicOptions o;
        o.resolution = 0.1;
        o.epsg = utm.epsg();
        MosaicEngine engine(o);
        MosaicPingMaker maker(utm, o.resolution, true);
        MosaicPing ping;
        for (int64_t i = 0; i < pings; ++i) {
            const int64_t line = i / perLine;
            const int64_t k = i % perLine;
            if (k == 0) {
                engine.endLine();
                maker.reset();
            }
            const bool up = line % 2 == 0;
            // Where the towfish is: a lawnmower on the grid, taken back to degrees.
            const double e = east0 + double(line) * kLineSpacing;
            const double n = north0 + (up ? double(k) * step : kLineLength - double(k) * step);
            NavigationModel::Pose pose;
            pose.ok = utm.inverse(e, n, pose.latitude, pose.longitude);
            pose.heading = (up ? 0.0 : 180.0) + utm.convergence(pose.latitude, pose.longitude);
            const auto& samples = pool[size_t(i % kPool)];
            if (maker.make(samples.data(), samples.size(), layout, pose, int(line), ping)
                == MosaicPingMaker::Result::Made)
                engine.addPing(ping);
        }
        engine.finish();
        last = engine.statistics();
        peak = peakBytes();
    }
    state.counters["pings/s"] = benchmark::Counter(double(pings) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pings"] = double(pings);
    state.counters["peak_RSS_MB"] = peak / 1e6;
    state.counters["engine_peak_MB"] = double(last.peakMemoryBytes) / 1e6;
    state.counters["tiles"] = double(last.tilesTotal);
    state.counters["tiles_written"] = double(last.tilesWritten);
    state.counters["tiles_read"] = double(last.tilesRead);
    state.SetLabel("scalar, one thread");
}
BENCHMARK(BM_MosaicSurvey)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
