// How fast the simulator makes frames: the seabed picture of one ping and the
// packets of one frame (what bounds the ping rate it can stream).

#include "SimFrameStream.h"
#include "SimSeabed.h"
#include "sdk/packageInfo.h"

#include <benchmark/benchmark.h>

static void BM_SeabedPing(benchmark::State& state)
{
    const auto rows = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> out(rows * 3);
    sim::SonarSettings s;
    const sim::SimSeabed seabed;
    uint32_t ping = 0;
    for (auto _ : state) {
        seabed.renderPing(ping++, s, rows, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeabedPing)->Arg(2000)->Arg(600);

// A survey line at a slant heading over the world seabed, with a dozen objects of
// known size in the swath (arg 1: the uniform seabed).
static void BM_SeabedPingSurvey(benchmark::State& state)
{
    const uint32_t rows = 2000;
    std::vector<uint8_t> out(rows * 3);
    sim::SonarSettings s;
    sim::SimSeabed::Config c;
    c.kind = state.range(0) ? sim::SimSeabed::Kind::Uniform : sim::SimSeabed::Kind::Textured;
    for (int i = 0; i < 12; ++i) {
        sim::SimObject o;
        o.kind = i % 2 ? sim::SimObject::Kind::Cylinder : sim::SimObject::Kind::Box;
        o.east = -40.0 + 7.0 * i;
        o.north = 20.0 + 5.0 * i;
        o.length = 6.0;
        o.width = o.height = 1.5;
        o.heading = 15.0 * i;
        c.objects.push_back(o);
    }
    const sim::SimSeabed seabed(c);
    uint32_t ping = 0;
    for (auto _ : state) {
        const double along = 0.2 * (ping % 1000);
        const sim::SimSeabed::Pose pose = seabed.poseAt(0.5 * along, 0.85 * along, 30.0, s.range);
        seabed.renderPing(pose, ping++, s, rows, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeabedPingSurvey)->Arg(0)->Arg(1);

static void BM_BuildFrame(benchmark::State& state)
{
    sim::SimDeviceState deviceState;
    sim::FrameStreamOptions o;
    o.dataHeight = static_cast<uint32_t>(state.range(0));
    const sim::SimFrameStream stream(deviceState, o);
    const sim::SonarSettings s;
    uint32_t frame = 0;
    for (auto _ : state) {
        auto packets = stream.buildFrame(frame++, s);
        benchmark::DoNotOptimize(packets.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildFrame)->Arg(2000);

BENCHMARK_MAIN();
