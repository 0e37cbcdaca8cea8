// ctest-labels: tsan
//
// What the measuring tool asks of the waterfall's rows: the row nearest to a
// point and the towfish's altitude there (a stray ping does not move it, and the
// slant-corrected view still has it), and the raw rows around a contact for its
// image chip.

#include "processClass/DrawingEngine.h"

#include <QtTest>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr double kResolution = 0.1;   // m per sample
constexpr int kSamples = 400;

// A ping over a flat seabed `altitude` metres down: dark water, then the seabed.
std::vector<uint8_t> ping(double altitude)
{
    std::vector<uint8_t> b(size_t(kSamples) * 3);
    const int bottom = int(std::lround(altitude / kResolution));
    for (int k = 0; k < kSamples; ++k)
        for (int c = 0; c < 3; ++c)
            b[size_t(k) * 3 + size_t(c)] = k < bottom ? 8 : uint8_t(180 + (k * 7 + c) % 40);
    return b;
}

ScanRow row(uint32_t frame)
{
    ScanRow r;
    r.frameNumber = frame;
    r.rowStride = 3;
    r.sampleCount = kSamples;
    r.rangeResolution = kResolution;
    r.range = kSamples * kResolution;
    r.speed = 1.0;
    r.pingPeriod = 0.1;   // 0.1 m of track a ping
    r.latitude = 30.0;
    r.longitude = 121.0;
    r.heading = 90.0;
    return r;
}

// Twenty pings 5 m up, ping 10 a stray 9 m reading.
void fill(DrawingEngine& e)
{
    for (uint32_t f = 0; f < 20; ++f) {
        const std::vector<uint8_t> b = ping(f == 10 ? 9.0 : 5.0);
        e.addRow(row(f), b.data(), b.size());
    }
}

} // namespace

class TstDrawingEngineSeabed : public QObject
{
    Q_OBJECT

private slots:
    void nearestRowAndItsAltitude_data()
    {
        QTest::addColumn<bool>("corrected");
        QTest::newRow("slant range") << false;
        QTest::newRow("ground range") << true;
    }
    void nearestRowAndItsAltitude()
    {
        QFETCH(bool, corrected);
        DrawingEngine e(64 << 20);
        fill(e);
        e.setSlantCorrection(corrected);
        ScanRow r0, r1;
        QVERIFY(e.rowAt(10, r0));
        QVERIFY(e.rowAt(11, r1));
        ScanRow found;
        double altitude = 0;
        bool ground = !corrected;
        // Just past ping 10, nearer to it than to ping 11.
        QVERIFY(e.rowNearPath(r0.pathOffset + 0.3 * (r1.pathOffset - r0.pathOffset), found, altitude, ground));
        QCOMPARE(found.frameNumber, 10u);
        QCOMPARE(ground, corrected);
        // The stray reading of ping 10 is outvoted by its neighbours.
        QVERIFY2(std::abs(altitude - 5.0) <= kResolution, qPrintable(QString::number(altitude)));
        // Nearer to ping 11.
        QVERIFY(e.rowNearPath(r0.pathOffset + 0.7 * (r1.pathOffset - r0.pathOffset), found, altitude, ground));
        QCOMPARE(found.frameNumber, 11u);
        // Beyond either end: the end row.
        QVERIFY(e.rowNearPath(-100.0, found, altitude, ground));
        QCOMPARE(found.frameNumber, 0u);
        QVERIFY(e.rowNearPath(1e6, found, altitude, ground));
        QCOMPARE(found.frameNumber, 19u);
        QVERIFY(!e.rowNearPath(std::nan(""), found, altitude, ground));
    }

    void noRowsNoPoint()
    {
        DrawingEngine e(1 << 20);
        ScanRow found;
        double altitude = 0;
        bool ground = true;
        QVERIFY(!e.rowNearPath(0.0, found, altitude, ground));
        QVERIFY(std::isnan(altitude));
        QVERIFY(e.rawRowsBetween(-1.0, 1.0, 10).empty());
    }

    // The chip is drawn from the rows as received, also while the view is corrected.
    void rawRowsAroundAPoint()
    {
        DrawingEngine e(64 << 20);
        fill(e);
        e.setSlantCorrection(true);
        ScanRow first, last;
        QVERIFY(e.rowAt(5, first));
        QVERIFY(e.rowAt(14, last));
        const std::vector<DrawingEngine::RawRow> rows = e.rawRowsBetween(first.pathOffset, last.pathOffset, 100);
        QCOMPARE(rows.size(), size_t(10));
        QCOMPARE(rows.front().row.frameNumber, 5u);
        QCOMPARE(rows.back().row.frameNumber, 14u);
        for (const DrawingEngine::RawRow& r : rows) {
            QVERIFY(r.samples == ping(r.row.frameNumber == 10 ? 9.0 : 5.0));
            QVERIFY2(std::abs(r.altitude - (r.row.frameNumber == 10 ? 9.0 : 5.0)) <= kResolution,
                     qPrintable(QString::number(r.altitude)));
        }
        // Thinned evenly, both ends kept.
        const std::vector<DrawingEngine::RawRow> few = e.rawRowsBetween(first.pathOffset, last.pathOffset, 4);
        QCOMPARE(few.size(), size_t(4));
        QCOMPARE(few.front().row.frameNumber, 5u);
        QCOMPARE(few.back().row.frameNumber, 14u);
        QVERIFY(e.rawRowsBetween(last.pathOffset, first.pathOffset, 10).empty());   // a reversed interval
    }

    // Asked on the UI thread while the receiving side adds rows and the store
    // wraps: every row handed out holds its own ping's bytes, never a newer one's.
    void rowsReadWhileRowsArrive()
    {
        DrawingEngine e(size_t(kSamples) * 3 * 150);   // about 150 rows before the store wraps
        std::atomic<bool> stop{false};
        std::atomic<uint32_t> added{0};
        std::thread writer([&] {
            for (uint32_t f = 0; !stop.load() && f < 20000; ++f) {
                const std::vector<uint8_t> b = ping(3.0 + (f % 50) * 0.1);
                e.addRow(row(f), b.data(), b.size());
                added.store(f + 1);
            }
        });
        int checked = 0;
        while (added.load() < 2000) {
            const auto [oldest, newest] = e.pathOffLimits();
            for (const DrawingEngine::RawRow& r : e.rawRowsBetween(oldest, newest, 40)) {
                if (r.samples != ping(3.0 + (r.row.frameNumber % 50) * 0.1)) {
                    stop.store(true);
                    writer.join();
                    QFAIL(qPrintable(QStringLiteral("row %1 holds another ping's bytes").arg(r.row.frameNumber)));
                }
                ++checked;
            }
            ScanRow found;
            double altitude = 0;
            bool ground = false;
            if (e.rowNearPath(newest, found, altitude, ground) && std::isfinite(altitude))
                QVERIFY2(altitude >= 3.0 - kResolution && altitude <= 7.9 + kResolution, qPrintable(QString::number(altitude)));
        }
        stop.store(true);
        writer.join();
        QVERIFY(checked > 0);
    }
};

QTEST_MAIN(TstDrawingEngineSeabed)
#include "tst_drawingengine_seabed.moc"
