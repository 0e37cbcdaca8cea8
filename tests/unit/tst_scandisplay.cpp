// Scan display manager and sonar image items over a small synthetic history:
// pan, zoom, clamping, point selection and thumbnails, locating, markers painted,
// and the hand-over of frames rendered on the rendering thread (what is shown is
// the last finished frame; a frame begun before a clear never reaches the screen).
#include "processClass/DrawingEngine.h"
#include "processClass/RenderParams.h"
#include "showClass/POIImageProvider.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ShowImage.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <geodesic.h>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// 500 rows, 0.1 m apart (1 m/s, 0.1 s), 400 samples of 0.05 m per channel, all 20,
// with a bright block of 250 on the starboard side 5..7 m across, 20..22 m along.
constexpr int kRows = 500;
constexpr int kSamples = 400;
constexpr double kReso = 0.05;

constexpr int64_t kFirstPingUs = 1'780'000'000'000'000;   // row r is received r x 0.1 s later

// `altitude` > 0: instead, dark water down to a bright first return at that slant
// range on both sides, plain seabed beyond.
void fillHistory(DrawingEngine& engine, double altitude = 0.0)
{
    std::vector<uint8_t> bytes(size_t(kSamples) * 3);
    for (int r = 0; r < kRows; ++r) {
        ScanRow row;
        row.frameNumber = uint32_t(r);
        row.rowStride = 3;
        row.sampleCount = kSamples;
        row.range = kSamples * kReso;
        row.rangeResolution = kReso;
        row.speed = 1.0;
        row.pingPeriod = 0.1;
        row.latitude = 30.0 + r * 1e-6;
        row.longitude = 120.0;
        row.heading = 0.0;
        row.receptionUs = kFirstPingUs + int64_t(r) * 100'000;
        const double path = (r + 1) * 0.1;
        for (int k = 0; k < kSamples; ++k) {
            const double across = k * kReso;
            const bool target = across >= 5.0 && across <= 7.0 && path >= 20.0 && path <= 22.0;
            bytes[size_t(k) * 3 + 0] = 20;
            bytes[size_t(k) * 3 + 1] = target ? 250 : 20;
            bytes[size_t(k) * 3 + 2] = uint8_t(k < 100 ? 0 : 120);
            if (altitude > 0.0)
                bytes[size_t(k) * 3 + 0] = bytes[size_t(k) * 3 + 1] = bytes[size_t(k) * 3 + 2] =
                    across < altitude ? 3 : across < altitude + 0.3 ? 230 : 100;
        }
        engine.addRow(row, bytes.data(), bytes.size());
    }
}

struct Rig
{
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<DrawingEngine> engine;
    RenderParams params;
    POIImageProvider store;
    ScanDisplayManager manager;
    ShowImage* side = nullptr;
    ShowImage* down = nullptr;

    Rig(int sideW = 1000, int sideH = 600, double altitude = 0.0)
    {
        window = std::make_unique<QQuickWindow>();
        window->resize(sideW + 400, sideH);
        side = new ShowImage(window->contentItem());
        side->setSize(QSizeF(sideW, sideH));
        down = new ShowImage(window->contentItem());
        down->setX(sideW);
        down->setSize(QSizeF(400, sideH));
        engine = std::make_unique<DrawingEngine>(size_t(64) << 20);
        fillHistory(*engine, altitude);
        manager.setPOIImageProvider(&store);
        manager.setEngine(engine.get());
        manager.setRenderParams(&params);
        manager.setSidescanItem(side);
        manager.setDownscanItem(down);
    }
    ~Rig()
    {
        delete[] params.sidescanBuffer;
        delete[] params.downscanBuffer;
    }
    // Positioned view with the newest row at the top at 0.05 m per pixel, on screen.
    void position()
    {
        manager.fStopWaterfallUpdate();
        params.sidescanScale = 0.05f;
        manager.setPathOff(engine->pathOffLimits().second);
        manager.fupdate();
        QVERIFY(settle());
    }
    // Waits (bounded) until the latest requested view is the one shown.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !manager.isRenderPending(); }, 5000);
    }
};

} // namespace

class TstScanDisplay : public QObject
{
    Q_OBJECT
private slots:
    void tickBeforeEngineOnlyLogs()
    {
        ScanDisplayManager m;
        QTest::ignoreMessage(QtDebugMsg, "有未初始化的变量，不进行瀑布图的刷新");
        m.fupdate();
        QVERIFY(m.isTimerActive());
        QCOMPARE(m.scanZoom(), 17.066666666666666);
    }

    void handOverSizesBuffers()
    {
        Rig rig;
        QCOMPARE(rig.params.sidescanWidth, 1000);
        QCOMPARE(rig.params.downscanHeight, 600);
        QVERIFY(rig.params.sidescanBuffer && rig.params.downscanBuffer);
        QCOMPARE(rig.side->sonarType(), ShowImage::Sidescan);
        QCOMPARE(rig.down->sonarType(), ShowImage::DownScan);
        // A resize shows at the new size with the next frame.
        rig.side->setWidth(800);
        QVERIFY(rig.settle());
        QCOMPARE(rig.params.sidescanWidth, 800);
        // A waterfall tick renders the newest history and mirrors the view.
        rig.manager.fupdate();
        QVERIFY(rig.settle());
        QCOMPARE(rig.manager.pathOff(), rig.engine->pathOffLimits().second);
        QCOMPARE(rig.manager.scanZoom(), double(rig.params.sidescanScale));
    }

    void panAcrossStepsAndClamps()
    {
        Rig rig;
        rig.position();
        rig.manager.fScanPanH(true);
        QVERIFY(!rig.manager.isWaterfallRefresh());
        QVERIFY(!rig.manager.isTimerActive());
        QVERIFY(qAbs(rig.manager.scanPanH() - 5.0) < 1e-6);
        for (int i = 0; i < 24; ++i)
            rig.manager.fScanPanH(true);
        QCOMPARE(rig.manager.scanPanH(), 100.0);
        rig.manager.fScanPanH(false);
        QVERIFY(qAbs(rig.manager.scanPanH() - 95.0) < 1e-6);
    }

    void zoomAtCentreKeepsPan()
    {
        Rig rig;
        rig.position();
        rig.manager.fScanPanH(true);
        const double pan = rig.manager.scanPanH();
        rig.manager.fScanZoom(true, 500, 0);
        QVERIFY(rig.settle());
        QVERIFY(qAbs(rig.manager.scanPanH() - pan) < 1e-9);
        QVERIFY(qAbs(rig.manager.scanZoom() - 0.05 * 0.9) < 1e-7);
        QVERIFY(qAbs(rig.params.sidescanScale - 0.045f) < 1e-6f);
    }

    void panAlongStopsAtNewest()
    {
        Rig rig;
        rig.position();
        const auto [oldest, newest] = rig.engine->pathOffLimits();
        rig.manager.fScanPanV(true);
        QCOMPARE(rig.manager.pathOff(), newest);
        for (int i = 0; i < 40; ++i)
            rig.manager.fScanPanV(false);
        QCOMPARE(rig.manager.pathOff(), oldest);
    }

    void selectionThumbnailCentredAndClearedOutOfView()
    {
        Rig rig;
        rig.position();
        const double top = rig.params.topPath;
        // The bright block's centre: 6 m to starboard, 21 m along.
        const double x = 500 + 6.0 / 0.05;
        const double y = (top - 21.0) / 0.05;
        rig.manager.fAddSelectPoi(x, y);
        QVERIFY(rig.manager.isSelectPoiPoint());
        const PoiRecord& sel = rig.manager.selection();
        QVERIFY(qAbs(sel.acrossTrack - 6.0) < 1e-6);
        QVERIFY(qAbs(sel.pathOffset - 21.0) < 1e-6);
        QCOMPARE(sel.image.size(), qsizetype(640 * 480));
        const auto px = [&](int cx, int cy) { return uint8_t(sel.image[qsizetype(cy) * 640 + cx]); };
        QCOMPARE(px(320, 240), uint8_t(250));   // the point is at the centre
        QCOMPARE(px(5, 5), uint8_t(20));        // 2 m to port of it: plain seabed
        QVERIFY(sel.latitude > 30.0 && sel.longitude > 120.0);   // moved 6 m east of the track
        const QPointF p = rig.manager.fGetSelectPoi();
        QVERIFY(qAbs(p.x() - x) < 1e-6 && qAbs(p.y() - y) < 1e-6);

        // Add it to the store: id 1, bound, thumbnail handed over.
        rig.manager.fAddPoiFromSelected();
        QCOMPARE(rig.store.fGetPoiCount(), 1);
        QCOMPARE(rig.store.pois()[0].bound, uint8_t(1));
        QVERIFY(rig.store.pois()[0].hasPixels());
        QVERIFY(!rig.manager.isSelectPoiPoint());
        QCOMPARE(rig.manager.fGetActivePois().size(), 1);

        // Select again and pan far to the side: the selection is dropped.
        rig.manager.fAddSelectPoi(x, y);
        for (int i = 0; i < 20; ++i)
            rig.manager.fScanPanH(true);
        QVERIFY(rig.settle());
        QCOMPARE(rig.manager.fGetSelectPoi(), QPointF(0, 0));
        QVERIFY(!rig.manager.isSelectPoiPoint());
    }

    // Switching the slant correction leaves the UI thread at once; the view is
    // drawn again by itself when the history has been re-processed.
    void slantSwitchShowsTheNewPicture()
    {
        Rig rig(1000, 600, 6.0);
        rig.position();
        const auto side = [&] {
            return std::vector<uint8_t>(rig.params.sidescanBuffer,
                                        rig.params.sidescanBuffer
                                            + size_t(rig.params.sidescanWidth) * size_t(rig.params.sidescanHeight));
        };
        const std::vector<uint8_t> slant = side();
        rig.manager.setSlantCorrection(true);
        QTRY_VERIFY(rig.engine->slantCorrection() && !rig.manager.isSlantSwitching());
        QVERIFY(rig.engine->slantSwitchThread() != std::this_thread::get_id());
        QTRY_VERIFY(side() != slant);
        QVERIFY(rig.settle());
    }

    void targetOnTheSeabed_data()
    {
        QTest::addColumn<bool>("slantCorrected");
        QTest::addColumn<double>("clickedAcross");
        QTest::newRow("slant-range view: 10 m slant") << false << 10.0;
        QTest::newRow("ground-range view: 8 m ground") << true << 8.0;
    }
    // 6 m above the seabed, a target 8 m out on the ground is seen at 10 m slant
    // range. Marked in either view, the point lies 8 m across the track from the
    // ping it was marked on (as the geodesic puts it), not 10 m, and its time is
    // that ping's reception time.
    void targetOnTheSeabed()
    {
        QFETCH(bool, slantCorrected);
        QFETCH(double, clickedAcross);
        Rig rig(1000, 600, 6.0);
        rig.engine->setSlantCorrection(slantCorrected);
        rig.position();
        const double top = rig.params.topPath;
        rig.manager.fAddSelectPoi(500 + clickedAcross / 0.05, (top - 21.0) / 0.05);
        const PoiRecord& sel = rig.manager.selection();
        // Row r lies (r + 1) x 0.1 m along: 21 m is row 209.
        const int r = 209;
        geod_geodesic wgs84;
        geod_init(&wgs84, 6378137.0, 1.0 / 298.257223563);
        double lat = 0, lon = 0, azi = 0;
        geod_direct(&wgs84, 30.0 + r * 1e-6, 120.0, 90.0, 8.0, &lat, &lon, &azi);
        double off = 0, a1 = 0, a2 = 0;
        geod_inverse(&wgs84, lat, lon, sel.latitude, sel.longitude, &off, &a1, &a2);
        QVERIFY2(off < 0.15, qPrintable(QStringLiteral("%1 m from the target").arg(off)));
        QVERIFY2(std::abs(sel.markedMs - (kFirstPingUs / 1000 + r * 100)) <= 100, qPrintable(QString::number(sel.markedMs)));
        rig.manager.fAddPoiFromSelected();
        QCOMPARE(rig.store.pois()[0].markedMs, sel.markedMs);
    }

    // The thumbnail size is what the operator typed: absurd values give a thumbnail
    // of bounded size, never an undefined conversion or a huge allocation.
    void thumbnailSizeBounded_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<int>("side");
        QTest::newRow("huge") << 1e12 << int(ScanDisplayManager::kMaxThumbnailSide);
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1;
        QTest::newRow("negative") << -5.0 << 1;
        QTest::newRow("ordinary") << 100.0 << 100;
    }
    void thumbnailSizeBounded()
    {
        QFETCH(double, typed);
        QFETCH(int, side);
        Rig rig;
        rig.position();
        rig.manager.setShowPoiViewWidth(typed);
        rig.manager.setShowPoiViewHeight(typed);
        rig.manager.fAddSelectPoi(500, 100);
        const PoiRecord& sel = rig.manager.selection();
        QCOMPARE(int(sel.imageWidth), side);
        QCOMPARE(int(sel.imageHeight), side);
        QCOMPARE(sel.image.size(), qsizetype(side) * side);
    }

    void locate()
    {
        Rig rig;
        rig.position();
        PoiRecord stale;
        stale.bound = 1;
        stale.viewTopPath = -5.0;   // older than anything kept
        stale.viewScale = 0.05;
        const int staleId = rig.store.addPoi(stale);
        PoiRecord fromFile;
        fromFile.bound = 0;
        const int fileId = rig.store.addPoi(fromFile);
        PoiRecord good;
        good.bound = 1;
        good.viewTopPath = 30.0;
        good.viewPan = 2.0;
        good.viewScale = 0.05;
        const int goodId = rig.store.addPoi(good);

        const double before = rig.manager.pathOff();
        QTest::ignoreMessage(QtDebugMsg, "数据已过期，定位失败");
        rig.manager.fLocateToPoi(staleId);
        QCOMPARE(rig.manager.pathOff(), before);

        QSignalSpy dialog(&rig.manager, &ScanDisplayManager::sigDialogText);
        rig.manager.fLocateToPoi(fileId);
        QCOMPARE(dialog.count(), 1);

        rig.manager.fLocateToPoi(goodId);
        QVERIFY(rig.settle());
        QCOMPARE(rig.manager.pathOff(), 30.0);
        QCOMPARE(rig.manager.scanPanH(), 2.0);
        QVERIFY(qAbs(rig.params.topPath - 30.0) <= 0.1);
    }

    void visibleAreaForKnownView()
    {
        Rig rig;
        rig.position();
        const QVariantMap area = rig.manager.sideVisibleAreaOnMap();
        for (const char* key : {"topLon", "topLat", "topDirection", "bottomLon", "bottomLat", "width", "height"})
            QVERIFY2(area.contains(key), key);
        QVERIFY(qAbs(area.value("width").toDouble() - 1000 * 0.05) < 1e-5);
        QCOMPARE(area.value("topLon").toDouble(), 120.0);   // no pan: the top row itself
        QCOMPARE(area.value("topLat").toDouble(), rig.params.topLatitude);
        // 600 px at 0.05 m span 300 rows; the fixture moves them 1e-6 deg of latitude
        // each, so the top and bottom positions lie about 33.3 m apart on the earth.
        const double h = area.value("height").toDouble();
        QVERIFY2(h > 32.5 && h < 34.0, qPrintable(QString::number(h)));
        // A pan of 10 m moves the top position 10 m east (heading north), as PROJ's
        // geodesic on WGS84 measures it.
        for (int i = 0; i < 2; ++i)
            rig.manager.fScanPanH(true);
        QVERIFY(rig.settle());
        const QVariantMap panned = rig.manager.sideVisibleAreaOnMap();
        geod_geodesic wgs84;
        geod_init(&wgs84, 6378137.0, 1.0 / 298.257223563);
        double metres = 0, azimuth = 0, azimuth2 = 0;
        geod_inverse(&wgs84, rig.params.topLatitude, 120.0, panned.value("topLat").toDouble(),
                     panned.value("topLon").toDouble(), &metres, &azimuth, &azimuth2);
        QVERIFY2(qAbs(metres - 10.0) < 1e-4, qPrintable(QString::number(metres, 'f', 6)));
        QVERIFY2(qAbs(azimuth - 90.0) < 1e-5, qPrintable(QString::number(azimuth, 'f', 6)));
    }

    // ---- frames from the rendering thread ------------------------------------

    // A click while a pan is still being rendered marks the point of the image on
    // screen: the one without the pan.
    void selectionFollowsTheShownFrame()
    {
        Rig rig;
        rig.position();
        const double top = rig.params.topPath;
        const double x = 500 + 6.0 / 0.05;
        const double y = (top - 21.0) / 0.05;
        rig.manager.fScanPanH(true);   // 5 m; its frame is not in before the event loop runs
        QVERIFY(rig.manager.isRenderPending());
        rig.manager.fAddSelectPoi(x, y);
        QVERIFY(qAbs(rig.manager.selection().acrossTrack - 6.0) < 1e-6);
        QCOMPARE(rig.manager.selection().viewPan, 0.0);
        // Once the panned frame is in, the same point sits 5 m / 0.05 m = 100 px to the right.
        QVERIFY(rig.settle());
        QVERIFY(qAbs(rig.manager.fGetSelectPoi().x() - (x + 100.0)) < 1e-6);
    }

    // Requests made faster than frames arrive build on each other, and only the
    // last one decides the final view.
    void quickRequestsAccumulate()
    {
        Rig rig;
        rig.position();
        const quint64 before = rig.manager.framesShown();
        for (int i = 0; i < 4; ++i)
            rig.manager.fScanZoom(true, 500, 0);
        QVERIFY(rig.settle());
        QVERIFY(qAbs(rig.params.sidescanScale - 0.05 * std::pow(0.9, 4)) < 1e-6);
        QVERIFY(rig.manager.framesShown() - before <= 4);
    }

    // A frame begun before a clear is dropped: the screen goes blank at the clear
    // and stays so, and the next frame is drawn from the cleared history.
    void clearDropsTheFrameInFlight()
    {
        Rig rig;
        rig.position();
        const auto lit = [](const uint8_t* b, int w, int h) {
            return std::any_of(b, b + size_t(w) * size_t(h), [](uint8_t v) { return v != 0; });
        };
        QVERIFY(lit(rig.params.sidescanBuffer, rig.params.sidescanWidth, rig.params.sidescanHeight));
        rig.manager.fupdate();   // rendered from the full history...
        QVERIFY(rig.manager.isRenderPending());
        // (events are not run meanwhile, so the frame cannot be swapped in yet)
        for (int i = 0; i < 5000 && !rig.manager.isFrameWaiting(); ++i)
            QThread::msleep(1);
        QVERIFY(rig.manager.isFrameWaiting());
        rig.manager.fClearScanDataBuf();   // ...and cleared before its frame is in
        QVERIFY(!lit(rig.params.sidescanBuffer, rig.params.sidescanWidth, rig.params.sidescanHeight));
        int litFrames = 0;
        connect(&rig.manager, &ScanDisplayManager::frameShown, this, [&] {
            litFrames += lit(rig.params.sidescanBuffer, rig.params.sidescanWidth, rig.params.sidescanHeight);
        });
        QVERIFY(rig.settle());
        QCOMPARE(litFrames, 0);
        QVERIFY(!lit(rig.params.sidescanBuffer, rig.params.sidescanWidth, rig.params.sidescanHeight));
        QVERIFY(!lit(rig.params.downscanBuffer, rig.params.downscanWidth, rig.params.downscanHeight));
    }

    // The waterfall scrolls: rows added between ticks are at the top of the next frame.
    void waterfallShowsNewRows()
    {
        Rig rig;
        rig.manager.fupdate();
        QVERIFY(rig.settle());
        const double firstTop = rig.params.topPath;
        QCOMPARE(firstTop, rig.engine->pathOffLimits().second);
        std::vector<uint8_t> bytes(size_t(kSamples) * 3, 90);
        for (int r = 0; r < 20; ++r) {
            ScanRow row;
            row.frameNumber = uint32_t(kRows + r);
            row.rowStride = 3;
            row.sampleCount = kSamples;
            row.range = kSamples * kReso;
            row.rangeResolution = kReso;
            row.speed = 1.0;
            row.pingPeriod = 0.1;
            row.latitude = 30.0;
            row.longitude = 120.0;
            rig.engine->addRow(row, bytes.data(), bytes.size());
        }
        rig.manager.fupdate();
        QVERIFY(rig.settle());
        QVERIFY(rig.params.topPath > firstTop);
        QCOMPARE(rig.params.topFrameNumber, uint32_t(kRows + 19));
        QCOMPARE(rig.manager.pathOff(), rig.params.topPath);
    }

    void clearEmptiesEverything()
    {
        Rig rig;
        rig.position();
        rig.store.addPoi(PoiRecord{});
        rig.manager.fClearScanDataBuf();
        QCOMPARE(rig.engine->rowCount(), 0);
        QCOMPARE(rig.store.fGetPoiCount(), 0);
        QCOMPARE(rig.manager.pathOffEnd(), 0.0);
    }

    // ---- painting -----------------------------------------------------------

    void paintsMarkersAndRefusesBadInput()
    {
        Rig rig(300, 200);
        rig.window->show();
        rig.position();
        PoiMarkerList markers;
        markers.append({7, 100, 120, 2});
        markers.append({8, 220, 120, 3});
        rig.side->setMarkers(markers);
        rig.side->fSetColorTable(ColorTable::Gray);
        rig.side->update();
        const QImage shot = rig.window->grabWindow();
        QVERIFY(!shot.isNull());
        // Ring centres 36 px above each point: green for state 2, red for state 3.
        auto hasColour = [&](QRect area, auto pred) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (pred(shot.pixelColor(x, y)))
                        return true;
            return false;
        };
        auto green = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
        auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
        QVERIFY(hasColour(QRect(100 - 16, 120 - 36 - 16, 33, 33), green));
        QVERIFY(!hasColour(QRect(100 - 16, 120 - 36 - 16, 33, 33), red));
        QVERIFY(hasColour(QRect(220 - 16, 120 - 36 - 16, 33, 33), red));
        // The id is written inside the ring: black outline pixels at its centre.
        QVERIFY(hasColour(QRect(100 - 6, 120 - 36 - 6, 13, 13), [](QColor c) { return c.lightness() < 30; }));

        // Refusals: invalid palette, downscan distance on the sidescan item.
        rig.side->fSetColorTable(ColorTable::colorName(12));
        QCOMPARE(rig.side->colorTable(), ColorTable::Gray);
        const float dist = rig.params.downscanDisplayDistance;
        QTest::ignoreMessage(QtDebugMsg, "只有下扫可以设置显示距离，当前声纳设置无效： 1");
        rig.side->fSetDownscanDisplayDist(30);
        QCOMPARE(rig.params.downscanDisplayDistance, dist);
        rig.down->fSetDownscanDisplayDist(30);
        QCOMPARE(rig.params.downscanDisplayDistance, 30.0f);
    }

    // The images coloured on the rendering thread paint exactly what the 8-bit
    // images through the item's palette paint; a palette change shows at once.
    void colouredFramePaintsLikeThePalette()
    {
        Rig rig(300, 200);
        rig.window->show();
        rig.position();
        rig.manager.fupdate();
        QVERIFY(rig.settle());
        const auto grab = [&] {
            rig.side->update();
            rig.down->update();
            return rig.window->grabWindow();
        };
        const QImage coloured = grab();
        rig.side->setColouredFrame(QImage(), -1);
        rig.down->setColouredFrame(QImage(), -1);
        QCOMPARE(grab(), coloured);

        rig.manager.fupdate();   // coloured copies again, through the default palette
        QVERIFY(rig.settle());
        rig.side->fSetColorTable(ColorTable::Gray);
        const QImage gray = grab();
        QVERIFY(gray != coloured);
        // The seabed 3 m to port of the track, through each palette.
        const int seabed = rig.params.sidescanBuffer[size_t(100) * 300 + 90];
        QVERIFY(seabed != 0);
        QCOMPARE(gray.pixel(90, 100) | 0xff000000u, ColorTable::table(ColorTable::Gray).at(seabed) | 0xff000000u);
        QCOMPARE(coloured.pixel(90, 100) | 0xff000000u, ColorTable::table(ColorTable::Orange).at(seabed) | 0xff000000u);
    }

    void paintsNothingWhenItCannot()
    {
        QQuickWindow window;
        window.resize(200, 100);
        window.setColor(Qt::blue);
        DrawingEngine engine(size_t(1) << 20);
        RenderParams params;
        std::vector<uint8_t> buffer(200 * 100, 255);
        params.sidescanBuffer = buffer.data();
        params.downscanBuffer = buffer.data();
        params.sidescanWidth = params.downscanWidth = 200;
        params.sidescanHeight = params.downscanHeight = 100;
        auto* item = new ShowImage(window.contentItem());
        item->setSize(QSizeF(200, 100));
        QVERIFY(!item->setEngine(nullptr));        // refused, no exit
        QVERIFY(!item->setRenderParams(nullptr));
        item->setEngine(&engine);
        item->setRenderParams(&params);
        item->setSonarType(ShowImage::DownScan);
        window.show();
        // Where nothing is painted the (opaque) item shows its fill colour.
        auto painted = [&] { return window.grabWindow().pixelColor(100, 50) != item->fillColor(); };
        QVERIFY(painted());   // a full buffer paints
        params.downscanEnabled = false;
        QTest::ignoreMessage(QtDebugMsg, "下扫图像没有数据，不进行绘制");
        item->update();
        QVERIFY(!painted());
        params.downscanEnabled = true;
        item->setWidth(1);
        QVERIFY(window.grabWindow().pixelColor(100, 50) == QColor(Qt::blue));   // only the window is left
    }
};

QTEST_MAIN(TstScanDisplay)
#include "tst_scandisplay.moc"
