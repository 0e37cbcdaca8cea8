// Slant-range correction in the waterfall: ground-range rows, the history redrawn
// when the option changes, and the picture unchanged while it is off.
// ctest-labels: tsan
#include "processClass/DrawingEngine.h"
#include "showClass/ScanDisplayManager.h"

#include <QtTest>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int kSamples = 1000;
constexpr double kRes = 0.05;     // 50 m range
constexpr double kAltitude = 7.3;
constexpr int kWidth = 500;       // 0.2 m per pixel once the range is fitted
constexpr int kHeight = 120;

ScanRow makeRow(uint32_t frame)
{
    ScanRow r;
    r.frameNumber = frame;
    r.rowStride = 3;
    r.sampleCount = kSamples;
    r.rangeResolution = kRes;
    r.range = kSamples * kRes;
    r.speed = 1.0;
    r.pingPeriod = 0.1;
    r.longitude = 121.0;
    r.latitude = 30.0;
    r.heading = 45.0;
    return r;
}

// Dark water down to the altitude, a bright first return, then a mid-grey seabed
// with a little texture; the downscan the same. The transmit pulse at the start
// stays below the brightness the checks look for.
std::vector<uint8_t> pingBytes(uint32_t frame)
{
    std::vector<uint8_t> b(size_t(kSamples) * 3);
    const int a = int(std::lround(kAltitude / kRes));
    for (int k = 0; k < kSamples; ++k) {
        const uint8_t texture = uint8_t((k * 7 + frame * 13) % 23);
        const uint8_t v = k < 2 ? 180 : k < a ? uint8_t(6 + texture % 5) : k < a + 5 ? 230 : uint8_t(80 + texture);
        for (int c = 0; c < 3; ++c)
            b[size_t(k) * 3 + size_t(c)] = v;
    }
    return b;
}

void addPings(DrawingEngine& e, uint32_t from, uint32_t to)
{
    for (uint32_t f = from; f < to; ++f) {
        const auto b = pingBytes(f);
        e.addRow(makeRow(f), b.data(), b.size());
    }
}

struct Picture {
    std::vector<uint8_t> side = std::vector<uint8_t>(size_t(kWidth) * kHeight, 0);
    std::vector<uint8_t> down = std::vector<uint8_t>(size_t(100) * 80, 0);
    RenderParams params;
    explicit Picture(DrawingEngine& e)
    {
        params.sidescanWidth = kWidth;
        params.sidescanHeight = kHeight;
        params.sidescanBuffer = side.data();
        params.downscanWidth = 100;
        params.downscanHeight = 80;
        params.downscanBuffer = down.data();
        e.renderWaterfall(params);
    }
    uint8_t at(int x, int y) const { return side[size_t(y) * kWidth + size_t(x)]; }
    // Distance in pixels from the track line to the first bright pixel on each side.
    int firstBright(int y, bool starboard) const
    {
        for (int d = 0; d < kWidth / 2; ++d) {
            const int x = starboard ? kWidth / 2 + d : kWidth / 2 - 1 - d;
            if (at(x, y) >= 200)
                return d;
        }
        return -1;
    }
};

} // namespace

class TestDrawingEngineSlant : public QObject
{
    Q_OBJECT

private slots:
    // Rows added before the option was set are redrawn, rows added after it come
    // in corrected: on every image row both sides start at the track line.
    void firstReturnAtTheTrackLine_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("expected");   // pixels from the track line
        QTest::newRow("off") << false << int(std::lround(kAltitude / (2.0 * kSamples * kRes / kWidth)));
        QTest::newRow("on") << true << 0;
    }

    void firstReturnAtTheTrackLine()
    {
        QFETCH(bool, on);
        QFETCH(int, expected);
        DrawingEngine e(1 << 22);
        addPings(e, 0, 150);
        e.setSlantCorrection(on);
        QCOMPARE(e.slantCorrection(), on);
        addPings(e, 150, 300);
        const Picture p(e);
        for (int y = 0; y < kHeight - 2; y += 5) {
            for (bool starboard : {false, true}) {
                const int d = p.firstBright(y, starboard);
                QVERIFY2(std::abs(d - expected) <= 2, qPrintable(QString("row %1 %2: %3 px")
                                                                    .arg(y)
                                                                    .arg(starboard ? "starboard" : "port")
                                                                    .arg(d)));
            }
        }
    }

    // Off, the picture is the one of an engine that never had the option; turned
    // off again, the raw rows come back exactly. The downscan never changes.
    void offLeavesThePictureAsItWas()
    {
        DrawingEngine plain(1 << 22), toggled(1 << 22);
        addPings(plain, 0, 300);
        addPings(toggled, 0, 100);
        toggled.setSlantCorrection(true);
        addPings(toggled, 100, 200);
        const Picture corrected(toggled);
        toggled.setSlantCorrection(false);
        addPings(toggled, 200, 300);
        const Picture a(plain), b(toggled);
        QVERIFY(a.side == b.side);
        QVERIFY(a.down == b.down);
        QVERIFY(corrected.side != a.side);
        std::vector<uint8_t> rawRow(size_t(kSamples) * 3), back(rawRow.size());
        for (int i : {0, 150, 299}) {
            QCOMPARE(toggled.rowSamples(i, back.data(), back.size()), back.size());
            plain.rowSamples(i, rawRow.data(), rawRow.size());
            QVERIFY(back == rawRow);
        }
    }

    // The switch holds no lock while it corrects the kept history: rows that
    // arrive meanwhile come out corrected as well. Every kept row has its first
    // bright sample at the track line afterwards; none is left in slant range.
    void rowsArrivingDuringTheSwitchAreCorrected()
    {
        DrawingEngine e(size_t(1) << 26);
        addPings(e, 0, 3000);
        std::atomic<bool> switched{false};
        std::atomic<uint32_t> added{0};
        std::thread writer([&] {
            for (uint32_t f = 3000; f < 5500 && !switched.load(); ++f) {
                addPings(e, f, f + 1);
                added.fetch_add(1);
            }
        });
        while (added.load() == 0)
            std::this_thread::yield();
        e.setSlantCorrection(true);
        switched.store(true);
        writer.join();
        std::vector<uint8_t> row(size_t(kSamples) * 3);
        for (int i = 0; i < e.rowCount(); ++i) {
            QCOMPARE(e.rowSamples(i, row.data(), row.size()), row.size());
            int first = -1;
            for (int k = 0; k < kSamples && first < 0; ++k)
                if (row[size_t(k) * 3 + 1] >= 200)
                    first = k;
            QVERIFY2(first >= 0 && first <= 3, qPrintable(QStringLiteral("row %1 of %2: first return at sample %3")
                                                              .arg(i)
                                                              .arg(e.rowCount())
                                                              .arg(first)));
        }
    }

    // Toggling while another thread renders and rows keep arriving: no rendering
    // reads bytes while they are rewritten (the sanitizer tree checks).
    void togglingWhileRendering()
    {
        DrawingEngine e(1 << 22);
        addPings(e, 0, 50);
        std::atomic<bool> stop{false};
        std::atomic<int> renderings{0};
        std::thread renderer([&] {
            while (!stop.load()) {
                const Picture p(e);
                renderings.fetch_add(p.side.empty() ? 0 : 1);
            }
        });
        std::thread writer([&] {
            for (uint32_t f = 50; f < 400 && !stop.load(); ++f)
                addPings(e, f, f + 1);
        });
        for (int i = 0; i < 20; ++i)
            e.setSlantCorrection(i % 2 == 0);
        writer.join();
        stop.store(true);
        renderer.join();
        QVERIFY(!e.slantCorrection());
        QVERIFY(renderings.load() > 0);
    }

    // The view's option reaches the engine, also when the engine comes later; the
    // history is re-processed on the switcher's thread, never on the UI thread.
    void displayManagerPassesTheOptionOn()
    {
        DrawingEngine e(1 << 22), later(1 << 20);
        addPings(e, 0, 150);
        ScanDisplayManager m;
        m.setEngine(&e);
        QSignalSpy changed(&m, &ScanDisplayManager::slantCorrectionChanged);
        QVERIFY(!m.slantCorrection());
        m.setSlantCorrection(true);
        m.setSlantCorrection(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m.slantCorrection());
        QTRY_VERIFY(e.slantCorrection() && !m.isSlantSwitching());
        QVERIFY(e.slantSwitchThread() != std::thread::id());
        QVERIFY(e.slantSwitchThread() != std::this_thread::get_id());
        m.setEngine(&later);
        QTRY_VERIFY(later.slantCorrection());
        m.setSlantCorrection(false);
        QTRY_VERIFY(!later.slantCorrection() && !m.isSlantSwitching());
        QVERIFY(later.slantSwitchThread() != std::this_thread::get_id());
        m.detachEngine();
    }
};

QTEST_MAIN(TestDrawingEngineSlant)
#include "tst_drawingengine_slant.moc"
