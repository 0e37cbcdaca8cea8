// Frames of the scan display while rows stream in: the images on the front stay
// exactly as they were swapped in until the next frame replaces them (the
// rendering thread only ever draws the back buffers), and the waterfall keeps
// moving to the newest row. Run under ThreadSanitizer too: a write of the
// rendering thread to the buffers the UI thread reads would be reported there.
// (The window is not painted here: Qt's own painting threads are not
// instrumented; painting the frames is covered by tst_scandisplay.)
// The kernels' wide loads may reach past a row's last sample; the store keeps
// slack after every row for them, so under ThreadSanitizer this test also shows
// that no such load touches a row the writer is storing.
// ctest-labels: tsan
#include "processClass/DrawingEngine.h"
#include "processClass/RenderParams.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ShowImage.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kSamples = 300;

void addRow(DrawingEngine& engine, uint32_t frame)
{
    std::vector<uint8_t> bytes(size_t(kSamples) * 3);
    for (int k = 0; k < kSamples; ++k)
        for (int c = 0; c < 3; ++c)
            bytes[size_t(k) * 3 + size_t(c)] = uint8_t(30 + (frame * 7 + uint32_t(k)) % 200);
    ScanRow row;
    row.frameNumber = frame;
    row.rowStride = 3;
    row.sampleCount = kSamples;
    row.range = 15.0;
    row.rangeResolution = 0.05;
    row.speed = 1.5;
    row.pingPeriod = 0.1;
    row.latitude = 30.0 + frame * 1e-6;
    row.longitude = 120.0;
    engine.addRow(row, bytes.data(), bytes.size());
}

quint64 checksum(const uint8_t* b, int w, int h)
{
    quint64 sum = 1469598103934665603ULL;
    for (size_t i = 0, n = size_t(w) * size_t(h); b && i < n; ++i)
        sum = (sum ^ b[i]) * 1099511628211ULL;
    return sum;
}

} // namespace

class TstScanDisplayFrames : public QObject
{
    Q_OBJECT
private slots:
    void frontUntouchedBetweenSwapsWhileRowsStream()
    {
        QQuickWindow window;
        window.resize(600 + 200, 300);
        auto* side = new ShowImage(window.contentItem());
        side->setSize(QSizeF(600, 300));
        auto* down = new ShowImage(window.contentItem());
        down->setX(600);
        down->setSize(QSizeF(200, 300));
        // A small store: the writer wraps it, so renderings overlap row reuse too.
        DrawingEngine engine(size_t(4) << 20);
        RenderParams params;
        uint32_t frame = 0;
        for (; frame < 200; ++frame)
            addRow(engine, frame);
        {
            ScanDisplayManager manager;
            manager.setEngine(&engine);
            manager.setRenderParams(&params);
            manager.setSidescanItem(side);
            manager.setDownscanItem(down);   // waterfall mode, its timer ticks too

            std::atomic<bool> stop{false};
            std::atomic<uint32_t> written{frame};
            std::thread writer([&] {
                for (uint32_t f = frame; !stop.load(); ++f) {
                    addRow(engine, f);
                    written.store(f);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });

            quint64 shownAt = manager.framesShown();
            quint64 sideSum = checksum(params.sidescanBuffer, params.sidescanWidth, params.sidescanHeight);
            quint64 downSum = checksum(params.downscanBuffer, params.downscanWidth, params.downscanHeight);
            int checked = 0;
            for (int tick = 0; tick < 60; ++tick) {
                manager.fupdate();
                // Read the front, as a paint does, while the thread draws the next frame.
                for (int look = 0; look < 3; ++look) {
                    if (manager.framesShown() == shownAt) {
                        QCOMPARE(checksum(params.sidescanBuffer, params.sidescanWidth, params.sidescanHeight), sideSum);
                        QCOMPARE(checksum(params.downscanBuffer, params.downscanWidth, params.downscanHeight), downSum);
                        ++checked;
                    }
                    QTest::qWait(3);
                    if (manager.framesShown() != shownAt) {
                        shownAt = manager.framesShown();
                        sideSum = checksum(params.sidescanBuffer, params.sidescanWidth, params.sidescanHeight);
                        downSum = checksum(params.downscanBuffer, params.downscanWidth, params.downscanHeight);
                    }
                }
            }
            stop.store(true);
            writer.join();
            QVERIFY(checked > 0);
            QVERIFY(manager.framesShown() > 0);
            // The last request was drawn after the writer stopped: it shows the newest row.
            const uint32_t newest = written.load();
            manager.fupdate();
            QVERIFY(QTest::qWaitFor([&] { return !manager.isRenderPending(); }, 10000));
            QCOMPARE(params.topFrameNumber, newest);
        }
        delete[] params.sidescanBuffer;
        delete[] params.downscanBuffer;
    }
};

QTEST_MAIN(TstScanDisplayFrames)
#include "tst_scandisplay_frames.moc"
