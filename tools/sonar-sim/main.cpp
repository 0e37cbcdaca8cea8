// sonar-sim: a simulated sonar peer for development and tests. Each component
// (so far the GPS feed) is configured from one options struct and started on
// its own; the process runs until interrupted or until --duration has passed.
#include "SimGpsFeed.h"
#include "SonarSimCli.h"
#include "SonarSimulator.h"
#include "SimWorldCli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// An engaged optional means that component runs, and an empty one means it is left out; main()
// tests them before each start. parseOptions() returns only when at least one of the two is
// engaged.
struct SimOptions
{
    // GPS feed
    std::optional<sim::SimGpsFeed::Config> gps;
    // Sonar: discovery, command channel, frame stream (on unless --no-sonar)
    std::optional<sim::SonarSimOptions> sonar;
    // Whole process
    double durationSeconds = 0.0;   // 0 = until interrupted
};

// A handler may portably write only a lock-free atomic or an object of this type, so the handler
// just sets the flag. Quitting Qt from inside a signal handler is not allowed; the timer in main()
// reads the flag and quits from the event loop.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// One line on stderr and exit code 2 for every option error.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "sonar-sim: %s\n", qPrintable(message));
    // Since this never returns, code after a failed check can rely on the value having passed it.
    std::exit(2);
}

// Turns the command line into checked options, or ends the process through fail(). The vessel
// values come first because the GPS feed and the sonar both use them; each component's own options
// follow.
SimOptions parseOptions(const QCoreApplication& app)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated side-scan sonar peer (GPS feed)."));
    p.addHelpOption();
    const QCommandLineOption gpsUdp(QStringLiteral("gps-udp"),
        QStringLiteral("Send GPS sentences as UDP datagrams to ADDR:PORT (ADDR defaults to 127.0.0.1)."),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption gpsPty(QStringLiteral("gps-pty"),
        QStringLiteral("Write GPS sentences to the pseudo-terminal PATH; \"auto\" opens a new pair and prints its path."),
        QStringLiteral("PATH"));
    const QCommandLineOption gpsRate(QStringLiteral("gps-rate"), QStringLiteral("Fixes per second, 1 to 10 (default 1)."),
        QStringLiteral("HZ"), QStringLiteral("1"));
    const QCommandLineOption sgpfps(QStringLiteral("sgpfps"), QStringLiteral("Also send an SGPFPS sentence with every fix."));
    const QCommandLineOption talker(QStringLiteral("gps-talker"), QStringLiteral("RMC talker id (default GP)."),
        QStringLiteral("ID"), QStringLiteral("GP"));
    const QCommandLineOption origin(QStringLiteral("gps-origin"),
        QStringLiteral("Start of the survey as LAT,LON in degrees (default 30.5,114.3)."), QStringLiteral("LAT,LON"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("Vessel speed in m/s, 0 to stand still (default 2)."),
        QStringLiteral("M/S"), QStringLiteral("2"));
    const QCommandLineOption warmUp(QStringLiteral("gps-warmup"),
        QStringLiteral("Seconds without a fix first (status V, empty fields; default 0)."), QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption bundle(QStringLiteral("gps-bundle"), QStringLiteral("Send GGA and RMC in one datagram."));
    const QCommandLineOption noise(QStringLiteral("gps-noise"),
        QStringLiteral("Position error in metres (standard deviation; default 0)."), QStringLiteral("M"), QStringLiteral("0"));
    const QCommandLineOption allowRemote(QStringLiteral("allow-remote"),
        QStringLiteral("Permit a GPS UDP target outside 127.0.0.0/8."));
    const QCommandLineOption spikeEvery(QStringLiteral("gps-spike-every"),
        QStringLiteral("Throw one fix off by the spike size every S seconds (default 0: never)."), QStringLiteral("S"),
        QStringLiteral("0"));
    const QCommandLineOption spikeSize(QStringLiteral("gps-spike-size"),
        QStringLiteral("Metres a spike throws a fix off, eastwards (default 100)."), QStringLiteral("M"), QStringLiteral("100"));
    const QCommandLineOption latency(QStringLiteral("gps-latency"),
        QStringLiteral("Milliseconds from a fix (on the UTC grid of the rate) to its sentence (default 0)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("Stop after SECONDS (default: run until interrupted)."),
        QStringLiteral("SECONDS"), QStringLiteral("0"));
    p.addOptions({gpsUdp, gpsPty, gpsRate, sgpfps, talker, origin, speed, warmUp, bundle, noise, spikeEvery, spikeSize, latency,
                  allowRemote, duration});
    // Both helpers must add their options before process() runs, because the parser ends the
    // process on an option it doesn't know. They read their values back from the same parser
    // further down.
    sim::SonarSimCli sonarCli;
    sonarCli.addOptions(p);
    sim::SimWorldCli worldCli;
    worldCli.addOptions(p);
    p.process(app);

    SimOptions o;
    // Shared by the numeric checks below: each conversion overwrites it, so it has to be tested
    // before the next one. Option defaults are strings and pass through the same conversion as
    // typed values.
    bool ok = false;
    o.durationSeconds = p.value(duration).toDouble(&ok);
    if (!ok || o.durationSeconds < 0)
        fail(QStringLiteral("--duration needs a number of seconds"));

    // One vessel for the GPS and for the sonar: its track and the moment it
    // starts the first line (after the GPS warm-up).
    sim::SimGpsFeed::Config g;
    // Read even when no GPS output is asked for, because the epoch below, which the sonar also
    // uses, depends on it.
    g.warmUpSeconds = p.value(warmUp).toDouble(&ok);
    if (!ok || g.warmUpSeconds < 0)
        fail(QStringLiteral("--gps-warmup needs a number of seconds"));
    g.track.speed = p.value(speed).toDouble(&ok);
    if (!ok || g.track.speed < 0 || g.track.speed > 30)
        fail(QStringLiteral("--speed needs a value from 0 to 30 m/s"));
    if (p.isSet(origin)) {
        const QStringList parts = p.value(origin).split(QLatin1Char(','));
        // Both flags stay false unless there are exactly two parts, so "30.5" alone is refused by
        // the same test as text that isn't a number. Without --gps-origin the track keeps the
        // origin it was constructed with.
        bool okLat = false, okLon = false;
        if (parts.size() == 2) {
            g.track.originLatitude = parts[0].toDouble(&okLat);
            g.track.originLongitude = parts[1].toDouble(&okLon);
        }
        if (!okLat || !okLon || qAbs(g.track.originLatitude) > 85 || qAbs(g.track.originLongitude) > 180)
            fail(QStringLiteral("--gps-origin needs LAT,LON in degrees"));
    }
    QString worldError;
    // Called once speed and origin are in the track, so the helper works on a track that already
    // holds them.
    if (!worldCli.track(p, &g.track, &worldError))
        fail(worldError);
    // The cast is needed because a floating-point count of seconds doesn't convert implicitly to
    // the clock's integer ticks. With a warm-up of 2.5 the epoch lies two and a half seconds after
    // this call.
    g.epoch = std::chrono::system_clock::now()
        + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(g.warmUpSeconds));

    // The remaining GPS options are read only if there is an output for them; without one, even a
    // malformed --gps-rate goes unnoticed.
    if (p.isSet(gpsUdp) || p.isSet(gpsPty)) {
        g.rateHz = p.value(gpsRate).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("--gps-rate needs a number"));
        g.spikeEverySeconds = p.value(spikeEvery).toDouble(&ok);
        if (!ok || g.spikeEverySeconds < 0)
            fail(QStringLiteral("--gps-spike-every needs a number of seconds"));
        g.spikeMetres = p.value(spikeSize).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("--gps-spike-size needs metres"));
        // Milliseconds become seconds here: 250 is stored as 0.25. The division leaves the
        // conversion flag untouched, so the check can follow it.
        g.latencySeconds = p.value(latency).toDouble(&ok) / 1000.0;
        if (!ok)
            fail(QStringLiteral("--gps-latency needs milliseconds"));
        g.sgpfps = p.isSet(sgpfps);
        g.talker = p.value(talker).toStdString();
        if (g.talker.size() != 2)
            fail(QStringLiteral("--gps-talker needs two letters"));
        g.allowRemote = p.isSet(allowRemote);
        g.noiseMetres = p.value(noise).toDouble(&ok);
        if (!ok || g.noiseMetres < 0 || g.noiseMetres > 1000)
            fail(QStringLiteral("--gps-noise needs metres from 0 to 1000"));
        g.bundle = p.isSet(bundle);
        if (p.isSet(gpsUdp)) {
            const QString v = p.value(gpsUdp);
            const int colon = v.lastIndexOf(QLatin1Char(':'));
            const QString host = colon > 0 ? v.left(colon) : QStringLiteral("127.0.0.1");
            const uint port = (colon >= 0 ? v.mid(colon + 1) : v).toUInt(&ok);
            const auto address = net::SocketAddress::parse(host.toStdString(), quint16(port));
            // The range test uses the full-width port, not the narrowed one passed to parse():
            // 70000 would wrap to 4464 and look valid.
            if (!ok || port == 0 || port > 65535 || !address)
                fail(QStringLiteral("--gps-udp needs ADDR:PORT with a dotted IPv4 address, got \"%1\"").arg(v));
            g.udpTarget = address;
        }
        g.ptyPath = p.value(gpsPty).toStdString();
        o.gps = g;
    }
    QString sonarError;
    // An empty result is not an error by itself, since the sonar can be switched off; only the
    // error text tells a bad option apart.
    o.sonar = sonarCli.options(p, &sonarError);
    if (!sonarError.isEmpty())
        fail(sonarError);
    if (o.sonar) {
        // The sonar gets the same track and epoch as the GPS feed, so both place the vessel at the
        // same point at the same time. Changing one without the other would pull them apart.
        o.sonar->frames.track = g.track;
        o.sonar->frames.epoch = g.epoch;
        if (!worldCli.seabed(p, &o.sonar->frames.seabed, &o.sonar->frames.objectsTruthFile, &worldError))
            fail(worldError);
    }
    if (!o.gps && !o.sonar)
        fail(QStringLiteral("nothing to simulate: drop --no-sonar or give --gps-udp or --gps-pty (see --help)"));
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the parser processes arguments and before timers or the event loop are
    // used.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonar-sim"));
    const SimOptions options = parseOptions(app);

    sim::SimGpsFeed gpsFeed;
    if (options.gps) {
        if (!gpsFeed.start(*options.gps))
            fail(QString::fromStdString(gpsFeed.error()));
        // Asked of the feed after start(), because with "auto" the path isn't known until the pair
        // has been opened.
        if (!gpsFeed.ptySlavePath().empty())
            std::printf("gps pty: %s\n", gpsFeed.ptySlavePath().c_str());
        if (options.gps->udpTarget)
            std::printf("gps udp: %s\n", options.gps->udpTarget->toString().c_str());
        // Stdout is usually block-buffered when it goes to a pipe or file, so without the flush a
        // script waiting for these lines might not see them until exit.
        std::fflush(stdout);
    }

    std::unique_ptr<sim::SonarSimulator> sonar;
    if (options.sonar) {
        sonar = std::make_unique<sim::SonarSimulator>(*options.sonar);
        std::string error;
        if (!sonar->start(&error))
            fail(QString::fromStdString(error));
        // The ports are taken from the started simulator, not from the options.
        std::printf("sonar %s: discovery udp %s:%u, commands tcp %s:%u\n", options.sonar->discovery.deviceName.c_str(),
                    options.sonar->address.c_str(), sonar->discoveryPort(), options.sonar->address.c_str(),
                    sonar->commandPort());
        std::fflush(stdout);
    }

    // The order of the tests matters: each one guards the dereference in the next. A track with
    // zero lines prints no survey summary.
    if (options.sonar && options.sonar->frames.track && options.sonar->frames.track->lines > 0) {
        const sim::SimVesselTrack track(*options.sonar->frames.track);
        std::printf("survey: %d lines, %.0f m, %.0f s\n", track.config().lines, track.surveyLength(), track.surveySeconds());
        std::fflush(stdout);
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer poll;
    // The flag is looked at every 100 ms, so an interrupt takes effect within about that time
    // while the loop is responsive. Until the handlers above are installed, a signal has its
    // default effect.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (g_stop)
            app.quit();
    });
    poll.start(100);
    // Counted from here, after start-up, and in milliseconds: 0.5 becomes 500. The test keeps 0
    // meaning "no limit"; a zero timer would quit as soon as the loop ran.
    if (options.durationSeconds > 0)
        QTimer::singleShot(int(options.durationSeconds * 1000), &app, &QCoreApplication::quit);

    const int rc = app.exec();
    // Reached by an interrupt and by an elapsed duration alike, since both just quit the loop. The
    // feed is stopped even if it was never started, whereas the sonar exists only when it was
    // configured.
    gpsFeed.stop();
    if (sonar)
        sonar->stop();
    return rc;
}
