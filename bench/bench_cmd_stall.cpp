// Largest UI-thread stall while the operator connects, disconnects and reconnects
// against a sonar that answers late or is in the middle of a firmware upgrade. The
// command back end does all device work on its worker; the main thread only queues
// and waits in its event loop, where a 1 ms timer ticks. The stall clock runs across
// the whole scenario, the calls into the back end included; the reported time of
// each iteration is the longest gap between two ticks (manual time).
//
// A reference makes the figure concrete: the same late sonar asked once directly on
// the calling thread, which is what connecting used to cost the window.

#include "SonarSimulator.h"
#include "sdk/ZkSideScanCMD.h"
#include "showClass/CmdDialog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

constexpr int kLateMs = ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 500;

// The longest time the main thread went without turning its event loop, over a
// whole scenario: the clock starts before the first call and is only restarted by
// a tick of the 1 ms timer, so the time spent inside the calls the scenario makes
// (tryConnect, startSetting, disconnected, ...) counts as much as the waits.
struct StallMeter
{
    QElapsedTimer gap;
    qint64 longest = 0;

    StallMeter() { gap.start(); }
    void tick() { longest = std::max(longest, gap.restart()); }
};

// Runs the event loop until done() or limitMs, ticking the meter every millisecond.
bool spin(const std::function<bool()>& done, int limitMs, StallMeter& meter)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QEventLoop loop;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        meter.tick();
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    tick.start();
    loop.exec();
    return done();
}

sim::SonarSimOptions simOptions(int replyDelayMs)
{
    sim::SonarSimOptions o;
    o.discoveryPort = 0;
    o.commandPort = 0;
    o.command.replyDelayMs = replyDelayMs;
    return o;
}

struct Outcome {
    int results = 0;
    bool lastOk = false;
    int statusChanges = 0;
    bool connected = false;
};

void watch(CmdDialog& d, Outcome& o)
{
    QObject::connect(&d, &CmdDialog::sigConnectResult, [&o](bool ok, QString) { ++o.results; o.lastOk = ok; });
    QObject::connect(&d, &CmdDialog::sigConnectStatus, [&o](bool c) { ++o.statusChanges; o.connected = c; });
}

// One connect through the worker, waited for on this thread; false unless it succeeded.
bool connectOnce(CmdDialog& d, Outcome& o, StallMeter& meter)
{
    const int results = o.results;
    d.tryConnect(QStringLiteral("127.0.0.1"));
    return spin([&] { return o.results > results; }, 10000, meter) && o.lastOk;
}

// One disconnect, waited for until the worker reports the link closed.
bool disconnectOnce(CmdDialog& d, Outcome& o, StallMeter& meter)
{
    const int changes = o.statusChanges;
    d.disconnected();
    return spin([&] { return o.statusChanges > changes && !o.connected; }, 10000, meter);
}

// Connect, ask for something the sonar answers late, disconnect while that waits,
// reconnect, disconnect.
void BM_StallLateSonar(benchmark::State& state)
{
    sim::SonarSimulator sonar(simOptions(kLateMs));
    if (!sonar.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    CmdDialog d;
    d.setCommandPort(sonar.commandPort());
    Outcome o;
    watch(d, o);
    qint64 worst = 0;
    for (auto _ : state) {
        StallMeter meter;
        bool ok = connectOnce(d, o, meter);
        d.startSetting(1);
        d.txSetting(QStringLiteral("50"));
        spin([] { return false; }, 300, meter);   // the first request is under way
        ok = ok && disconnectOnce(d, o, meter) && connectOnce(d, o, meter) && disconnectOnce(d, o, meter);
        meter.tick();
        if (!ok) {
            state.SkipWithError("a connection step did not finish");
            return;
        }
        worst = std::max(worst, meter.longest);
        state.SetIterationTime(double(meter.longest) / 1000.0);
    }
    state.counters["worst_stall_ms"] = double(worst);
}
BENCHMARK(BM_StallLateSonar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// An upgrade is under way (each packet answered after 20 ms): disconnect, which
// stops it, then reconnect and disconnect again.
void BM_StallDuringUpgrade(benchmark::State& state)
{
    sim::SonarSimulator sonar(simOptions(20));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.oq7105up"));
    {
        QFile f(path);
        if (!sonar.start() || !f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no simulator or no image file");
            return;
        }
        f.write(QByteArray(768 * 4000, '\x5A'));   // minutes of transfer at this pace
    }
    CmdDialog d;
    d.setCommandPort(sonar.commandPort());
    Outcome o;
    watch(d, o);
    int progress = 0;
    QObject::connect(&d, &CmdDialog::sigUpdateProcess, [&progress](double) { ++progress; });
    qint64 worst = 0;
    qint64 slowestStop = 0;
    for (auto _ : state) {
        StallMeter meter;
        bool ok = connectOnce(d, o, meter);
        const int before = progress;
        d.updateApp(path);
        ok = ok && spin([&] { return progress > before + 5; }, 10000, meter);
        // The disconnect's report comes once the upgrade has given up and the link is
        // closed: the time the operator waits for a long operation to stop.
        QElapsedTimer stopping;
        stopping.start();
        ok = ok && disconnectOnce(d, o, meter);
        slowestStop = std::max(slowestStop, stopping.elapsed());
        ok = ok && connectOnce(d, o, meter) && disconnectOnce(d, o, meter);
        meter.tick();
        if (!ok) {
            state.SkipWithError("a connection step did not finish");
            return;
        }
        worst = std::max(worst, meter.longest);
        state.SetIterationTime(double(meter.longest) / 1000.0);
    }
    state.counters["worst_stall_ms"] = double(worst);
    state.counters["upgrade_stop_ms"] = double(slowestStop);
}
BENCHMARK(BM_StallDuringUpgrade)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference: one request to the late sonar made on the calling thread.
void BM_StallReferenceDirectRequest(benchmark::State& state)
{
    sim::SonarSimulator sonar(simOptions(kLateMs));
    if (!sonar.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ZkSideScanSDK::ZkSideScanCMD client("127.0.0.1", sonar.commandPort());
        client.connectDevice("0.0.0.0");
        client.sendCMD(ZkSideScanSDK::ZkSideScanCMD::StartStop, uint8_t{1});
        state.SetIterationTime(double(t.elapsed()) / 1000.0);
        client.disconnectDevice();
    }
}
BENCHMARK(BM_StallReferenceDirectRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
