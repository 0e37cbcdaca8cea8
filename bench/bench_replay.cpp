// Replay of a long recording: building the index of a 1-hour DB file (the
// indexer's pass, its own thread) and a seek by time (refilling the waterfall
// with the FileLoader::kSeekRows pings up to the one sought), against the
// straightforward seek without an index: replaying the file from its start up to
// the ping sought as fast as possible.
//
// The recording is made of the simulator's frames (3 channels x 2,000 samples,
// 8 packets, 10 pings/s, each stamped with its time): 36,000 pings = 1 hour,
// about 293 MB, page-cached before timing.
#include "FrameBuilder.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "sdk/packageInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace {

constexpr int kPings = 36000;
constexpr int64_t kT0Us = 1'704'067'200'000'000;   // 2024-01-01 00:00 UTC
constexpr int64_t kPeriodUs = 100'000;

const QString& hourRecording()
{
    static const QString path = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/oq_bench_replay");
        QDir().mkpath(dir);
        const QString p = dir + QStringLiteral("/hour.DB");
        sim::FrameSettings s;
        s.dataHeight = 2000;
        s.maxDist = 50.0f;
        s.workCycle = 0.1f;
        sim::FrameBuilder builder(s);
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int n = 1; n <= kPings; ++n) {
            std::vector<uint8_t> frame = builder.buildFrame(uint32_t(n));
            const int64_t t = kT0Us + int64_t(n - 1) * kPeriodUs;
            for (size_t at = 0; at + ZkSideScanSDK::packetSize <= frame.size(); at += ZkSideScanSDK::packetSize)
                std::memcpy(frame.data() + at + offsetof(ZkSideScanSDK::packageInfo, reserve4), &t, sizeof t);
            f.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
        }
        f.close();
        QFile r(p);   // into the page cache
        r.open(QIODevice::ReadOnly);
        while (!r.read(1 << 24).isEmpty()) {
        }
        return p;
    }();
    return path;
}

void waitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The index of the hour: startLoad until the index is whole, nothing played
// (speed 1 with a clock that stands still: the player shows the first ping only).
void BM_ReplayIndexHour(benchmark::State& state)
{
    const QString path = hourRecording();
    DrawingEngine engine;
    for (auto _ : state) {
        FileLoader loader(&engine);
        loader.setClock([] { return int64_t(0); });
        loader.setSpeed(1.0);
        std::atomic<bool> whole{false};
        QObject::connect(&loader, &FileLoader::sigindexProgress, &loader,
                         [&](qint64, qint64, qint64, bool w) { if (w) whole = true; }, Qt::DirectConnection);
        loader.startLoad(path);
        waitFor(whole);
        if (loader.index().size() != kPings)
            state.SkipWithError("index incomplete");
        state.PauseTiming();
        loader.stop();
        engine.clear();
        state.ResumeTiming();
    }
    state.counters["pings"] = double(kPings);
}
BENCHMARK(BM_ReplayIndexHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// A seek to a random time of the hour with the index built (one loader, paused).
void BM_ReplaySeekHour(benchmark::State& state)
{
    const QString path = hourRecording();
    DrawingEngine engine;
    FileLoader loader(&engine);
    loader.setChunkPauseMs(0);
    loader.setClock([] { return int64_t(0); });
    loader.setSpeed(1.0);
    std::atomic<int> sought{0};
    QObject::connect(&loader, &FileLoader::sigreplaySought, &loader, [&] { ++sought; }, Qt::DirectConnection);
    loader.startLoad(path);
    loader.pause();
    loader.waitForFinished();
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> minute(FileLoader::kSeekRows, kPings - 1);
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t t = kT0Us + minute(random) * kPeriodUs;
        const int before = sought.load();
        state.ResumeTiming();
        loader.seekTime(t);
        while (sought.load() == before)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    state.counters["rows"] = double(engine.rowCount());
}
BENCHMARK(BM_ReplaySeekHour)->Unit(benchmark::kMillisecond)->UseRealTime();

// The straightforward seek: replay as fast as possible from the start up to the
// middle of the hour (ping 18,000), as a loader without an index must.
void BM_ReplayFromStartToMiddle(benchmark::State& state)
{
    const QString path = hourRecording();
    DrawingEngine engine;
    for (auto _ : state) {
        FileLoader loader(&engine);
        loader.setChunkPauseMs(0);
        std::atomic<bool> reached{false};
        QObject::connect(&loader, &FileLoader::sigpackageInfo, &loader,
                         [&](ZkSideScanSDK::packageInfo h) { if (h.frameSerialNum == kPings / 2) reached = true; },
                         Qt::DirectConnection);
        loader.startLoad(path);
        waitFor(reached);
        state.PauseTiming();
        loader.stop();
        engine.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplayFromStartToMiddle)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("oq.*.debug=false\noq.*.info=false"));
    ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
    ZkSideScanSDK::registerPackageInfoMetaType();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
