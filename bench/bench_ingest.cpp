// Live data path under load: packet-sender -> UDP on 127.0.0.1 -> UdpReceiver ->
// PacketRing -> Processing -> DrawingEngine. Reports lost packets per packet rate
// and the latency from sending a frame's last packet to its row being in the engine.
#include "FrameBuilder.h"
#include "PacketSender.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FrameAssembler.h"
#include "processClass/Processing.h"
#include "sdk/packageInfo.h"
#include "showClass/InformationCenter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Unset, non-numeric, zero and negative values all end up at the fallback, because atof yields 0
// for text it cannot parse; "2.5" gives 2.5 seconds.
double secondsFromEnv(const char* name, double fallback)
{
    const char* v = std::getenv(name);
    const double s = v ? std::atof(v) : 0.0;
    return s > 0.0 ? s : fallback;
}

// The whole receiving side, wired as the application wires it.
struct Pipeline {
    // The ring and info must stay declared before processing and receiver, which take their
    // addresses in their initializers. Members are destroyed in reverse order, so both users go
    // before the ring does.
    PacketRing ring;
    InformationCenter info;
    DrawingEngine engine;
    Processing processing{&ring, &info};
    UdpReceiver receiver{&ring, QStringLiteral("127.0.0.1")};

    // Guards latenciesUs and frames, which the processing thread writes and the benchmark thread
    // reads.
    std::mutex mutex;
    std::vector<double> latenciesUs;   // send of a frame's last packet -> row in the engine
    // Counts each reported frame, including those without a usable timestamp, so it can exceed
    // latenciesUs.size().
    uint64_t frames = 0;

    Pipeline()
    {
        // Room for 1,048,576 samples keeps reallocation out of the measured callback. The highest
        // rate, 200,000 packets/s at three per frame for the default 10 s, gives about 667,000.
        latenciesUs.reserve(1 << 20);
        // Runs on the processing thread right after the row was added.
        QObject::connect(&processing, &Processing::sig_packageInfo, &processing,
                         [this](const ZkSideScanSDK::packageInfo& h) {
                             // The clock is read before the lock is taken, so waiting for the
                             // mutex does not count as latency. The direct connection likewise
                             // keeps event-queue delay out of the figure.
                             const uint64_t now = sim::PacketSender::nowNanoseconds();
                             const uint64_t sent = sim::FrameBuilder::timestampOf(
                                 reinterpret_cast<const uint8_t*>(&h));
                             std::lock_guard<std::mutex> guard(mutex);
                             ++frames;
                             // A zero stamp carries no send time, and a stamp later than now would
                             // wrap the unsigned difference into a huge latency. Such frames are
                             // still counted above.
                             if (sent != 0 && now >= sent)
                                 latenciesUs.push_back(double(now - sent) / 1000.0);
                         },
                         Qt::DirectConnection);
        // The slot is connected before the processing thread starts, and the receiver starts last,
        // so the engine is already set when the first packet can arrive.
        processing.start();
        processing.setEngine(&engine);
        receiver.start();
        // The port stays 0 until the receiver has bound. The wait ends after about 1 s (500 x 2
        // ms), so callers must check boundPort() before sending.
        for (int i = 0; i < 500 && receiver.boundPort() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Pipeline()
    {
        // The producer stops before the consumer, and both before the members used by the callback
        // are destroyed.
        receiver.stop();
        processing.stop();
    }

    // Waits until everything sent has gone through (or nothing moves for 200 ms).
    void drain(uint64_t sent)
    {
        // A value no real count reaches, so the first pass cannot be mistaken for an idle one.
        uint64_t last = ~uint64_t(0);
        for (int idle = 0; idle < 20;) {
            const uint64_t got = receiver.receivedCount();
            // When packets were lost before the receiver, got stays below sent and the loop ends
            // through the idle count instead.
            if (got >= sent && !ring.hasPacket(PacketRing::Processing)) {
                // An empty ring does not mean the last packet has been assembled and drawn, so the
                // processing thread gets a little longer.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            idle = got == last ? idle + 1 : 0;
            last = got;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

sim::SendOptions options(uint16_t port, double rate, double seconds)
{
    sim::SendOptions o;
    o.port = port;
    o.packetsPerSecond = rate;
    o.seconds = seconds;
    o.frame.dataHeight = 600;   // three packets per frame
    // Built just to learn the packets per frame; workCycle then becomes the seconds between
    // frames, for example 3 / 1000 = 0.003 at 1,000 packets/s. The rate must not be zero.
    const sim::FrameBuilder b(o.frame);
    o.frame.workCycle = float(b.packetsPerFrame() / rate);
    return o;
}

// Takes a copy because sorting would reorder the caller's samples. The index is rounded to the
// nearest rank: with 200 values, p = 0.99 gives 0.99 * 199 + 0.5 = 197.51, so v[197]. An empty set
// reports 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Arg: packets per second. Duration: OQ_INGEST_SECONDS (default 10).
void BM_IngestLoss(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const double seconds = secondsFromEnv("OQ_INGEST_SECONDS", 10.0);
    for (auto _ : state) {
        // A new pipeline per iteration starts the counters from zero.
        Pipeline p;
        if (p.receiver.boundPort() == 0) {
            state.SkipWithError("receiver did not bind");
            return;
        }
        sim::PacketSender sender(options(p.receiver.boundPort(), rate, seconds));
        const sim::SendReport r = sender.run();
        p.drain(r.packetsSent);
        // Just the sending time is reported; setup and draining stay out of it.
        state.SetIterationTime(r.elapsedSeconds);

        const uint64_t received = p.receiver.receivedCount();
        // Compared first because the unsigned subtraction would wrap if more packets arrived than
        // were sent.
        const uint64_t socketLost = r.packetsSent > received ? r.packetsSent - received : 0;
        const uint64_t overrun = p.ring.overrunCount(PacketRing::Processing);
        // The pipeline's threads are still running here. Declared after p, the guard is released
        // before the pipeline's destructor stops them.
        std::lock_guard<std::mutex> guard(p.mutex);
        state.counters["sent"] = double(r.packetsSent);
        state.counters["achieved_pps"] = double(r.packetsSent) / r.elapsedSeconds;
        state.counters["socket_lost"] = double(socketLost);
        state.counters["ring_overrun"] = double(overrun);
        state.counters["lost"] = double(socketLost + overrun);
        state.counters["frames_sent"] = double(r.framesSent);
        state.counters["frames_in_engine"] = double(p.frames);
        state.counters["p50_us"] = percentile(p.latenciesUs, 0.50);
        state.counters["p99_us"] = percentile(p.latenciesUs, 0.99);
    }
}
BENCHMARK(BM_IngestLoss)
    ->Arg(10000)->Arg(20000)->Arg(30000)->Arg(50000)->Arg(80000)->Arg(100000)->Arg(115000)->Arg(130000)->Arg(150000)->Arg(200000)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Latency at a sonar-like 1,000 packets/s. Duration: OQ_LATENCY_SECONDS (default 5).
void BM_IngestLatency(benchmark::State& state)
{
    const double seconds = secondsFromEnv("OQ_LATENCY_SECONDS", 5.0);
    for (auto _ : state) {
        Pipeline p;
        if (p.receiver.boundPort() == 0) {
            state.SkipWithError("receiver did not bind");
            return;
        }
        // At three packets per frame this is about 333 frames/s, so the default 5 s gives roughly
        // 1,667 samples and p99 rests on the slowest 17 or so.
        sim::PacketSender sender(options(p.receiver.boundPort(), 1000.0, seconds));
        const sim::SendReport r = sender.run();
        p.drain(r.packetsSent);
        state.SetIterationTime(r.elapsedSeconds);
        std::lock_guard<std::mutex> guard(p.mutex);
        state.counters["frames"] = double(p.latenciesUs.size());
        state.counters["p50_us"] = percentile(p.latenciesUs, 0.50);
        state.counters["p99_us"] = percentile(p.latenciesUs, 0.99);
        // p = 1.0 selects the last sorted element, the maximum.
        state.counters["max_us"] = percentile(p.latenciesUs, 1.0);
        state.counters["lost"] = double(r.packetsSent - std::min<uint64_t>(r.packetsSent, p.receiver.receivedCount())
                                        + p.ring.overrunCount(PacketRing::Processing));
    }
}
BENCHMARK(BM_IngestLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same path without the socket: this thread pushes packets straight into the
// ring at the given rate (paced like the sender). Separates losses of the processing
// side from those of the socket and the receiver thread.
void BM_RingToEngine(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const double seconds = secondsFromEnv("OQ_INGEST_SECONDS", 10.0);
    for (auto _ : state) {
        PacketRing ring;
        InformationCenter info;
        DrawingEngine engine;
        Processing processing(&ring, &info);
        processing.start();
        processing.setEngine(&engine);

        // Just the frame layout is used from these options, so port 0 is no problem.
        const sim::SendOptions o = options(0, rate, seconds);
        const sim::FrameBuilder builder(o.frame);
        // Sixteen frames are built ahead so that building them does not disturb the pacing.
        std::vector<std::vector<uint8_t>> frames;
        for (uint32_t f = 0; f < 16; ++f)
            frames.push_back(builder.buildFrame(f));
        const size_t packetSize = size_t(builder.packetSize());
        const uint64_t total = uint64_t(rate * seconds);
        std::vector<uint8_t> packet(packetSize);
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        uint64_t next = 0;
        while (next < total) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            // The +1 makes the first packet due at time zero. At 10,000 packets/s, 0.25 ms elapsed
            // gives 2 + 1 = 3 packets due; after a late wake-up the backlog goes out in one burst.
            const uint64_t due = std::min<uint64_t>(total, uint64_t(elapsed * rate) + 1);
            for (; next < due; ++next) {
                // With three packets per frame, packet 7 is the second packet (index 1) of frame
                // 2.
                const uint32_t frame = uint32_t(next / uint64_t(builder.packetsPerFrame()));
                const size_t inFrame = size_t(next % uint64_t(builder.packetsPerFrame()));
                std::memcpy(packet.data(), frames[frame % frames.size()].data() + inFrame * packetSize, packetSize);
                // The templates repeat every 16 frames, so the running number is written over the
                // stored one.
                sim::FrameBuilder::setFrameNumber(packet.data(), frame);
                ring.push(packet.data(), packetSize);
            }
            // The wake-up time is computed from the start, not from the last wake-up, so
            // oversleeping does not accumulate.
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(double(next) / rate)));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Gives the processing thread up to 1 s to empty the ring before it is stopped.
        for (int i = 0; i < 200 && ring.hasPacket(PacketRing::Processing); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        processing.stop();
        state.counters["sent"] = double(total);
        state.counters["ring_overrun"] = double(ring.overrunCount(PacketRing::Processing));
        state.counters["frames_in_engine"] = double(processing.frameCount());
    }
}
BENCHMARK(BM_RingToEngine)->Arg(10000)->Arg(115000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU cost of the path behind the socket, on one thread and without UDP: ring push,
// take, assembly and the engine's addRow for frames of three packets. Shows how much
// headroom the threads have over the line rate independent of scheduling.
void BM_PathCpu(benchmark::State& state)
{
    PacketRing ring;
    DrawingEngine engine;
    FrameAssembler assembler;
    // The rate affects just the frame's workCycle here; nothing in this benchmark is paced.
    sim::SendOptions o = options(0, 115000.0, 1.0);
    const sim::FrameBuilder builder(o.frame);
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t f = 0; f < 16; ++f)
        frames.push_back(builder.buildFrame(f));
    const size_t packetSize = size_t(builder.packetSize());
    std::vector<uint8_t> packet(packetSize);
    std::vector<uint8_t> frameData(assembler.frameBufferSize());
    uint32_t frameNumber = 0;
    uint64_t packets = 0;
    for (auto _ : state) {
        const auto& f = frames[frameNumber % frames.size()];
        for (int i = 0; i < builder.packetsPerFrame(); ++i) {
            std::memcpy(packet.data(), f.data() + size_t(i) * packetSize, packetSize);
            sim::FrameBuilder::setFrameNumber(packet.data(), frameNumber);
            // Each packet is taken back right after its push, so the ring holds no backlog and
            // scheduling plays no part.
            ring.push(packet.data(), packetSize);
            ring.take(PacketRing::Processing, packet.data(), packetSize);
            // A result of 1 marks a completed frame, so the row is added once per frame and not
            // once per packet.
            if (assembler.addPacket(packet.data(), packetSize) == 1) {
                ZkSideScanSDK::packageInfo h;
                const size_t bytes = assembler.takeFrame(&h, frameData.data());
                engine.addRow(Processing::rowFromHeader(h, false, 1.0), frameData.data(), bytes);
                benchmark::DoNotOptimize(engine.pathOffLimits());
            }
            ++packets;
        }
        ++frameNumber;
    }
    // One iteration is a whole frame, so the packet rate is reported separately from the time per
    // iteration.
    state.counters["packets_per_s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PathCpu);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps debug output of these categories from adding to the measured times.
    QLoggingCategory::setFilterRules(QStringLiteral("oq.*.debug=false"));
    ZkSideScanSDK::registerPackageInfoMetaType();
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so a mistyped one ends the run here
    // instead of being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
