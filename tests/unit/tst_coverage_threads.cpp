// ctest-labels: tsan
// ctest-runs-gdal
// The coverage worker under its threads at once: the frame processor's and the
// playback player's taps handing pings over side by side, the UI thread taking
// batches meanwhile, a save reading the mosaic while it grows, and a clear. Every
// ping handed over is accounted for (merged, dropped or skipped), each batch's
// tiles are whole images, and the pings in the mosaic never go back but for
// the clear.

#include "DbFixture.h"

#include "map/CoverageFeeder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

int64_t wallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// `count` pings of a line north from `lon`, 2 m apart, 40 m a side.
void runLine(CoverageFeeder& feeder, double lon, int count, PingTap::Source source)
{
    DbFixture::Frame f;
    f.channels = 2;
    f.rows = 400;
    f.rowsPerPacket = 400;
    f.distReso = 0.1f;
    const ZkSideScanSDK::packageInfo header = DbFixture::headerOf(f, 0);
    std::vector<uint8_t> samples(800, 90);
    const int64_t t0 = wallUs();
    for (int i = 0; i < count; ++i) {
        ScanRow r;
        r.rowStride = 2;
        r.sampleCount = 400;
        r.rangeResolution = 0.1;
        r.latitude = 45.0 + i * 2.0 / 111132.0;
        r.longitude = lon;
        r.heading = 0.0;
        r.pingPeriod = 1.0 / 15.0;
        r.receptionUs = t0 + i * 66'667;
        feeder.tapPing(r, header, samples.data(), samples.size(), source);
    }
}

} // namespace

class TstCoverageThreads : public QObject
{
    Q_OBJECT

private slots:
    void tapsTakesSaveAndClearAtOnce()
    {
        QTemporaryDir dir;
        CoverageFeeder feeder;
        // The save's end, taken in on this thread.
        QObject receiver;
        int savedCount = 0;
        bool savedOk = false;
        QString savedText;
        QObject::connect(&feeder, &CoverageFeeder::sigSaved, &receiver, [&](bool ok, const QString& text) {
            ++savedCount;
            savedOk = ok;
            savedText = text;
        }, Qt::QueuedConnection);
        constexpr int kPings = 300;
        std::atomic<bool> go{false};
        std::thread live([&] {
            while (!go.load()) {}
            runLine(feeder, 10.0, kPings, PingTap::Source::Live);
        });
        std::thread playback([&] {
            while (!go.load()) {}
            runLine(feeder, 10.002, kPings, PingTap::Source::Playback);
        });
        go = true;
        uint64_t lastPings = 0;
        bool saveAsked = false;
        const auto check = [&](const CoverageBatch& b) {
            for (const CoverageTile& t : b.tiles) {
                QVERIFY(!t.image.isNull());
                QVERIFY(t.image.width() > 0 && t.image.height() > 0);
                QVERIFY(t.unit.width() > 0 && t.unit.height() > 0);
            }
            QVERIFY(b.pings >= lastPings);
            lastPings = b.pings;
        };
        QElapsedTimer t;
        t.start();
        while (feeder.pingsMerged() + feeder.pingsDropped() + feeder.pingsSkipped() < 2 * kPings
               && t.elapsed() < 60000) {
            check(feeder.takeBatch());
            if (!saveAsked && feeder.pingsMerged() > kPings / 2)
                saveAsked = feeder.save(dir.filePath("while.tif"));
            QTest::qWait(5);
        }
        live.join();
        playback.join();
        QVERIFY(feeder.waitIdle(20000));
        check(feeder.takeBatch());
        QCOMPARE(feeder.pingsMerged() + feeder.pingsDropped() + feeder.pingsSkipped(), uint64_t(2 * kPings));
        QVERIFY(feeder.pingsMerged() >= uint64_t(kPings));   // playback loses none
        QVERIFY(saveAsked);
        QTRY_COMPARE_WITH_TIMEOUT(savedCount, 1, 30000);
        QVERIFY2(savedOk, qPrintable(savedText));

        feeder.clear();
        QVERIFY(feeder.waitIdle(20000));
        const CoverageBatch cleared = feeder.takeBatch();
        QVERIFY(cleared.cleared);
        QCOMPARE(cleared.pings, uint64_t(0));
    }
};

QTEST_GUILESS_MAIN(TstCoverageThreads)
#include "tst_coverage_threads.moc"
