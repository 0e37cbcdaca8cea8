// Waterfall rendering and row intake on a realistic history: 600 s of 3-channel
// 8-bit rows with 2,000 samples per channel, 10 pings/s at 1.5 m/s (6,001 rows).
// The plain per-pixel renderer is timed in the same run for the speed-up ratio.
// Times are wall-clock; CPU is the whole process (large sidescan images are drawn
// by two threads).
// Without OQ_SIMD the binary runs itself once per kernel set the CPU has
// (scalar, avx2, avx512), so one command reports every path.
#include "processClass/DrawingEngine.h"
#include "processClass/SimdLevel.h"
#include "showClass/ScanDisplayManager.h"
#include "tests/common/ReferenceRenderer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <random>
#include <vector>

namespace {

constexpr int kSamples = 2000;
constexpr int kRows = 6001;

ScanRow benchRow(uint32_t frame)
{
    ScanRow r;
    r.frameNumber = frame;
    r.rowStride = 3;
    r.sampleCount = kSamples;
    r.rangeResolution = 0.0375;  // 75 m of range
    r.range = kSamples * r.rangeResolution;
    r.speed = 1.5;
    r.pingPeriod = 0.1;
    r.longitude = 121.5 + frame * 1e-6;
    r.latitude = 31.2 + frame * 1e-6;
    r.heading = 42.0;
    return r;
}

// Echo-like bytes: a falling intensity with speckle, a bright seabed line.
std::vector<uint8_t> benchBytes(std::mt19937& rng)
{
    std::vector<uint8_t> b(static_cast<size_t>(kSamples) * 3);
    for (int k = 0; k < kSamples; ++k) {
        const int level = 200 - k / 12 + int(rng() % 50);
        for (int c = 0; c < 3; ++c)
            b[static_cast<size_t>(k) * 3 + c] = uint8_t(std::max(0, std::min(255, level - 10 * c)));
    }
    return b;
}

struct History {
    std::unique_ptr<DrawingEngine> engine;
    reference::History plain;
    History() : engine(new DrawingEngine())
    {
        std::mt19937 rng(7);
        std::vector<std::vector<uint8_t>> variants;
        for (int i = 0; i < 64; ++i)
            variants.push_back(benchBytes(rng));
        for (int f = 0; f < kRows; ++f) {
            const auto& b = variants[static_cast<size_t>(rng() % variants.size())];
            engine->addRow(benchRow(uint32_t(f)), b.data(), b.size());
        }
        plain = reference::capture(*engine);
    }
};

History& history()
{
    static History h;
    return h;
}

struct Images {
    RenderParams params;
    std::vector<uint8_t> side;
    std::vector<uint8_t> down;
    Images(bool sidescan, bool downscan)
        : side(1920u * 1080u), down(640u * 1080u)
    {
        params.sidescanEnabled = sidescan;
        params.sidescanWidth = 1920;
        params.sidescanHeight = 1080;
        params.sidescanBuffer = side.data();
        params.sidescanGamma = 0.8f;
        params.sidescanBrightnessStep = 1;
        params.downscanEnabled = downscan;
        params.downscanWidth = 640;
        params.downscanHeight = 1080;
        params.downscanBuffer = down.data();
        params.downscanGamma = 0.8f;
        params.downscanBrightnessStep = 1;
    }
};

void BM_RenderWaterfallSidescan(benchmark::State& state)
{
    History& h = history();
    Images img(true, false);
    for (auto _ : state) {
        h.engine->renderWaterfall(img.params);
        benchmark::DoNotOptimize(img.side.data());
    }
    state.counters["pixels/s"] = benchmark::Counter(1920.0 * 1080.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderWaterfallSidescan)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_RenderWaterfallSidescanPlain(benchmark::State& state)
{
    History& h = history();
    Images img(true, false);
    for (auto _ : state) {
        reference::renderWaterfall(h.plain, img.params);
        benchmark::DoNotOptimize(img.side.data());
    }
}
BENCHMARK(BM_RenderWaterfallSidescanPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Positioned view: 40 m back from the newest row, 12 m pan, zoomed to 0.03 m/px.
void BM_RenderAtPanZoomSidescan(benchmark::State& state)
{
    History& h = history();
    Images img(true, false);
    const double top = h.engine->pathOffLimits().second - 40.0;
    for (auto _ : state) {
        h.engine->renderAt(img.params, top, 12.0, 0.0, 0.03);
        benchmark::DoNotOptimize(img.side.data());
    }
}
BENCHMARK(BM_RenderAtPanZoomSidescan)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_RenderWaterfallDownscan640x1080(benchmark::State& state)
{
    History& h = history();
    Images img(false, true);
    img.params.sidescanScale = 2.0f * 75.0f / 1920.0f;
    for (auto _ : state) {
        h.engine->renderWaterfall(img.params);
        benchmark::DoNotOptimize(img.down.data());
    }
}
BENCHMARK(BM_RenderWaterfallDownscan640x1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_RenderWaterfallDownscan640x1080Plain(benchmark::State& state)
{
    History& h = history();
    Images img(false, true);
    for (auto _ : state) {
        reference::renderWaterfall(h.plain, img.params);
        benchmark::DoNotOptimize(img.down.data());
    }
}
BENCHMARK(BM_RenderWaterfallDownscan640x1080Plain)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_AddRow(benchmark::State& state)
{
    DrawingEngine engine;
    std::mt19937 rng(3);
    const auto bytes = benchBytes(rng);
    uint32_t frame = 0;
    for (auto _ : state)
        engine.addRow(benchRow(frame++), bytes.data(), bytes.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRow)->Unit(benchmark::kNanosecond);

// The same with the sidescan's slant-range correction on: every row's bottom is
// found (7.5 m of dark water before the echo) and both sides are remapped to
// ground range as the row is stored.
void BM_AddRowSlantCorrected(benchmark::State& state)
{
    DrawingEngine engine;
    engine.setSlantCorrection(true);
    std::mt19937 rng(3);
    auto bytes = benchBytes(rng);
    for (size_t i = 0; i < 200 * 3; ++i)
        bytes[i] = uint8_t(4 + rng() % 12);
    uint32_t frame = 0;
    for (auto _ : state)
        engine.addRow(benchRow(frame++), bytes.data(), bytes.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRowSlantCorrected)->Unit(benchmark::kNanosecond);

// Turning the correction on and off again over a full history (6,001 rows with a
// water column): every kept row is detected and remapped, then restored. The
// caller's thread waits that long; renderings wait for it.
void BM_SlantToggleFullHistory(benchmark::State& state)
{
    DrawingEngine engine;
    std::mt19937 rng(5);
    auto bytes = benchBytes(rng);
    for (size_t i = 0; i < 200 * 3; ++i)
        bytes[i] = uint8_t(4 + rng() % 12);
    for (int f = 0; f < kRows; ++f)
        engine.addRow(benchRow(uint32_t(f)), bytes.data(), bytes.size());
    engine.setSlantCorrection(true);   // the raw store's pages are committed once
    engine.setSlantCorrection(false);
    for (auto _ : state) {
        engine.setSlantCorrection(true);
        engine.setSlantCorrection(false);
    }
}
BENCHMARK(BM_SlantToggleFullHistory)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// A full history with a water column in every row (as above).
void fillSlantHistory(DrawingEngine& engine)
{
    std::mt19937 rng(5);
    auto bytes = benchBytes(rng);
    for (size_t i = 0; i < 200 * 3; ++i)
        bytes[i] = uint8_t(4 + rng() % 12);
    for (int f = 0; f < kRows; ++f)
        engine.addRow(benchRow(uint32_t(f)), bytes.data(), bytes.size());
    engine.setSlantCorrection(true);   // the spare store's pages are committed once
    engine.setSlantCorrection(false);
}

// The operator's click as the UI thread sees it: the time the view's setter takes
// on the calling (UI) thread, the option turned on over a full history, then
// (untimed) waiting for the switcher's thread to finish. The reference is the
// straightforward form the view used to take: the engine switched on the calling
// thread (BM_SlantOnCallerThread).
void BM_SlantOnUiThread(benchmark::State& state)
{
    DrawingEngine engine;
    fillSlantHistory(engine);
    ScanDisplayManager manager;
    manager.setEngine(&engine);
    for (auto _ : state) {
        manager.setSlantCorrection(true);
        state.PauseTiming();
        while (manager.isSlantSwitching())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        manager.setSlantCorrection(false);
        while (manager.isSlantSwitching())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
    }
    manager.detachEngine();
}
BENCHMARK(BM_SlantOnUiThread)->Unit(benchmark::kMicrosecond)->Iterations(5)->Repetitions(5)->UseRealTime();

void BM_SlantOnCallerThread(benchmark::State& state)
{
    DrawingEngine engine;
    fillSlantHistory(engine);
    for (auto _ : state) {
        engine.setSlantCorrection(true);
        state.PauseTiming();
        engine.setSlantCorrection(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SlantOnCallerThread)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->UseRealTime();

// While a switch runs on another thread, the UI thread keeps asking the engine
// what it asks on every tick (the kept path, which takes the ring lock): the
// longest of those waits, and the switch's own time.
void BM_EngineLockWaitDuringSlantSwitch(benchmark::State& state)
{
    DrawingEngine engine;
    fillSlantHistory(engine);
    double longest = 0.0;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        std::atomic<bool> done{false};
        std::thread switcher([&] {
            engine.setSlantCorrection(on);
            done.store(true);
        });
        while (!done.load()) {
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(engine.pathOffLimits());
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
            longest = std::max(longest, us);
        }
        switcher.join();
    }
    state.counters["longest_ui_wait_us"] = longest;
}
BENCHMARK(BM_EngineLockWaitDuringSlantSwitch)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
#ifndef _WIN32
    if (!std::getenv("OQ_SIMD")) {
        // The kernel set is chosen once per process: one child per path.
        int failed = 0;
        for (int l = SimdLevel::Scalar; l <= SimdLevel::cpuBest(); ++l) {
            const char* path = SimdLevel::name(static_cast<SimdLevel::Level>(l));
            std::printf("=== OQ_SIMD=%s\n", path);
            std::fflush(stdout);
            setenv("OQ_SIMD", path, 1);
            const pid_t child = fork();
            if (child == 0) {
                execv("/proc/self/exe", argv);
                _exit(127);
            }
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failed = 1;
        }
        return failed;
    }
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("simd", SimdLevel::name(SimdLevel::active()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
