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
