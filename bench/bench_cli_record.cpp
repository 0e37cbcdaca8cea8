// sidescan-cli record as a child process against the simulated sonar on loopback:
// packets the simulator sent against packets that reached the DB parts, and the
// recording process's CPU time (all its threads, from /proc) per second of
// recording.
//   BM_RecordBurst:    the simulator's burst of 20,000 packets/s
//   BM_RecordRealRate: a real sonar's rate (15 pings/s), CPU as a share of one core
// The simulator stops its stream by itself after the run's length, and record ends
// 2 s later (before the 3 s of silence that would make it reconnect), so every
// packet sent had time to reach the file.
// Run inside a network namespace:
//   unshare -n bash -c 'ip link set lo up; ./build/bench/bench_cli_record --benchmark_repetitions=3'
// OQ_BENCH_RECORD_SECONDS shortens the runs (default 60) for quick tries.
#include "SonarSimulator.h"
#include "common/ProcCpu.h"
#include "processClass/FileSave.h"
#include "sdk/packageInfo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

int runSeconds()
{
    const int s = qEnvironmentVariableIntValue("OQ_BENCH_RECORD_SECONDS");
    return s > 0 ? s : 60;
}

// CPU seconds the process has used so far, all threads; -1 once it is gone.
double processCpu(qint64 pid)
{
    return procCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
}

// Bytes of a recording and all its parts.
qint64 recordingBytes(const QString& first)
{
    qint64 total = 0;
    QString part = first;
    for (int n = 1; QFileInfo::exists(part); ++n) {
        total += QFileInfo(part).size();
        part = FileSave::nextPartName(part, n);
    }
    return total;
}

void runRecord(benchmark::State& state, double burst)
{
    const int seconds = runSeconds();
    for (auto _ : state) {
        sim::SonarSimOptions o;
        o.discoveryPort = 0;
        o.commandPort = 0;
        o.frames.burstPacketsPerSecond = burst;
        o.frames.stopAfterSeconds = seconds;
        sim::SonarSimulator sonar(o);
        std::string error;
        if (!sonar.start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("bench.DB"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(OQ_CLI_PATH),
                {"record", "--out", out, "--sonar", "127.0.0.1", "--discovery-port",
                 QString::number(sonar.discoveryPort()), "--command-port", QString::number(sonar.commandPort()),
                 "--duration", QString::number(seconds + 2.5)});
        if (!p.waitForStarted(10000)) {
            state.SkipWithError("record did not start");
            return;
        }
        // CPU from the first frame on: connecting is not recording.
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        while (!log.contains("started") && clock.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(20);
            log += p.readAll();
        }
        const double cpuAtStart = processCpu(p.processId());
        clock.restart();
        double cpu = cpuAtStart;
        double seconds_ = 0;
        // Sampled while the stream runs.
        while (p.state() == QProcess::Running && clock.elapsed() < qint64(seconds) * 1000) {
            p.waitForReadyRead(200);
            log += p.readAll();
            const double c = processCpu(p.processId());
            if (c >= 0) {
                cpu = c;
                seconds_ = clock.elapsed() / 1000.0;
            }
        }
        p.waitForFinished(30000);
        log += p.readAll();
        const double sent = double(sonar.frames().packetsSent());
        const double recorded = double(recordingBytes(out) / ZkSideScanSDK::packetSize);
        state.SetIterationTime(seconds_);
        state.counters["packets_sent"] = sent;
        state.counters["packets_recorded"] = recorded;
        state.counters["packets_lost"] = sent - recorded;
        state.counters["sent_per_s"] = sent / seconds;
        state.counters["cpu_s_per_s"] = seconds_ > 0 ? (cpu - cpuAtStart) / seconds_ : 0;
        state.counters["exit_code"] = p.exitCode();
        if (p.exitCode() != 0)
            state.SkipWithError(log.right(2000).constData());
    }
}

void BM_RecordBurst(benchmark::State& state)
{
    runRecord(state, 20000);
}
BENCHMARK(BM_RecordBurst)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_RecordRealRate(benchmark::State& state)
{
    runRecord(state, 0);
}
BENCHMARK(BM_RecordRealRate)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
