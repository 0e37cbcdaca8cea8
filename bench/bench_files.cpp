// Files: DB -> XTF conversion against `cat` of the same page-cached file, playback
// of a 10-minute DB recording and of its XTF into the drawing engine, and
// recording 20,000 packets/s from a loopback sender for 60 s.
//
// The recording is made of the simulator's frames (3 channels x 2,000 samples,
// 10 pings/s): 6,000 frames of 8 packets, about 49 MB.
#include "FrameBuilder.h"
#include "PacketSender.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/DbToXtfConverter.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/FileSave.h"
#include "processClass/Processing.h"
#include "sdk/packageInfo.h"
#include "showClass/InformationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 6000;   // 10 minutes at 10 pings/s

QString workDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/oq_bench_files");
    QDir().mkpath(dir);
    return dir;
}

sim::FrameSettings simulatorFrames()
{
    sim::FrameSettings s;
    s.dataHeight = 2000;
    s.maxDist = 50.0f;
    s.workCycle = 0.1f;
    return s;
}

const QString& recording()
{
    static const QString path = [] {
        const QString p = workDir() + QStringLiteral("/survey10min.DB");
        sim::FrameBuilder builder(simulatorFrames());
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (int n = 1; n <= kFrames; ++n) {
            const std::vector<uint8_t> frame = builder.buildFrame(uint32_t(n));
            f.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
        }
        return p;
    }();
    return path;
}

const QString& recordingXtf()
{
    static const QString path = [] {
        const QString p = workDir() + QStringLiteral("/survey10min.xtf");
        std::atomic<bool> go{true};
        DbToXtfConverter::run(recording(), p, go);
        return p;
    }();
    return path;
}

double megabytes(const QString& path)
{
    return double(QFile(path).size()) / 1e6;
}

void BM_CatRecording(benchmark::State& state)
{
    const QString path = recording();
    const std::string command = "cat '" + path.toStdString() + "' > /dev/null";
    std::system(command.c_str());   // page-cache it
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(path).size());
    state.counters["MB"] = megabytes(path);
}
BENCHMARK(BM_CatRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same command on an empty file: starting the shell and cat, which the time
// above includes. cat's own reading speed is MB / (cat - this).
void BM_CatStartup(benchmark::State& state)
{
    for (auto _ : state) {
        if (std::system("cat /dev/null > /dev/null") != 0)
            state.SkipWithError("cat failed");
    }
}
BENCHMARK(BM_CatStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for any file-to-file conversion: the same input read in the
// converter's chunks and written straight out, with no processing at all.
void BM_CopyRecording(benchmark::State& state)
{
    const QString in = recording();
    const QString out = workDir() + QStringLiteral("/copied.DB");
    std::system(("cat '" + in.toStdString() + "' > /dev/null").c_str());
    std::vector<char> chunk(size_t(DbToXtfConverter::kReadPackets) * size_t(ZkSideScanSDK::packetSize));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(out);   // see BM_ConvertDbToXtf
        state.ResumeTiming();
        QFile src(in), dst(out);
        src.open(QIODevice::ReadOnly);
        dst.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        for (qint64 n; (n = src.read(chunk.data(), qint64(chunk.size()))) > 0;)
            dst.write(chunk.data(), n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(in).size());
    QFile::remove(out);
}
BENCHMARK(BM_CopyRecording)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertDbToXtf(benchmark::State& state)
{
    const QString in = recording();
    const QString out = workDir() + QStringLiteral("/converted.xtf");
    std::system(("cat '" + in.toStdString() + "' > /dev/null").c_str());
    std::atomic<bool> go{true};
    int64_t frames = 0;
    DbToXtfConverter::Tuning tuning;
    tuning.threads = int(state.range(0));
    for (auto _ : state) {
        // Each run writes a new file, as a conversion normally does. Overwriting the
        // previous run's output would also time freeing its pages and, on ext4,
        // the flush that the file system starts when a truncated file is closed.
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
        const auto report = DbToXtfConverter::run(in, out, go, {}, tuning);
        if (!report.ok)
            state.SkipWithError("conversion failed");
        frames = report.framesWritten;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(in).size());
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_ConvertDbToXtf)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A recording of one-packet frames (short range: 2 x 256 samples), 48,000 of them:
// no packet there lets a segment start afresh, so one thread converts the whole
// file while the other finds its segments empty. Its time should stay that of one
// pass, not grow with the number of segments.
const QString& onePacketRecording()
{
    static const QString path = [] {
        const QString p = workDir() + QStringLiteral("/onePacketFrames.DB");
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray packet(ZkSideScanSDK::packetSize, char(90));
        for (uint32_t n = 1; n <= 48000; ++n) {
            ZkSideScanSDK::packageInfo h;
            std::memset(&h, 0, sizeof h);
            h.numPerRow = 2;
            h.rowNumPerPack = 256;
            h.packNumPerFrame = 1;
            h.frameSerialNum = n;
            h.maxDist = 12.8f;
            h.distReso = 0.05f;
            h.acousticVelocity = 1500.0f;
            std::memcpy(packet.data(), &h, sizeof h);
            f.write(packet);
        }
        return p;
    }();
    return path;
}

void BM_ConvertOnePacketFrames(benchmark::State& state)
{
    const QString in = onePacketRecording();
    const QString out = workDir() + QStringLiteral("/onePacketFrames.xtf");
    std::system(("cat '" + in.toStdString() + "' > /dev/null").c_str());
    std::atomic<bool> go{true};
    DbToXtfConverter::Tuning tuning;
    tuning.threads = 2;
    tuning.segmentPackets = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
        if (!DbToXtfConverter::run(in, out, go, {}, tuning).ok)
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(in).size());
}
BENCHMARK(BM_ConvertOnePacketFrames)->Arg(std::numeric_limits<int>::max())->Arg(2048)->Arg(16)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Time from startLoad to the last frame handed to the engine (the loader thread
// ends right after it).
void playback(benchmark::State& state, const QString& path)
{
    std::system(("cat '" + path.toStdString() + "' > /dev/null").c_str());
    static DrawingEngine engine;
    FileLoader loader(&engine);
    qint64 frames = 0;
    QObject::connect(&loader, &FileLoader::sigloadFinished, [&frames](qint64 n) { frames = n; });
    for (auto _ : state) {
        state.PauseTiming();
        engine.clear();
        state.ResumeTiming();
        if (!loader.startLoad(path))
            state.SkipWithError("load refused");
        loader.waitForFinished();
    }
    state.counters["frames"] = double(frames);
    state.counters["MB"] = megabytes(path);
}

void BM_PlaybackDb(benchmark::State& state) { playback(state, recording()); }
BENCHMARK(BM_PlaybackDb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaybackXtf(benchmark::State& state) { playback(state, recordingXtf()); }
BENCHMARK(BM_PlaybackXtf)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sender -> 127.0.0.1 -> data receiver -> packet ring -> frame processing (the
// display path, into a drawing engine) and the recorder, at 20,000 packets/s.
// Arg 0: the normal disk for 60 s (OQ_BENCH_RECORD_SECONDS overrides).
// Arg 1: the part writer held to 5 MB/s (a slow medium) for 20 s: the display
// path must lose nothing, the recording drops and counts exactly.
// Arg 2: the same 20 s with no recording: the display path's own loss on this
// machine at this moment, the reference for arg 0 and 1.
// Counters: display_lost = datagrams the receiver never got + processing ring
// overruns; rec_received/rec_dropped from the recorder; file_bytes must equal
// (rec_received - rec_dropped) x 1016 (expected_bytes).
void BM_Record20k(benchmark::State& state)
{
    const bool slowDisk = state.range(0) == 1;
    const bool record = state.range(0) != 2;
    const double seconds = qEnvironmentVariableIsSet("OQ_BENCH_RECORD_SECONDS")
                               ? qEnvironmentVariable("OQ_BENCH_RECORD_SECONDS").toDouble()
                               : (state.range(0) == 0 ? 60.0 : 20.0);
    const double rate = 20000.0;
    const QString dir = qEnvironmentVariableIsSet("OQ_BENCH_RECORD_DIR")
                            ? qEnvironmentVariable("OQ_BENCH_RECORD_DIR") : workDir();
    const QString path = dir + QStringLiteral("/recorded.DB");
    static DrawingEngine engine;
    for (auto _ : state) {
        engine.clear();
        PacketRing ring(PacketRing::kDefaultSlotCount, 0, PacketRing::kApplicationRecordingSlots);
        InformationCenter info;
        int dropTips = 0;
        QObject::connect(&info, &InformationCenter::sigTipsCMD, [&dropTips](const QString& t) {
            dropTips += t.contains(QStringLiteral("丢弃")) ? 1 : 0;
        });
        Processing processing(&ring, &info);
        processing.setEngine(&engine);
        processing.start();
        UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
        FileSave save(&ring, &info);
        if (slowDisk)
            save.partWriter().setRateLimit(5e6);
        receiver.start();
        while (receiver.boundPort() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (record)
            emit info.sigSaveFile(path);

        sim::SendOptions opt;
        opt.port = receiver.boundPort();
        opt.packetsPerSecond = rate;
        opt.frame = simulatorFrames();
        const int perFrame = sim::FrameBuilder(opt.frame).packetsPerFrame();
        opt.maxPackets = uint64_t(rate * seconds) / uint64_t(perFrame) * uint64_t(perFrame);
        opt.seconds = seconds * 2;
        std::atomic<bool> sending{true};
        sim::SendReport sent;
        std::thread sender([&] {
            sent = sim::PacketSender(opt).run();
            sending = false;
        });
        // The recorder posts its notifications to this thread.
        while (sending.load()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sender.join();

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while ((receiver.receivedCount() < sent.packetsSent || ring.pending(PacketRing::Recording) > 0
                || ring.pending(PacketRing::Processing) > 0)
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        emit info.sigStopSaveFile();
        const auto stopReturned = std::chrono::steady_clock::now();
        while (save.isRunning()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const double drainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopReturned).count();
        QCoreApplication::processEvents();
        receiver.stop();
        processing.stop();

        // The burst sends pings far faster than their 0.1 s period, so the recording
        // rolls over to a new part every 5,980 frames: count every part.
        double fileBytes = 0;
        int parts = 0;
        QString part = path;
        while (QFile::exists(part)) {
            fileBytes += double(QFile(part).size());
            QFile::remove(part);
            ++parts;
            part = FileSave::nextPartName(part, parts);
        }
        // Exact figures (the counters print rounded).
        std::fprintf(stderr,
                     "Record20k/%d: sent %llu received %llu processing-overruns %llu frames %llu "
                     "rec-received %llu rec-dropped %llu drop-tips %d file-bytes %.0f expected %llu drain %.2f s\n",
                     int(state.range(0)), (unsigned long long)sent.packetsSent,
                     (unsigned long long)receiver.receivedCount(),
                     (unsigned long long)ring.overrunCount(PacketRing::Processing),
                     (unsigned long long)processing.frameCount(), (unsigned long long)save.receivedPackets(),
                     (unsigned long long)save.droppedPackets(), dropTips, fileBytes,
                     (unsigned long long)((save.receivedPackets() - save.droppedPackets()) * ZkSideScanSDK::packetSize),
                     drainSeconds);
        state.counters["sent"] = double(sent.packetsSent);
        state.counters["received"] = double(receiver.receivedCount());
        state.counters["display_lost"] = double(sent.packetsSent) - double(receiver.receivedCount())
                                         + double(ring.overrunCount(PacketRing::Processing));
        state.counters["rec_received"] = double(save.receivedPackets());
        state.counters["rec_dropped"] = double(save.droppedPackets());
        state.counters["drop_tips"] = dropTips;
        state.counters["file_bytes"] = fileBytes;
        state.counters["expected_bytes"] = double(save.receivedPackets() - save.droppedPackets())
                                           * ZkSideScanSDK::packetSize;
        state.counters["send_rate"] = double(sent.packetsSent) / sent.elapsedSeconds;
        state.counters["drain_s"] = drainSeconds;
        state.counters["parts"] = parts;
    }
}
BENCHMARK(BM_Record20k)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
    ZkSideScanSDK::registerPackageInfoMetaType();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("oq.*.debug=false\noq.*.warning=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
