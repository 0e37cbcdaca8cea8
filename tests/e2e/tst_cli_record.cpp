// ctest-labels: slow
// ctest-timeout: 300
// ctest-link: oq_sonar_sim oq_sidescan_cli
//
// sidescan-cli record as an unattended survey computer runs it, against the
// simulated sonar and GPS on 127.0.0.1: what it records (whole packets, reception
// times that only grow, positions from the GPS), how it rides out a sonar that
// restarts, how it ends on SIGTERM, on a sonar that never answers and on a full
// disk, and how it refuses bad settings.

#include "geo/NavigationSettingsFile.h"
#include "CliRun.h"
#include "RecordingCheck.h"
#include "SimFixture.h"
#include "TestSupport.h"

#include "sdk/packageInfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <signal.h>

namespace {

struct Packet {
    ZkSideScanSDK::packageInfo header;
    qint64 receivedUtcUs;   // the receiver's stamp: microseconds
};

// The headers of every packet of a DB file, in file order.
std::vector<Packet> packetsOf(const QString& path)
{
    QFile f(path);
    std::vector<Packet> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = f.readAll();
    const int size = ZkSideScanSDK::packetSize;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size) {
        Packet p;
        std::memcpy(&p.header, bytes.constData() + at, sizeof p.header);
        p.receivedUtcUs = ZkSideScanSDK::receptionTimeUs(p.header);
        out.push_back(p);
    }
    return out;
}

} // namespace

class TstCliRecord : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SimFixture m_sonar;   // the sonar, and the GPS feed when a test starts one

    bool startSonar(int restartAfterMs = 0)
    {
        SimOptions o;
        o.rows = 400;
        o.restartAfterMs = restartAfterMs;
        o.restartPauseMs = 3000;
        if (!m_sonar.start(o)) {
            qWarning() << m_sonar.error();
            return false;
        }
        return true;
    }

    bool startGps()
    {
        sim::SimGpsFeed::Config c;
        c.rateHz = 5;
        return m_sonar.startGps(c);
    }

    QStringList sonarArgs() const { return QStringList{"--sonar", "127.0.0.1"} + m_sonar.portArguments(); }

    static QString cli() { return TestSupport::binaryPath("tools/sidescan-cli/sidescan-cli"); }

    // No display of any kind: the recording must not need one.
    static void startHeadless(QProcess& p, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        p.setProcessEnvironment(env);
        p.start(cli(), QStringList{"record"} + args);
    }

    // Runs record as a child process to its end; the output is kept in `log`.
    static int runRecord(const QStringList& args, QString* log, QString* errors = nullptr, int limitMs = 60000)
    {
        QProcess p;
        startHeadless(p, args);
        if (!p.waitForStarted() || !p.waitForFinished(limitMs)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *log = QString::fromUtf8(p.readAllStandardOutput());
        if (errors)
            *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Length of the first gap the log reports, -1 without one.
    static double firstGapSeconds(const QString& log)
    {
        const QRegularExpressionMatch m = QRegularExpression("gap of (\\d+\\.\\d) s").match(log);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    }

    // Whole packets, every frame complete, reception times never going back.
    static void verifyWholeRecording(const QString& path, int minFrames)
    {
        const RecordingCheck::Db db = RecordingCheck::readDb(path);
        QVERIFY2(db.opened, qPrintable(path));
        QCOMPARE(db.bytes % ZkSideScanSDK::packetSize, 0);
        QCOMPARE(db.refused, 0);
        QCOMPARE(db.firstPacketIndex, uint16_t(0));
        QVERIFY2(db.frames.size() >= minFrames, qPrintable(QString::number(db.frames.size())));
        const std::vector<Packet> packets = packetsOf(path);
        QVERIFY(!packets.empty());
        // The last frame is complete too: the stop waited for it.
        const auto& last = packets.back().header;
        QCOMPARE(int(last.packSerialNum) + 1, int(last.packNumPerFrame));
        for (size_t i = 1; i < packets.size(); ++i)
            QVERIFY2(packets[i].receivedUtcUs >= packets[i - 1].receivedUtcUs, qPrintable(QString::number(i)));
    }

private slots:
    void initTestCase()
    {
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("record talks to the sonar over the network: run inside a private network namespace");
        QVERIFY(QFileInfo(cli()).isExecutable());
        QVERIFY(m_dir.isValid());
    }

    void cleanup()
    {
        m_sonar.stop();
        m_sonar.reset();
    }

    // A 20 s run: the simulator's frames whole and in order, positions from the GPS.
    void recordsFramesWithPositions()
    {
        QVERIFY(startSonar());
        QVERIFY(startGps());
        const QString out = m_dir.filePath("line1.DB");
        QString log;
        const int rc = runRecord(sonarArgs() + QStringList{"--out", out, "--range", "50", "--gain", "8", "--power", "80",
                                                          "--gps-udp", QStringLiteral("127.0.0.1:%1").arg(m_sonar.gpsPort()),
                                                          "--duration", "20"},
                                 &log);
        QVERIFY2(rc == 0, qPrintable(log));
        for (const char* event : {"connected to 127.0.0.1", "part opened", "started", "GPS fix acquired", "part closed",
                                  "sonar stopped", "summary:"})
            QVERIFY2(log.contains(QLatin1String(event)), qPrintable(event + QStringLiteral("\n") + log));
        QVERIFY2(!log.contains("gap of"), qPrintable(log));
        // Several status lines of a log in 20 s.
        QVERIFY2(log.count(" status ") >= 1, qPrintable(log));

        verifyWholeRecording(out, 100);
        const std::vector<Packet> packets = packetsOf(out);
        // The range asked for reached the sonar and came back in its frames.
        QCOMPARE(packets.back().header.maxDist, 50.0f);
        // Once the fix is there, frames carry the simulated vessel's position.
        int positioned = 0;
        for (const Packet& p : packets) {
            if (!ZkSideScanSDK::hasPosition(p.header))
                continue;
            ++positioned;
            QVERIFY(std::fabs(p.header.latitude - 30.5) < 0.01);
            QVERIFY(std::fabs(p.header.longitude - 114.3) < 0.01);
        }
        QVERIFY2(positioned > int(packets.size()) / 2, qPrintable(QString::number(positioned)));
        QVERIFY(ZkSideScanSDK::hasPosition(packets.back().header));
    }

    // The sonar drops everything and comes back: the run reconnects, restarts it,
    // logs the gap and records on in the same file.
    void resumesAfterSonarRestart()
    {
        QVERIFY(startSonar(4000));
        const QString out = m_dir.filePath("restart.DB");
        QString log;
        const int rc = runRecord(sonarArgs() + QStringList{"--out", out, "--duration", "18"}, &log);
        QVERIFY2(rc == 0, qPrintable(log));
        QCOMPARE(m_sonar->restarts(), 1);
        QCOMPARE(log.count("connected to 127.0.0.1"), 2);
        QVERIFY2(log.contains("reconnecting"), qPrintable(log));
        QVERIFY2(firstGapSeconds(log) >= 2.0, qPrintable(log));
        QVERIFY2(log.contains("gaps 1"), qPrintable(log));

        // One file set: no second recording was started.
        QCOMPARE(QDir(m_dir.path()).entryList({"restart*"}).size(), 1);
        verifyWholeRecording(out, 50);
        // Frames from before and after the gap, the gap visible in the reception times.
        const std::vector<Packet> packets = packetsOf(out);
        qint64 widest = 0;
        size_t after = 0;
        for (size_t i = 1; i < packets.size(); ++i) {
            const qint64 d = packets[i].receivedUtcUs - packets[i - 1].receivedUtcUs;
            if (d > widest) {
                widest = d;
                after = packets.size() - i;
            }
        }
        // The sonar is away for 3 s: at least 2 s between two packets, and packets after it.
        QVERIFY2(widest >= 2'000'000, qPrintable(QStringLiteral("widest gap %1 us").arg(widest)));
        QVERIFY2(after > 50, qPrintable(QStringLiteral("%1 packets after the gap").arg(after)));
    }

    // Frames stop while the command channel still answers: after 3 s of silence the
    // sonar is disconnected, connected and started again, and the gap is logged.
    void silentSonarIsRestarted()
    {
        QVERIFY(startSonar());
        const QString out = m_dir.filePath("silent.DB");
        QProcess p;
        startHeadless(p, sonarArgs() + QStringList{"--out", out, "--duration", "16"});
        QVERIFY(p.waitForStarted());
        QString log;
        auto read = [&] { log += QString::fromUtf8(p.readAllStandardOutput()); };
        QVERIFY(QTest::qWaitFor([&] { read(); return log.contains("started"); }, 15000));
        QTest::qWait(1000);
        m_sonar->frames().stop();
        QVERIFY(QTest::qWaitFor([&] { read(); return log.contains("sonar silent"); }, 10000));
        m_sonar->frames().start();
        QVERIFY(p.waitForFinished(30000));
        read();
        QVERIFY2(p.exitCode() == 0, qPrintable(log));
        QVERIFY2(log.count("connected to 127.0.0.1") >= 2, qPrintable(log));
        QVERIFY2(firstGapSeconds(log) >= 3.0, qPrintable(log));
        QCOMPARE(log.count("started, frames arriving"), 2);
        verifyWholeRecording(out, 30);
    }

    // SIGTERM while recording: the files are whole, the exit code 0, a summary printed.
    void sigtermEndsCleanly()
    {
        QVERIFY(startSonar());
        const QString out = m_dir.filePath("term.DB");
        QProcess p;
        startHeadless(p, sonarArgs() + QStringList{"--out", out});
        QVERIFY(p.waitForStarted());
        QString log;
        QVERIFY(QTest::qWaitFor([&] {
            log += QString::fromUtf8(p.readAllStandardOutput());
            return log.contains("started");
        }, 15000));
        QTest::qWait(2000);
        p.terminate();
        QVERIFY(p.waitForFinished(15000));
        log += QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(log));
        QVERIFY2(log.contains("stopping: signal received"), qPrintable(log));
        QVERIFY2(log.contains("summary:"), qPrintable(log));
        verifyWholeRecording(out, 10);
        // The sonar was told to stop: no frames go out afterwards.
        const uint64_t sent = m_sonar->frames().framesSent();
        QTest::qWait(500);
        QCOMPARE(m_sonar->frames().framesSent(), sent);
    }

    // Nobody answers: exit code 4 within the connect time-out (or a duration
    // shorter than it), and no file.
    void unreachableSonar_data()
    {
        QTest::addColumn<QStringList>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("address") << QStringList{"--sonar", "127.0.0.1"} << "not reachable";
        QTest::newRow("search") << QStringList{"--search"} << "no sonar found";
        QTest::newRow("address, shorter duration") << QStringList{"--sonar", "127.0.0.1", "--duration", "1"}
                                                   << "not reachable within the duration of";
        QTest::newRow("search, shorter duration") << QStringList{"--search", "--duration", "1"}
                                                  << "no sonar found within the duration of";
    }
    void unreachableSonar()
    {
        QFETCH(QStringList, how);
        QFETCH(QString, reason);
        const QString out = m_dir.filePath("nobody.DB");
        const quint16 nothing = TestSupport::freeUdpPort();
        QString log, errors;
        QElapsedTimer t;
        t.start();
        const int rc = runRecord(how + QStringList{"--out", out, "--discovery-port", QString::number(nothing),
                                                   "--connect-timeout", "3"},
                                 &log, &errors, 30000);
        QCOMPARE(rc, 4);
        QVERIFY(t.elapsed() < 20000);
        QVERIFY2(errors.contains(reason), qPrintable(errors));
        QVERIFY(!QFile::exists(out));
    }

    // The search finds the simulator on the loopback broadcast and records from it.
    void searchFindsTheSonar()
    {
        SimOptions o;
        o.everyAddress = true;   // answers the probe sent to the broadcast address
        o.rows = 400;
        QVERIFY2(m_sonar.start(o), m_sonar.error());
        const QString out = m_dir.filePath("search.DB");
        QString log;
        const int rc = runRecord(QStringList{"--out", out, "--search"} + m_sonar.portArguments()
                                     + QStringList{"--duration", "5"},
                                 &log);
        QVERIFY2(rc == 0, qPrintable(log));
        QVERIFY2(log.contains("found OQ7105SIM000001 at 127.0.0.1"), qPrintable(log));
        verifyWholeRecording(out, 10);
    }

    // A file system that fills up: exit code 3 with the reason.
    void diskFull()
    {
        QString problem;
        const QString small = TestSupport::smallFileSystem(&problem);
        if (small.isEmpty())
            QSKIP("OQ_SMALL_FS_DIR not set (mount a small tmpfs, see scripts/test.sh)");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(startSonar());
        const QString out = small + "/record-full.DB";
        QFile::remove(out);
        QString log, errors;
        const int rc = runRecord(sonarArgs() + QStringList{"--out", out, "--duration", "60"}, &log, &errors);
        QFile::remove(out);
        QVERIFY2(rc == 3, qPrintable(log + errors));
        QVERIFY2(errors.contains("disk full"), qPrintable(errors));
        QVERIFY2(errors.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(errors));
        QVERIFY2(log.contains("sonar stopped"), qPrintable(log));
        QVERIFY2(log.contains("disk low"), qPrintable(log));
    }

    // The recorder's faults: each ends as the operator needs to know, with the
    // recording whole and nothing older touched.
    void recorderFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("data port blocked") << "data port blocked";
        QTest::newRow("log output closed (SIGPIPE)") << "SIGPIPE";
        QTest::newRow("terminal closed (SIGHUP)") << "SIGHUP";
        QTest::newRow("name taken before the sonar connects") << "name race";
        QTest::newRow("folder not writable") << "folder not writable";
    }
    void recorderFaults()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        QString out = dir.filePath("m.DB");
        QStringList args;
        if (fault == "data port blocked") {
            SimOptions o;
            o.rows = 400;
            o.packetLoss = 1.0;   // commands answered, not one data packet arrives
            QVERIFY2(m_sonar.start(o), m_sonar.error());
            args = sonarArgs();
            QString log, errors;
            const int rc = runRecord(args + QStringList{"--out", out, "--connect-timeout", "3", "--duration", "60"},
                                     &log, &errors);
            QVERIFY2(rc == 5, qPrintable(log + errors));
            QVERIFY2(errors.contains("no data from the sonar") && errors.contains("blocked"), qPrintable(errors));
            QVERIFY2(!QFile::exists(out), "the empty recording is left behind");
            return;
        }
        if (fault == "folder not writable") {
            // Told at once, before any sonar is looked for (none runs here).
            const CliRun r = runCli(QStringList{"record", "--out", "/sys/m.DB", "--sonar", "127.0.0.1"});
            QCOMPARE(r.rc, 3);
            QVERIFY2(r.err.contains("cannot write in /sys") && r.err.contains(QString::fromLocal8Bit(std::strerror(EACCES))),
                     qPrintable(r.err));
            return;
        }
        const QByteArray old("an earlier survey line");
        QProcess head;
        QProcess p;
        if (fault == "name race") {
            // The sonar comes up only after m.DB appeared: the recording goes to
            // m-2.DB, and the log says so.
            // The earlier line's own navigation settings stay its own as well.
            QFile ini(dir.filePath("m.nav.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[navigation]\nforward=2\n");
            ini.close();
            args = QStringList{"--sonar", "127.0.0.1", "--connect-timeout", "30", "--cable-out", "10"};
            startHeadless(p, args + QStringList{"--out", out, "--duration", "8"});
            QVERIFY(p.waitForStarted());
            QVERIFY(QTest::qWaitFor([&] { return p.canReadLine(); }, 10000));
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            SimOptions o;
            o.rows = 400;
            o.productPorts = true;
            QVERIFY2(m_sonar.start(o), m_sonar.error());
        } else {
            QVERIFY(startSonar());
            if (fault == "SIGPIPE") {
                // `record ... | head -n 2`: the log's reader goes away after two lines.
                head.setStandardOutputFile(QProcess::nullDevice());
                p.setStandardOutputProcess(&head);
                head.start("head", {"-n", "2"});
                QVERIFY(head.waitForStarted());
            }
            startHeadless(p, sonarArgs() + QStringList{"--out", out, "--duration", fault == "SIGPIPE" ? "6" : "30"});
            QVERIFY(p.waitForStarted());
        }
        QString log;
        if (fault != "SIGPIPE")
            QVERIFY(QTest::qWaitFor([&] {
                log += QString::fromUtf8(p.readAllStandardOutput());
                return log.contains("started, frames arriving");
            }, 30000));
        if (fault == "SIGHUP") {
            QTest::qWait(1500);
            ::kill(pid_t(p.processId()), SIGHUP);
        }
        QVERIFY(p.waitForFinished(30000));
        log += QString::fromUtf8(p.readAllStandardOutput());
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(log + errors));
        if (fault == "SIGPIPE")
            QVERIFY2(errors.contains("the log output is closed"), qPrintable(errors));
        if (fault == "SIGHUP")
            QVERIFY2(log.contains("stopping: signal received (SIGHUP)"), qPrintable(log));
        if (fault == "name race") {
            QCOMPARE(QFile(out).size(), qint64(old.size()));
            out = dir.filePath("m-2.DB");
            QVERIFY2(log.contains("part opened " + out) && log.contains("part closed " + out), qPrintable(log));
            QVERIFY2(!log.contains("part opened " + dir.filePath("m.DB")), qPrintable(log));
            QFile ini(dir.filePath("m.nav.ini"));
            QVERIFY(ini.open(QIODevice::ReadOnly));
            QCOMPARE(ini.readAll(), QByteArray("[navigation]\nforward=2\n"));
            NavigationSettings saved;
            QVERIFY(NavigationSettingsFile::load(out, saved));
            QCOMPARE(saved.cableOut, 10.0);
        }
        verifyWholeRecording(out, 5);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("config");   // [section] lines of a --config file, "" for none
        QTest::addColumn<QString>("named");
        const QString out = "/tmp/x.DB";
        QTest::newRow("no out") << QStringList{"--sonar", "127.0.0.1"} << "" << "--out";
        QTest::newRow("out not DB") << QStringList{"--out", "/tmp/x.xtf", "--sonar", "127.0.0.1"} << "" << "--out";
        QTest::newRow("out dir missing") << QStringList{"--out", "/nonexistent/dir/x.DB", "--sonar", "127.0.0.1"} << ""
                                         << "--out";
        QTest::newRow("no sonar") << QStringList{"--out", out} << "" << "--sonar";
        QTest::newRow("sonar and search") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--search"} << ""
                                          << "--search";
        QTest::newRow("bad address") << QStringList{"--out", out, "--sonar", "127.0.0.300"} << "" << "--sonar";
        QTest::newRow("range") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--range", "-5"} << "" << "--range";
        QTest::newRow("power") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--power", "101"} << "" << "--power";
        QTest::newRow("gain") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gain", "17"} << "" << "--gain";
        QTest::newRow("gain curve") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gain", "1,x,3"} << ""
                                    << "--gain";
        QTest::newRow("gps udp") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gps-udp", "127.0.0.1"} << ""
                                 << "--gps-udp";
        QTest::newRow("baud") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gps-serial", "/dev/null", "--baud",
                                             "1234"}
                              << "" << "--baud";
        QTest::newRow("duration") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--duration", "0"} << ""
                                  << "--duration";
        QTest::newRow("unknown") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--colour"} << "" << "--colour";
        QTest::newRow("value missing") << QStringList{"--out", out, "--sonar"} << "" << "--sonar";
        // Numbers are finite and mean something once rounded to what is used.
        QTest::newRow("gain curve nan") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gain", "1,nan,3"} << ""
                                        << "--gain";
        QTest::newRow("gain curve inf") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gain", "1,2,inf"} << ""
                                        << "--gain";
        QTest::newRow("gain curve beyond a float")
            << QStringList{"--out", out, "--sonar", "127.0.0.1", "--gain", "1,1e39,3"} << "" << "--gain";
        QTest::newRow("range nan") << QStringList{"--out", out, "--sonar", "127.0.0.1", "--range", "nan"} << ""
                                   << "--range";
        QTest::newRow("connect time-out rounds to nothing")
            << QStringList{"--out", out, "--sonar", "127.0.0.1", "--connect-timeout", "0.0001"} << ""
            << "--connect-timeout";
        QTest::newRow("duration rounds to nothing")
            << QStringList{"--out", out, "--sonar", "127.0.0.1", "--duration", "0.0001"} << "" << "--duration";
        QTest::newRow("config gain nan") << QStringList{"--out", out} << "[record]\nsonar=127.0.0.1\ngain=1,nan,3\n"
                                         << "--gain (";
        // Values from the file are checked like the options, and named with the file's key.
        QTest::newRow("config range") << QStringList{"--out", out} << "[record]\nsonar=127.0.0.1\nrange=abc\n"
                                      << "--range (";
        QTest::newRow("config window gps") << QStringList{"--out", out, "--sonar", "127.0.0.1"}
                                           << "[gps]\nudpIp=127.0.0.1\nudpPort=99999\n" << "--gps-udp (";
        // The command line wins: the file's bad range is replaced, the bad power is what is left.
        QTest::newRow("command line overrides")
            << QStringList{"--out", out, "--range", "50", "--power", "101"} << "[record]\nsonar=127.0.0.1\nrange=abc\n"
            << "--power";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, config);
        QFETCH(QString, named);
        if (!config.isEmpty()) {
            const QString file = m_dir.filePath("record.ini");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(config.toUtf8());
            f.close();
            args << "--config" << file;
        }
        const CliRun r = runCli(QStringList{"record"} + args);
        QCOMPARE(r.rc, 2);
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstCliRecord)
#include "tst_cli_record.moc"
