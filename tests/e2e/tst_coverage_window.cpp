// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
// ctest-runs-gdal
//
// The map's "Coverage" layer in the operator's window with the simulated sonar
// and its GPS surveying on loopback: the layer's switch shows it, the pings
// paint it along the boat's track and nowhere beyond the swath, the mosaic is
// made on a thread that is neither the UI's nor the frame processor's, and
// "清除覆盖" asks before it empties the layer. The survey recorded meanwhile and
// played back paints the same area again; an area to survey loaded through
// "测区" shows what the pings cover of it, and "保存拼图" writes the mosaic. The time from a ping's reception to
// its first paint in the layer is printed (measured, not asserted).

#include "SimFixture.h"
#include "WindowFixture.h"

#include "map/CoverageFeeder.h"
#include "map/MapCoverageItem.h"
#include "map/MapPathItem.h"
#include "map/TileMapItem.h"
#include "processClass/FileLoader.h"
#include "processClass/Processing.h"
#include "survey/GeoTiffImage.h"

#include <QGeoCoordinate>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace WindowFixture;

namespace {

constexpr double kLatitude = 45.25;
constexpr double kLongitude = 10.75;

// Flat metres between two coordinates a few hundred metres apart.
double metres(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    const double k = std::cos(a.latitude() * M_PI / 180.0);
    return std::hypot((b.latitude() - a.latitude()) * 111132.0, (b.longitude() - a.longitude()) * 111320.0 * k);
}

std::vector<QGeoCoordinate> pathOf(MapPathItem* line)
{
    std::vector<QGeoCoordinate> out;
    for (const QVariant& v : line->path())
        out.push_back(v.value<QGeoCoordinate>());
    return out;
}

// What the layer paints in the map's view, sampled every `step` pixels.
struct Painted {
    std::vector<QPoint> at;
    QImage image;
};

Painted paintedOf(MapCoverageItem* layer, int step = 3)
{
    Painted p;
    p.image = layer->grabLayer();
    for (int y = 0; y < p.image.height(); y += step)
        for (int x = 0; x < p.image.width(); x += step)
            if (qAlpha(p.image.pixel(x, y)) > 0)
                p.at.emplace_back(x, y);
    return p;
}

bool paintedNear(const QImage& image, const QPointF& at)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            if (image.rect().contains(p) && qAlpha(image.pixel(p)) > 0)
                return true;
        }
    return false;
}

} // namespace

class TstCoverageWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_tiles;

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        qputenv("OQ_MAP_TILES", m_tiles.path().toLocal8Bit());
    }

    void liveSurveyAndPlaybackPaintTheLayer()
    {
        SimFixture sonar(SimOptions::forWindow(), SimFixture::gpsAt(kLatitude, kLongitude));
        Window w;
        QVERIFY(w.open());
        QVERIFY2(sonar.start() && sonar.gpsPort() != 0, sonar.error());
        InformationCenter* info = w.mw->informationCenter();
        info->setProperty("mapVisible", true);
        auto* map = w.find<TileMapItem>("cDrawMap");
        auto* layer = w.find<MapCoverageItem>("mapCoverageLayer");
        auto* raw = w.find<MapPathItem>("mapRawLine");
        CoverageFeeder* feeder = w.mw->coverageFeeder();
        QVERIFY(map && layer && raw && feeder);
        QCOMPARE(layer->feeder(), feeder);
        QTRY_VERIFY(map->isVisible());

        // The switch shows the layer (hidden at first) and says so.
        UiDriver ui(w.window);
        QQuickItem* button = w.find("mapCoverageButton");
        QVERIFY(!layer->isVisible());
        QVERIFY(!button->property("checked").toBool());
        OQ_UI(ui, click(button));
        QVERIFY(layer->isVisible());
        QVERIFY(button->property("checked").toBool());
        QVERIFY(layer->empty());

        // The sonar streaming, the GPS open on the feed's port.
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));
        QObject* popup = w.gpsPopup();
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
        w.gpsControl("udpIpBox")->setProperty("editText", QStringLiteral("127.0.0.1"));
        type(w.gpsControl("udpPortField"), QString::number(sonar.gpsPort()));
        click(w.window, w.find("gpsUdpOpenButton"));
        QTRY_VERIFY(info->hasGps());
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(raw->pathLength() >= 2, 15000);

        // A few seconds of the survey recorded.
        const QString dbPath = m_dir.filePath(QStringLiteral("survey.DB"));
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        w.recordAnywayIfAsked();
        QVERIFY(ui.waitForFileDialog());
        OQ_UI(ui, chooseFile(dbPath));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);
        const quint64 framesBefore = w.mw->processing()->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->processing()->frameCount() >= framesBefore + 60, 20000);
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);

        // The view held still over the track: following off, zoomed in on it.
        click(w.window, w.find("mapCenterButton"));
        map->setZoomLevel(18);
        QTRY_VERIFY_WITH_TIMEOUT(feeder->pingsMerged() >= 60, 10000);
        QTRY_VERIFY(layer->pingCount() >= 60);

        // Made on a thread of its own: not the UI's, not the frame processor's.
        QVERIFY(feeder->lastMergeThread() != std::thread::id());
        QVERIFY(feeder->lastMergeThread() != std::this_thread::get_id());
        QVERIFY(feeder->lastMergeThread() != w.mw->processing()->threadId());
        QCOMPARE(feeder->lastMergeThread(), feeder->workerThread());

        // Painted at the boat's track (the sonar is at the antenna), and nothing
        // further from it than the swath reaches.
        const double range = w.mw->devInfo()->maxDist();
        QVERIFY(range > 0);
        const std::vector<QGeoCoordinate> track = pathOf(raw);
        QVERIFY(track.size() >= 5);
        QTRY_VERIFY(paintedNear(layer->grabLayer(), map->fromCoordinate(track[track.size() / 2])));
        const Painted live = paintedOf(layer);
        const QGeoCoordinate liveCentre = map->center();
        QVERIFY2(live.at.size() > 200, qPrintable(QString::number(live.at.size())));
        int onTrack = 0, inView = 0;
        for (const QGeoCoordinate& c : track) {
            const QPointF p = map->fromCoordinate(c);
            if (!live.image.rect().contains(p.toPoint()))
                continue;
            ++inView;
            onTrack += paintedNear(live.image, p) ? 1 : 0;
        }
        QVERIFY(inView >= 3);
        // The last fixes came after the last ping drawn, the first ones before the first.
        QVERIFY2(onTrack >= inView - 4, qPrintable(QStringLiteral("%1 of %2").arg(onTrack).arg(inView)));
        const double metresPerPixel = metres(map->toCoordinate(QPointF(0, 0)), map->toCoordinate(QPointF(100, 0))) / 100;
        for (const QPoint& p : live.at) {
            const QGeoCoordinate c = map->toCoordinate(QPointF(p));
            double nearest = 1e9;
            for (const QGeoCoordinate& t : track)
                nearest = std::min(nearest, metres(c, t));
            QVERIFY2(nearest <= range + 4 * metresPerPixel + 2.0,
                     qPrintable(QStringLiteral("painted %1 m from the track (range %2 m)").arg(nearest).arg(range)));
        }
        // The window shows it (the scene graph's tiles, not only the layer's own
        // drawing): within the swath, beside the track line drawn over it, the
        // map looks different with the layer than with the switch turned off.
        const QGeoCoordinate mid = track[track.size() / 2];
        const QGeoCoordinate ahead = track[std::min(track.size() - 1, track.size() / 2 + 2)];
        const double course = std::atan2((ahead.longitude() - mid.longitude()) * std::cos(mid.latitude() * M_PI / 180.0),
                                         ahead.latitude() - mid.latitude()) * 180.0 / M_PI;
        {
            const QPointF beside = map->fromCoordinate(mid.atDistanceAndAzimuth(range * 0.4, course + 90));
            QVERIFY(paintedNear(live.image, beside));
            const QPoint at = map->mapToScene(beside).toPoint();
            const QColor with = w.window->grabWindow().pixelColor(at);
            OQ_UI(ui, click(button));
            QVERIFY(!layer->isVisible());
            const QColor without = w.window->grabWindow().pixelColor(at);
            OQ_UI(ui, click(button));
            QVERIFY(layer->isVisible());
            // The pane's buttons laid out again (the layer's own came back)
            // before the next click on one of them.
            w.window->grabWindow();
            QVERIFY2(with != without, qPrintable(with.name() + " " + without.name()));
        }
        // Beyond the swath on either side, in view: nothing.
        for (const double side : {-90.0, 90.0}) {
            const QGeoCoordinate off = mid.atDistanceAndAzimuth(range * 1.6, course + side);
            const QPointF p = map->fromCoordinate(off);
            if (live.image.rect().contains(p.toPoint()))
                QVERIFY(!paintedNear(live.image, p));
        }
        // Each ping's reception to the first paint that showed it.
        const std::deque<double> latencies = layer->paintLatenciesMs();
        if (!latencies.empty()) {
            std::vector<double> sorted(latencies.begin(), latencies.end());
            std::sort(sorted.begin(), sorted.end());
            qInfo("ping reception to first paint in the layer: median %.0f ms, max %.0f ms over %zu paints",
                  sorted[sorted.size() / 2], sorted.back(), sorted.size());
        }

        // "清除覆盖" asks first; no keeps the layer, yes empties it.
        OQ_UI(ui, click(QStringLiteral("mapCoverageClearButton")));
        QTRY_VERIFY(w.messageDialogText().contains(QStringLiteral("覆盖图")));
        w.closeMessageDialog();
        QVERIFY(!layer->empty());
        // The sonar stopped and disconnected: nothing live comes in any more.
        click(w.window, w.find("connectButton"));
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);
        QTRY_VERIFY(w.find("loadButton")->isEnabled());
        QVERIFY(feeder->waitIdle(10000));
        OQ_UI(ui, click(QStringLiteral("mapCoverageClearButton")));
        QTRY_VERIFY(w.messageDialogText().contains(QStringLiteral("覆盖图")));
        w.acceptMessageDialog();
        QTRY_VERIFY(layer->empty());
        QVERIFY(feeder->waitIdle(10000));
        QCoreApplication::processEvents();
        QVERIFY(layer->empty());
        QCOMPARE(layer->pingCount(), 0);

        // The recording played back paints the same area: within what the live
        // survey painted, and along the recording's own track.
        OQ_UI(ui, click(QStringLiteral("loadButton")));
        OQ_UI(ui, chooseFile(dbPath));
        w.mw->fileLoader()->waitForFinished();
        QVERIFY(feeder->waitIdle(10000));
        QTRY_VERIFY(layer->pingCount() >= 55);
        const Painted played = paintedOf(layer);
        QVERIFY2(played.at.size() > 100, qPrintable(QString::number(played.at.size())));
        // The same view (the pane may have changed its size: the replay bar).
        QCOMPARE(map->center(), liveCentre);
        QCOMPARE(map->zoomLevel(), 18.0);
        const QPointF shift = QPointF(live.image.width() - played.image.width(), live.image.height() - played.image.height()) / 2;
        int inLive = 0;
        for (const QPoint& p : played.at)
            inLive += paintedNear(live.image, QPointF(p) + shift) ? 1 : 0;
        // (The replay's navigation starts afresh with the recording: its first
        // pings, placed before two fixes are known, may lie a little apart.)
        QVERIFY2(inLive >= int(played.at.size() * 95 / 100),
                 qPrintable(QStringLiteral("%1 of %2 played-back pixels where live pings painted").arg(inLive).arg(played.at.size())));
        QTRY_VERIFY_WITH_TIMEOUT(raw->pathLength() >= 3, 10000);
        const std::vector<QGeoCoordinate> recorded = pathOf(raw);
        QVERIFY(paintedNear(played.image, map->fromCoordinate(recorded[recorded.size() / 2])));

        // The area to survey through its dialog: a box of 200 m around the line,
        // drawn, covered in part (the badge says how much), holidays beside the
        // swath; then the mosaic saved through its dialog as the survey GeoTIFF.
        const QGeoCoordinate centre = recorded[recorded.size() / 2];
        const QGeoCoordinate sw = centre.atDistanceAndAzimuth(100, 225 - 45).atDistanceAndAzimuth(100, 270);
        const QGeoCoordinate ne = centre.atDistanceAndAzimuth(100, 0).atDistanceAndAzimuth(100, 90);
        const QString areaPath = m_dir.filePath(QStringLiteral("area.geojson"));
        {
            QFile f(areaPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(R"({"type":"Polygon","coordinates":[[[%1,%3],[%2,%3],[%2,%4],[%1,%4],[%1,%3]]]})")
                        .arg(sw.longitude(), 0, 'f', 8).arg(ne.longitude(), 0, 'f', 8)
                        .arg(sw.latitude(), 0, 'f', 8).arg(ne.latitude(), 0, 'f', 8).toUtf8());
        }
        OQ_UI(ui, click(QStringLiteral("mapAreaButton")));
        OQ_UI(ui, chooseFile(areaPath));
        QTRY_VERIFY(layer->areaLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(layer->covered1Percent() > 0, 10000);
        QVERIFY2(layer->covered1Percent() < 90, qPrintable(QString::number(layer->covered1Percent())));
        QVERIFY(!layer->holidayPaths().isEmpty());
        QTRY_VERIFY(w.find("mapCoverageBadge")->isVisible());
        // Drawn on the map: the area's ring and a box per holiday.
        const auto drawn = [&](const char* name) {
            QList<MapPathItem*> out;
            for (QQuickItem* child : map->childItems())
                if (child->objectName() == QLatin1String(name))
                    out << qobject_cast<MapPathItem*>(child);
            return out;
        };
        QTRY_COMPARE(drawn("mapSurveyArea").size(), 1);
        QCOMPARE(drawn("mapSurveyArea").first()->pathLength(), 5);
        QCOMPARE(drawn("mapHoliday").size(), layer->holidayPaths().size());
        QCOMPARE(drawn("mapHoliday").first()->pathLength(), 4);

        const QString tif = m_dir.filePath(QStringLiteral("coverage.tif"));
        w.window->grabWindow();   // the buttons laid out after the area's
        OQ_UI(ui, click(QStringLiteral("mapSaveMosaicButton")));
        OQ_UI(ui, chooseFile(tif));
        QTRY_VERIFY_WITH_TIMEOUT(w.anyTipContains(QStringLiteral("拼图已保存：") + tif), 30000);
        QString why;
        const GeoTiffImage saved = GeoTiffImage::load(tif, &why);
        QVERIFY2(!saved.isNull(), qPrintable(why));
        w.close();
    }
};

QTEST_MAIN(TstCoverageWindow)
#include "tst_coverage_window.moc"
