// The navigation model over a 10-hour survey: 540,000 pings at 15 pings/s under a
// 1 Hz GPS (36,000 fixes), lawn-mower lines of 2 km 50 m apart at 2 m/s with
// half-circle turns and half a metre of GPS scatter; every ping carries the last
// fix with its UTC time, as the receiver records it. One iteration is what a
// product does with a file: every ping offered to the model (pass 1), then every
// ping located (pass 2). Counters: the model's bytes, bytes per fix, and the same
// for 30 pings/s under the same GPS, to show the model grows with the fixes and
// not with the pings.
#include "geo/Geodesic.h"
#include "geo/NavigationModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int64_t kStartUs = 1'780'000'000'000'000;

// The boat's east/north metres after `t` seconds on the lawn-mower pattern.
void lawnMower(double t, double& east, double& north)
{
    const double line = 2000.0, spacing = 50.0, speed = 2.0;
    const double turn = M_PI * spacing / 2.0;
    const double cycle = line + turn;
    const double s = speed * t;
    const int k = int(s / cycle);
    const double u = s - k * cycle;
    const double dir = k % 2 ? -1.0 : 1.0;
    const double x0 = k % 2 ? line : 0.0;
    if (u < line) {
        east = x0 + dir * u;
        north = k * spacing;
    } else {
        const double a = (u - line) / (spacing / 2.0);
        east = x0 + dir * line + dir * (spacing / 2.0) * std::sin(a);
        north = k * spacing + spacing / 2.0 - (spacing / 2.0) * std::cos(a);
    }
}

std::vector<RawNavigation> recording(double hours, double pingRate)
{
    const double lat0 = 30.5, lon0 = 114.3;
    const double mLat = Geodesic::metresPerDegreeLatitude(lat0), mLon = Geodesic::metresPerDegreeLongitude(lat0);
    std::mt19937 random(3);
    std::normal_distribution<double> scatter(0.0, 0.5);
    const int64_t pings = int64_t(hours * 3600.0 * pingRate);
    std::vector<RawNavigation> out;
    out.reserve(size_t(pings));
    int64_t fix = -1;
    double lat = 0, lon = 0;
    for (int64_t i = 0; i < pings; ++i) {
        const double t = double(i) / pingRate;
        const int64_t latest = int64_t(t);
        if (latest != fix) {
            fix = latest;
            double e = 0, n = 0;
            lawnMower(double(fix), e, n);
            lat = lat0 + (n + scatter(random)) / mLat;
            lon = lon0 + (e + scatter(random)) / mLon;
        }
        RawNavigation r;
        r.pingTimeUs = kStartUs + int64_t(std::llround(t * 1e6));
        r.source = RawNavigation::Source::Antenna;
        r.latitude = lat;
        r.longitude = lon;
        r.fixTime = RawNavigation::FixTime::Utc;
        r.fixTimeUs = kStartUs + fix * 1'000'000;
        out.push_back(r);
    }
    return out;
}

size_t runModel(const std::vector<RawNavigation>& pings, double& check)
{
    NavigationModel model;
    for (const RawNavigation& p : pings)
        model.add(p);
    for (const RawNavigation& p : pings) {
        const NavigationModel::Pose pose = model.locate(p);
        check += pose.ok ? pose.heading : 0.0;
    }
    return model.memoryBytes();
}

void BM_TenHourSurvey(benchmark::State& state)
{
    const double pingRate = double(state.range(0));
    const std::vector<RawNavigation> pings = recording(10.0, pingRate);
    double check = 0.0;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = runModel(pings, check);
        benchmark::DoNotOptimize(check);
    }
    state.counters["pings"] = double(pings.size());
    state.counters["model_bytes"] = double(bytes);
    state.counters["bytes_per_fix"] = double(bytes) / 36000.0;
}

} // namespace

BENCHMARK(BM_TenHourSurvey)->Arg(15)->Arg(30)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
