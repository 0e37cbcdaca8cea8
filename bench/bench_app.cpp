// The whole application as an operator meets it, against the simulated sonar on
// loopback: time from process start to the window's first frame and to the first
// painted sonar frame, resident memory idle and while streaming, and main-thread
// CPU time per display tick while streaming in a 1920 x 1080 window. The ticks
// and paints are counted from the application's display trace (the "oq.frames"
// logging category, switched on for the streaming runs only).
// Run inside a network namespace (the application searches by broadcast):
//   unshare -n bash -c 'ip link set lo up; ./build/bench/bench_app'
// The 10-minute memory figure: --benchmark_filter=BM_StreamingMemory/600
#include "SonarSimulator.h"
#include "common/ProcCpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

struct App
{
    QTemporaryDir settings;
    QProcess process;
    QByteArray log;
    QElapsedTimer clock;

    explicit App(const QStringList& args, QSize window = QSize(1200, 800), bool trace = false)
    {
        // A clean settings folder with the window size the figure is for.
        QFile ini(settings.filePath("OrlenquisterSideScan.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[window]\nx=0\ny=0\nwidth=%1\nheight=%2\nmaximized=false\n")
                          .arg(window.width())
                          .arg(window.height())
                          .toUtf8());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OQ_SETTINGS_DIR", settings.path());
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        if (trace)
            env.insert("QT_LOGGING_RULES", "oq.frames.debug=true");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        clock.start();
        process.start(QStringLiteral(OQ_APP_PATH), args);
        process.waitForStarted(10000);
    }
    ~App()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // Milliseconds until a log line contains `marker`, or -1 after `timeoutMs`.
    qint64 waitFor(const QString& marker, int timeoutMs = 30000)
    {
        while (clock.elapsed() < timeoutMs + 0LL) {
            process.waitForReadyRead(20);
            log += process.readAll();
            if (QString::fromUtf8(log).contains(marker))
                return clock.elapsed();
            if (process.state() == QProcess::NotRunning)
                return -1;
        }
        return -1;
    }
    void pump(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            process.waitForReadyRead(50);
            log += process.readAll();
        }
    }
    double rssMiB() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QString s = QString::fromLatin1(f.readAll());
        const auto m = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(s);
        return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
    }
    // CPU seconds used so far by the main (GUI) thread.
    double mainThreadCpu() const
    {
        return procCpuSeconds(QStringLiteral("/proc/%1/task/%1/stat").arg(process.processId()));
    }
};

const QStringList kLive = {"--connect", "127.0.0.1", "--start"};

void BM_StartToWindow(benchmark::State& state)
{
    for (auto _ : state) {
        App app({});
        const qint64 ms = app.waitFor(QStringLiteral("窗口首次显示"));
        if (ms < 0) {
            state.SkipWithError("the window never showed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["idle_rss_MiB"] = app.rssMiB();
    }
}
BENCHMARK(BM_StartToWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Starts the simulated sonar (the product's ports, where the window's search finds
// it); false, with the benchmark skipped and the reason given, when it cannot.
bool startSonar(sim::SonarSimulator& sonar, benchmark::State& state)
{
    std::string error;
    if (sonar.start(&error))
        return true;
    state.SkipWithError(error.c_str());
    return false;
}

void BM_StartToFirstSonarFrame(benchmark::State& state)
{
    sim::SonarSimulator sonar;
    if (!startSonar(sonar, state))
        return;
    for (auto _ : state) {
        App app(kLive);
        const qint64 ms = app.waitFor(QStringLiteral("首帧声纳图像显示"));
        if (ms < 0) {
            state.SkipWithError("no sonar frame was painted");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartToFirstSonarFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// Streams for `seconds`, then reports resident memory, and over the last 20 s the
// main thread's CPU time per display tick really run, the ticks per second and the
// sidescan paints per second.
void BM_StreamingMemory(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    sim::SonarSimulator sonar;
    if (!startSonar(sonar, state))
        return;
    for (auto _ : state) {
        App app(kLive, QSize(1920, 1080), true);
        if (app.waitFor(QStringLiteral("首帧声纳图像显示")) < 0) {
            state.SkipWithError("no sonar frame was painted");
            return;
        }
        state.counters["rss_at_first_frame_MiB"] = app.rssMiB();
        const int settle = std::max(0, seconds - 20);
        app.pump(settle * 1000);
        const double cpu0 = app.mainThreadCpu();
        const qsizetype logFrom = app.log.size();
        QElapsedTimer window;
        window.start();
        app.pump(20000);
        const double cpu1 = app.mainThreadCpu();
        const double seconds20 = window.elapsed() / 1000.0;
        const QByteArray traced = app.log.mid(logFrom);
        const double ticks = traced.count("display tick");
        const double painted = traced.count("sidescan painted");
        state.counters["rss_streaming_MiB"] = app.rssMiB();
        state.counters["main_thread_ms_per_tick"] = ticks > 0 ? (cpu1 - cpu0) * 1000.0 / ticks : -1.0;
        state.counters["ticks_per_s"] = ticks / seconds20;
        state.counters["paints_per_s"] = painted / seconds20;
        state.counters["frames_shown_per_s"] = traced.count("frame shown") / seconds20;
        state.SetIterationTime(window.elapsed() / 1000.0);
    }
}
BENCHMARK(BM_StreamingMemory)->Arg(30)->Arg(600)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
