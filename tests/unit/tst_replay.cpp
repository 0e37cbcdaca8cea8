// Timed replay of recordings: a seek shows the ping of the time sought (the same
// ping, pixels and place as a straight load of the file), paced play advances by
// the pings' own times against the clock it is given, pause holds, a step moves
// exactly one ping, and damaged files replay what is good.
// ctest-labels: tsan
#include "DbFixture.h"
#include "TestSupport.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/PingTap.h"
#include "processClass/ReplayIndex.h"
#include "processClass/XtfEncoder.h"
#include "showClass/ReplayControl.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

using ZkSideScanSDK::packageInfo;

namespace {

constexpr size_t kStore = 128u << 20;
constexpr qint64 kT0 = 1'700'000'000'000'000;   // first ping, µs since 1970
constexpr qint64 kPeriodUs = 100'000;

// `frames` 3-channel frames numbered from 1, one every 100 ms from kT0, with a
// gap of `gapUs` before frame number gapBefore.
QByteArray dbPings(int frames, int gapBefore = -1, int64_t gapUs = 0)
{
    QByteArray bytes;
    for (int i = 0; i < frames; ++i) {
        DbFixture::Frame f;
        f.number = uint32_t(i + 1);
        f.receptionUs = kT0 + i * kPeriodUs + (gapBefore >= 0 && int(f.number) >= gapBefore ? gapUs : 0);
        bytes += DbFixture::frame(f);
    }
    return bytes;
}

QByteArray xtfPings(int frames)
{
    XtfEncoder enc;
    enc.open(XtfConfig());
    const auto& head = enc.fileHeader().data;
    QByteArray bytes(reinterpret_cast<const char*>(head.data()), int(head.size()));
    for (int i = 0; i < frames; ++i) {
        DbFixture::Frame f;
        f.number = uint32_t(i + 1);
        f.channels = 2;
        f.rows = 400;
        f.receptionUs = kT0 + i * kPeriodUs;
        const packageInfo h = DbFixture::headerOf(f, 0);
        std::vector<uint8_t> d(size_t(f.rows) * 2);
        for (int r = 0; r < f.rows; ++r)
            for (int c = 0; c < 2; ++c)
                d[size_t(r) * 2 + c] = DbFixture::sampleOf(f.number, r, c);
        const auto rec = enc.encodeFrame({reinterpret_cast<const uint8_t*>(&h), d.data(), int(d.size())}).data;
        bytes += QByteArray(reinterpret_cast<const char*>(rec.data()), int(rec.size()));
    }
    return bytes;
}

struct FakeClock {
    std::atomic<int64_t> us{5'000'000};
    FileLoader::Clock clock()
    {
        return [this] { return us.load(); };
    }
};

// A row as the engine keeps it, with its bytes.
struct Row {
    ScanRow row;
    QByteArray samples;
};

Row rowOf(const DrawingEngine& engine, int i)
{
    Row r;
    engine.rowAt(i, r.row);
    r.samples.resize(size_t(r.row.sampleCount) * r.row.rowStride);
    engine.rowSamples(i, reinterpret_cast<uint8_t*>(r.samples.data()), size_t(r.samples.size()));
    return r;
}

// What a straight load of the file puts into the waterfall, ping by ping, and
// the header times: the reference a seek is compared with.
struct Straight {
    std::vector<Row> rows;
    std::vector<int64_t> timesUs;
    explicit Straight(const QString& path)
    {
        DrawingEngine engine(kStore);
        FileLoader loader(&engine);
        loader.setChunkPauseMs(0);
        QObject::connect(&loader, &FileLoader::sigpackageInfo, &loader,
                         [this](packageInfo h) { timesUs.push_back(ZkSideScanSDK::receptionTimeUs(h)); },
                         Qt::DirectConnection);
        loader.startLoad(path);
        loader.waitForFinished();
        for (int i = 0; i < engine.rowCount(); ++i)
            rows.push_back(rowOf(engine, i));
    }
    // The last ping received at or before `t` (0 before the first).
    int64_t pingAt(int64_t t) const
    {
        int64_t k = 0;
        for (size_t i = 0; i < timesUs.size(); ++i)
            if (timesUs[i] <= t)
                k = int64_t(i);
        return k;
    }
};

// The loader with what it reports, received on this thread (queued, as the
// window receives it).
struct Replay {
    DrawingEngine engine{kStore};
    FileLoader loader{&engine};
    QObject receiver;
    int headers = 0;
    std::vector<std::pair<qint64, packageInfo>> sought;
    QStringList problems;

    Replay()
    {
        loader.setChunkPauseMs(0);
        QObject::connect(&loader, &FileLoader::sigpackageInfo, &receiver, [this] { ++headers; });
        QObject::connect(&loader, &FileLoader::sigreplaySought, &receiver,
                         [this](qint64 ping, packageInfo h) { sought.emplace_back(ping, h); });
        QObject::connect(&loader, &FileLoader::sigloadProblem, &receiver,
                         [this](const QString& text) { problems << text; });
    }
    // Until the loader rests, and what it reported so far has arrived.
    void settle()
    {
        loader.waitForFinished();
        QCoreApplication::sendPostedEvents(&receiver);
    }
    bool load(const QString& path)
    {
        const bool ok = loader.startLoad(path);
        settle();
        return ok;
    }
    // The ping a seek ended at.
    qint64 seek(const std::function<void()>& command)
    {
        const size_t before = sought.size();
        command();
        if (!QTest::qWaitFor([&] { return sought.size() > before; }, 10000))
            return -2;
        settle();
        return sought.back().first;
    }
    QString problemText() const { return problems.join('|'); }
};

} // namespace

class TestReplay : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        DbFixture::writeFile(path, bytes);
        return path;
    }

    // The shared real XTF file, or a cut copy of it in the test's folder.
    QString scotsman(qint64 keep = -1)
    {
        const QString real = TestSupport::sharedDataDir() + "/xtf/scotsman-iver2.xtf";
        if (keep < 0 || !QFile::exists(real))
            return real;
        QFile f(real);
        f.open(QIODevice::ReadOnly);
        return write("cut.xtf", f.read(keep));
    }

private slots:
    void initTestCase()
    {
        ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize;
        ZkSideScanSDK::registerPackageInfoMetaType();
        QVERIFY(m_dir.isValid());
    }

    // Replay times: the recorded ones, one period on for pings without one, and
    // never backwards.
    void pingTimes_data()
    {
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<qint64>("own");
        QTest::addColumn<float>("period");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("first, recorded") << qint64(-1) << kT0 << 0.1f << kT0;
        QTest::newRow("first, none recorded") << qint64(-1) << qint64(0) << 0.1f << qint64(0);
        QTest::newRow("recorded") << kT0 << kT0 + 70'000 << 0.1f << kT0 + 70'000;
        QTest::newRow("none recorded: one period on") << kT0 << qint64(0) << 0.25f << kT0 + 250'000;
        QTest::newRow("none, no period: 0.1 s on") << kT0 << qint64(0) << 0.0f << kT0 + 100'000;
        QTest::newRow("clock stepped back") << kT0 << kT0 - 3'000'000 << 0.1f << kT0;
    }
    void pingTimes()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, own);
        QFETCH(float, period);
        QFETCH(qint64, expected);
        packageInfo h{};
        h.workCycle = period;
        ZkSideScanSDK::setReceptionTimeUs(h, own);
        QCOMPARE(qint64(ReplayIndex::pingTimeUs(h, previous)), expected);
    }

    // The bar's labels: UTC for recordings with times, time since the first
    // ping for older ones.
    void timeLabels_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << 1704067200000.0 + 3723456.0 << false << "01:02:03";
        QTest::newRow("UTC with date") << 1704067200000.0 + 3723456.0 << true << "2024-01-01 01:02:03.4";
        QTest::newRow("no times: first ping") << 0.0 << false << "+00:00:00";
        QTest::newRow("no times: later") << 61250.0 << true << "+00:01:01.2";
        QTest::newRow("no time at all") << -1.0 << false << "--:--:--";
    }
    void timeLabels()
    {
        QFETCH(double, ms);
        QFETCH(bool, withDate);
        QFETCH(QString, text);
        QCOMPARE(ReplayControl::fUtcText(ms, withDate), text);
    }

    // A seek shows the ping of the time sought: its number, its pixels and its
    // place along the track are those a straight load gives that ping, and the
    // waterfall holds the pings up to it (at most kSeekRows).
    void seekShowsThePingOfThatTime_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pings");
        QTest::addColumn<qint64>("at");           // µs after the first ping (the real file: its ping 300)
        QTest::addColumn<bool>("fromStart");      // seek to the first ping before (a seek forward)
        QTest::addColumn<qint64>("expected");     // ping shown (-1: by the straight load's times)
        QTest::newRow("DB, on a ping, back") << "db" << 60 << 3 * kPeriodUs << false << qint64(3);
        QTest::newRow("DB, between pings") << "db" << 60 << 2 * kPeriodUs + 50'000 << false << qint64(2);
        QTest::newRow("DB, forward") << "db" << 60 << 40 * kPeriodUs << true << qint64(40);
        QTest::newRow("DB, before the first") << "db" << 60 << qint64(-9'000'000) << false << qint64(0);
        QTest::newRow("DB, after the last") << "db" << 60 << qint64(3'600'000'000) << true << qint64(59);
        QTest::newRow("DB, deeper than a screen") << "db" << 2600 << 2500 * kPeriodUs << false << qint64(2500);
        QTest::newRow("XTF, ours") << "xtf" << 40 << 10 * kPeriodUs + 5'000 << false << qint64(10);
        QTest::newRow("XTF, real file") << "real" << 0 << qint64(0) << true << qint64(-1);
    }
    void seekShowsThePingOfThatTime()
    {
        QFETCH(QString, kind);
        QFETCH(int, pings);
        QFETCH(qint64, at);
        QFETCH(bool, fromStart);
        QFETCH(qint64, expected);
        QString path;
        if (kind == "db")
            path = write("seek.DB", dbPings(pings));
        else if (kind == "xtf")
            path = write("seek.xtf", xtfPings(pings));
        else
            path = scotsman();
        if (!QFile::exists(path))
            QSKIP("shared XTF data not available");

        const Straight straight(path);
        QVERIFY(straight.rows.size() > 10);
        const int64_t t = kind == "real" ? straight.timesUs[300] : straight.timesUs.front() + at;
        if (expected < 0) {
            QVERIFY(std::is_sorted(straight.timesUs.begin(), straight.timesUs.end()));
            expected = straight.pingAt(t);
        }

        Replay r;
        QVERIFY(r.load(path));
        QCOMPARE(r.loader.index().size(), int64_t(straight.rows.size()));
        if (fromStart)
            QCOMPARE(r.seek([&] { r.loader.seekPing(0); }), qint64(0));
        QCOMPARE(r.seek([&] { r.loader.seekTime(t); }), expected);
        QCOMPARE(r.sought.back().second.frameSerialNum,
                 straight.rows[size_t(expected)].row.frameNumber);

        const int kept = int(std::min<qint64>(expected + 1, FileLoader::kSeekRows));
        QCOMPARE(r.engine.rowCount(), kept);
        for (int i : {0, kept - 1}) {
            const Row got = rowOf(r.engine, i);
            const Row& want = straight.rows[size_t(expected - (kept - 1) + i)];
            QCOMPARE(got.row.frameNumber, want.row.frameNumber);
            QCOMPARE(got.row.pathOffset, want.row.pathOffset);
            QCOMPARE(got.row.timeOffset, want.row.timeOffset);
            // Placed where the straight load placed it (both without a position alike).
            QCOMPARE(std::isnan(got.row.longitude), std::isnan(want.row.longitude));
            if (!std::isnan(want.row.longitude)) {
                QCOMPARE(got.row.longitude, want.row.longitude);
                QCOMPARE(got.row.latitude, want.row.latitude);
                QCOMPARE(got.row.heading, want.row.heading);
            }
            QVERIFY(got.samples == want.samples);
        }
        QCOMPARE(r.engine.pathOffLimits().second, straight.rows[size_t(expected)].row.pathOffset);
    }

    // Paced play follows the clock: at speed N one second of the clock shows the
    // pings of N seconds of the recording; paused, the clock moves on and nothing
    // else is shown; play goes on from the ping shown.
    void pacedPlayCountsPingsPerClockStep_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("5x") << 5.0;
        QTest::newRow("20x") << 20.0;
    }
    void pacedPlayCountsPingsPerClockStep()
    {
        QFETCH(double, speed);
        const int perSecond = int(speed * 1e6 / kPeriodUs);
        const QString path = write("paced.DB", dbPings(1000));
        FakeClock clock;
        Replay r;
        r.loader.setClock(clock.clock());
        r.loader.setSpeed(speed);
        QVERIFY(r.loader.startLoad(path));
        auto holdsAt = [&](int64_t ping) {
            r.loader.wake();
            if (!QTest::qWaitFor([&] { return r.loader.currentPing() == ping; }, 5000))
                return false;
            QTest::qWait(60);   // and goes no further while the clock stands
            return r.loader.currentPing() == ping;
        };
        QVERIFY(holdsAt(0));   // the first ping at once
        for (int s = 1; s <= 3; ++s) {
            clock.us += 1'000'000;
            QVERIFY2(holdsAt(int64_t(s) * perSecond), qPrintable(QString::number(r.loader.currentPing())));
        }
        QCoreApplication::sendPostedEvents(&r.receiver);
        QCOMPARE(r.headers, 3 * perSecond + 1);   // each ping announced once

        r.loader.pause();
        QTRY_VERIFY(!r.loader.playing());
        clock.us += 1'000'000;
        QVERIFY(holdsAt(3 * perSecond));

        r.loader.play();
        QTRY_VERIFY(r.loader.playing());
        clock.us += 500'000;
        QVERIFY(holdsAt(3 * perSecond + perSecond / 2));
    }

    // A gap in the recording (the sonar paused for a minute) is passed in a
    // second of replay, not waited through.
    void gapIsPassedQuickly()
    {
        const QString path = write("gap.DB", dbPings(100, 11, 60'000'000));
        FakeClock clock;
        Replay r;
        r.loader.setClock(clock.clock());
        r.loader.setSpeed(1.0);
        QVERIFY(r.loader.startLoad(path));
        QTRY_COMPARE(r.loader.currentPing(), int64_t(0));
        clock.us += 1'000'000;
        r.loader.wake();
        QTRY_COMPARE(r.loader.currentPing(), int64_t(9));   // frame number 10, the last before the gap
        clock.us += 3'000'000;
        r.loader.wake();
        QTRY_VERIFY(r.loader.currentPing() >= 10);
        QVERIFY(r.loader.currentPing() < 40);
    }

    // A step moves exactly one ping, back or forward, and pauses.
    void stepMovesOnePing()
    {
        const QString path = write("step.DB", dbPings(50));
        Replay r;
        QVERIFY(r.load(path));
        QCOMPARE(r.loader.currentPing(), int64_t(49));
        QCOMPARE(r.seek([&] { r.loader.step(-1); }), qint64(48));
        QCOMPARE(r.engine.rowCount(), 49);
        QCOMPARE(rowOf(r.engine, 48).row.frameNumber, 49u);

        const int announced = r.headers;
        r.loader.step(1);
        QTRY_COMPARE(r.loader.currentPing(), int64_t(49));
        r.settle();
        QCOMPARE(r.headers, announced + 1);
        QCOMPARE(r.engine.rowCount(), 50);
        QCOMPARE(rowOf(r.engine, 49).row.frameNumber, 50u);
        QVERIFY(!r.loader.playing());

        QCOMPARE(r.seek([&] { r.loader.seekPing(0); }), qint64(0));
        QCOMPARE(r.seek([&] { r.loader.step(-1); }), qint64(0));   // nothing before the first
        QCOMPARE(r.engine.rowCount(), 1);
    }

    // Whatever the replay does (seeks back and forth refill the waterfall, play
    // starts the file again), a listener of the pings gets each one once, with
    // its own samples: the coverage mosaic counts no ping twice.
    void tapGetsEachPingOnce()
    {
        struct Tap : PingTap {
            std::mutex lock;
            std::map<uint32_t, int> seen;
            bool samplesRight = true;
            void tapPing(const ScanRow& row, const packageInfo& header, const uint8_t* samples, size_t bytes,
                         Source source) override
            {
                std::lock_guard<std::mutex> guard(lock);
                ++seen[row.frameNumber];
                samplesRight = samplesRight && source == Source::Playback && header.frameSerialNum == row.frameNumber
                               && bytes >= size_t(row.sampleCount) * row.rowStride
                               && samples[7] == DbFixture::sampleOf(row.frameNumber, 7 / 3, 7 % 3);
            }
        } tap;
        const QString path = write("tap.DB", dbPings(50));
        Replay r;
        r.loader.setSeekRows(5);
        r.loader.setPingTap(&tap);
        QVERIFY(r.load(path));
        QCOMPARE(r.seek([&] { r.loader.seekPing(20); }), qint64(20));
        QCOMPARE(r.seek([&] { r.loader.step(-1); }), qint64(19));
        QCOMPARE(r.seek([&] { r.loader.seekPing(0); }), qint64(0));
        r.loader.play();
        QTRY_COMPARE(r.loader.currentPing(), int64_t(49));
        r.settle();
        std::lock_guard<std::mutex> guard(tap.lock);
        QCOMPARE(int(tap.seen.size()), 50);
        for (const auto& [frame, times] : tap.seen)
            QVERIFY2(times == 1, qPrintable(QStringLiteral("frame %1 handed %2 times").arg(frame).arg(times)));
        QVERIFY(tap.samplesRight);
    }

    // Damaged files replay what is good: the index ends at the damage or passes
    // over it, a seek to the end shows the last good ping, and the operator is
    // told what is wrong.
    void damagedFilesReplayWhatIsGood_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("DB cut in a packet") << "db-cut" << "不完整";
        QTest::newRow("DB frames without their last packet") << "db-holes" << "";
        QTest::newRow("XTF header damaged") << "xtf-damaged" << "损坏的记录头";
        QTest::newRow("real XTF cut in a record") << "real-cut" << "截断";
    }
    void damagedFilesReplayWhatIsGood()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QString path;
        if (kind == "db-cut") {
            path = write("cut.DB", dbPings(30).chopped(500));
        } else if (kind == "db-holes") {
            // Every third frame ends when the next one begins: it starts a run of
            // packets that ends in the next frame's first packet.
            QByteArray bytes;
            for (int i = 0; i < 30; ++i) {
                DbFixture::Frame f;
                f.number = uint32_t(i + 1);
                f.receptionUs = kT0 + i * kPeriodUs;
                bytes += DbFixture::frame(f, i % 3 == 1);
            }
            path = write("holes.DB", bytes);
        } else if (kind == "xtf-damaged") {
            QByteArray bytes = xtfPings(30);
            const qsizetype tenth = bytes.indexOf(QByteArray("\xce\xfa\x00", 3), 1024 + 9 * (bytes.size() - 1024) / 30);
            QVERIFY(tenth > 0);
            bytes[tenth] = 'x';
            path = write("damaged.xtf", bytes);
        } else {
            if (!QFile::exists(scotsman()))
                QSKIP("shared XTF data not available");
            path = scotsman(QFileInfo(scotsman()).size() / 2);
        }
        const Straight straight(path);
        QVERIFY(straight.rows.size() > 5);

        Replay r;
        r.loader.setSeekRows(5);   // every seek below starts reading in the middle of the file
        QVERIFY(r.load(path));
        QVERIFY2(r.problemText().contains(told), qPrintable(r.problemText()));
        const int64_t last = int64_t(straight.rows.size()) - 1;
        QCOMPARE(r.loader.index().size(), last + 1);
        QCOMPARE(r.seek([&] { r.loader.seekPing(0); }), qint64(0));
        QCOMPARE(r.seek([&] { r.loader.seekTime(straight.timesUs.back() + 60'000'000); }), qint64(last));
        QCOMPARE(rowOf(r.engine, r.engine.rowCount() - 1).row.frameNumber, straight.rows.back().row.frameNumber);
        QVERIFY(rowOf(r.engine, r.engine.rowCount() - 1).samples == straight.rows.back().samples);
        QCOMPARE(r.seek([&] { r.loader.step(-1); }), qint64(last - 1));
        // Each ping is found where the index says it starts (every one of the
        // small files, about forty of the real one).
        for (int64_t k = last; k >= 0; k -= std::max<int64_t>(1, last / 40)) {
            QCOMPARE(r.seek([&] { r.loader.seekPing(k); }), qint64(k));
            QCOMPARE(r.engine.rowCount(), int(std::min<int64_t>(k + 1, 5)));
            const Row got = rowOf(r.engine, r.engine.rowCount() - 1);
            QCOMPARE(got.row.frameNumber, straight.rows[size_t(k)].row.frameNumber);
            QVERIFY(got.samples == straight.rows[size_t(k)].samples);
        }
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_replay.moc"
