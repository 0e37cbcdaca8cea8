// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// The map pane against the simulated sonar and the simulator's GPS feed on
// loopback: the raw track line fills, following keeps the newest point in the
// middle, "居中" and "自适应" behave as the operator expects (also with no track
// yet), and a point of interest marked on the sidescan gets its marker on the
// map at its coordinate. Tiles come from an empty local folder: no network.

#include "SimFixture.h"
#include "WindowFixture.h"

#include "netClass/Socket.h"
#include "processClass/RenderParams.h"
#include "processClass/SearchDev.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/InformationCenter.h"
#include "map/MapPathItem.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiRecord.h"
#include "showClass/ScanDisplayManager.h"
#include "map/TileMapItem.h"

#include <QGeoCoordinate>
#include <QJSValue>
#include <QQmlContext>
#include <QTemporaryDir>

#include <cmath>

using namespace WindowFixture;

namespace {

bool samePoint(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    return std::abs(a.latitude() - b.latitude()) < 1e-9 && std::abs(a.longitude() - b.longitude()) < 1e-9;
}

QGeoCoordinate newest(MapPathItem* line)
{
    const QVariantList p = line->path();
    return p.isEmpty() ? QGeoCoordinate() : p.last().value<QGeoCoordinate>();
}

bool inPath(MapPathItem* line, const QGeoCoordinate& c)
{
    for (const QVariant& v : line->path())
        if (samePoint(v.value<QGeoCoordinate>(), c))
            return true;
    return false;
}

// The zoom level that shows every point with 100 m to spare, worked out here
// apart from the map's own script.
double fittedZoom(const QVariantList& paths, double width, double height)
{
    double minLat = 1e9, maxLat = -1e9, minLon = 1e9, maxLon = -1e9;
    for (const QVariant& path : paths)
        for (const QVariant& point : path.toList()) {
            const QVariantMap m = point.toMap();
            minLat = std::min(minLat, m.value("latitude").toDouble());
            maxLat = std::max(maxLat, m.value("latitude").toDouble());
            minLon = std::min(minLon, m.value("longitude").toDouble());
            maxLon = std::max(maxLon, m.value("longitude").toDouble());
        }
    const double cosLat = std::cos((minLat + maxLat) / 2 * M_PI / 180);
    const double widthM = (maxLon - minLon) * 111320 * cosLat + 200;
    const double heightM = (maxLat - minLat) * 110574 + 200;
    const double mpp = std::max(widthM / width, heightM / height);
    return std::log2(156543.03392 * cosLat / mpp);
}

} // namespace

class TstPanelsMap : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_tiles;

    static constexpr double kGpsLatitude = 45.25;
    static constexpr double kGpsLongitude = 10.75;

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        qputenv("OQ_MAP_TILES", m_tiles.path().toLocal8Bit());
    }

    // The map's notices take one line at the top; a click unfolds them, the
    // cross hides them, and hidden they stay at the next start.
    void noticesFoldAndStayHidden()
    {
        for (const bool again : {false, true}) {
            Window w;
            QVERIFY(w.open());
            w.mw->informationCenter()->setProperty("mapVisible", true);
            auto* map = w.find<TileMapItem>("cDrawMap");
            QTRY_VERIFY(map && map->isVisible());
            UiDriver ui(w.window);
            QQuickItem* text = ui.find(QStringLiteral("mapNoticeText"));
            QVERIFY(text);
            if (again) {
                QVERIFY(!text->isVisible());
                OQ_UI(ui, click(QStringLiteral("mapNoticesShowButton")));
                QTRY_VERIFY(text->isVisible());
                w.mw->informationCenter()->setProperty("mapVisible", false);   // as the other tests expect it
                w.close();
                break;
            }
            QVERIFY(text->isVisible());
            QCOMPARE(text->property("lineCount").toInt(), 1);
            QVERIFY(text->property("text").toString().contains(QStringLiteral("非实时")));
            OQ_UI(ui, click(text));
            QTRY_VERIFY(text->property("lineCount").toInt() >= 3);
            OQ_UI(ui, click(text));
            QTRY_COMPARE(text->property("lineCount").toInt(), 1);
            OQ_UI(ui, click(QStringLiteral("mapNoticesHideButton")));
            QTRY_VERIFY(!text->isVisible());
            w.close();
        }
    }

    void trackFollowCentreFitAndMarkers()
    {
        // The sonar and its GPS feed; the window opens the feed's port only later.
        SimFixture sonar(SimOptions::forWindow(), SimFixture::gpsAt(kGpsLatitude, kGpsLongitude));
        Window w;
        QVERIFY(w.open());
        QVERIFY2(sonar.start() && sonar.gpsPort() != 0, sonar.error());
        const quint16 gpsPort = sonar.gpsPort();
        InformationCenter* info = w.mw->informationCenter();
        auto* map = w.find<TileMapItem>("cDrawMap");
        auto* raw = w.find<MapPathItem>("mapRawLine");
        QVERIFY(map && raw);
        QVERIFY(!map->isVisible());

        // The pane shown before any track: the buttons change the follow state only.
        info->setProperty("mapVisible", true);
        QTRY_VERIFY(map->isVisible());
        QCOMPARE(raw->pathLength(), 0);
        const QGeoCoordinate start = map->center();
        QVERIFY(samePoint(start, QGeoCoordinate(39.9042, 116.4074)));
        QCOMPARE(map->zoomLevel(), 13.0);
        QVERIFY(map->property("m_isFitToView").toBool());
        click(w.window, w.find("mapCenterButton"));
        QVERIFY(!map->property("m_isFitToView").toBool());
        QVERIFY(!w.find("mapFitButton")->property("checked").toBool());
        click(w.window, w.find("mapFitButton"));
        QVERIFY(map->property("m_isFitToView").toBool());
        QVERIFY(w.find("mapFitButton")->property("checked").toBool());
        QVERIFY(samePoint(map->center(), start));
        QCOMPARE(map->zoomLevel(), 13.0);
        click(w.window, w.find("mapZoomInButton"));
        QCOMPARE(map->zoomLevel(), 14.0);
        // A zoom asked for ends following (the periodic refit would undo it).
        QVERIFY(!map->property("m_isFitToView").toBool());
        QVERIFY(!w.find("mapFitButton")->property("checked").toBool());
        click(w.window, w.find("mapZoomOutButton"));
        QCOMPARE(map->zoomLevel(), 13.0);
        click(w.window, w.find("mapFitButton"));
        QVERIFY(map->property("m_isFitToView").toBool());

        // Sonar streaming, GPS open on the feed's port.
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));

        QObject* popup = w.gpsPopup();
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
        w.gpsControl("udpIpBox")->setProperty("editText", QStringLiteral("127.0.0.1"));
        type(w.gpsControl("udpPortField"), QString::number(gpsPort));
        click(w.window, w.find("gpsUdpOpenButton"));
        QTRY_VERIFY(info->hasGps());
        QTRY_VERIFY(!popup->property("visible").toBool());

        // The raw line fills with the vessel's positions, and following keeps
        // the newest of them in the middle of the map.
        QTRY_VERIFY_WITH_TIMEOUT(raw->pathLength() >= 5, 15000);
        QTRY_VERIFY(std::abs(newest(raw).latitude() - kGpsLatitude) < 0.01);
        QTRY_VERIFY(samePoint(map->center(), newest(raw)));
        const QPointF middle = map->fromCoordinate(map->center());
        QVERIFY(std::abs(middle.x() - map->width() / 2) < 1e-6 && std::abs(middle.y() - map->height() / 2) < 1e-6);

        // "居中": following stops with the newest point centred.
        map->setZoomLevel(15);
        map->pan(200, 120);
        click(w.window, w.find("mapCenterButton"));
        QVERIFY(!map->property("m_isFitToView").toBool());
        QVERIFY(inPath(raw, map->center()));
        QCOMPARE(map->zoomLevel(), 15.0);
        const QGeoCoordinate held = map->center();
        const int before = raw->pathLength() > 0 ? int(w.mw->devInfo()->frameSerialNum()) : 0;
        QTRY_VERIFY_WITH_TIMEOUT(int(w.mw->devInfo()->frameSerialNum()) > before + 3, 10000);
        QVERIFY(samePoint(map->center(), held)); // new points do not move it now

        // "自适应": following again, re-centred and refitted at once.
        map->setZoomLevel(3);
        click(w.window, w.find("mapFitButton"));
        QVERIFY(map->property("m_isFitToView").toBool());
        QVERIFY(samePoint(map->center(), newest(raw)));
        QVERIFY(map->zoomLevel() != 3.0);
        // The zoom is the fit of every level of the track to the map's size.
        QVariant plain;
        QVERIFY(QMetaObject::invokeMethod(map, "fPlainPaths", Q_RETURN_ARG(QVariant, plain)));
        const QVariantList paths = plain.value<QJSValue>().toVariant().toList();
        QCOMPARE(paths.size(), 18);
        // Points keep arriving from the simulated GPS while the paths are read back,
        // so the track may have grown by a point or two since the fit.
        const double fitted = fittedZoom(paths, map->width(), map->height());
        QVERIFY2(std::abs(fitted - map->zoomLevel()) < 0.05,
                 qPrintable(QString("fit %1, map %2").arg(fitted).arg(map->zoomLevel())));
        // Zooming in while following keeps the zoom through the next refits.
        const double zoomedIn = map->zoomLevel() + 1;
        click(w.window, w.find("mapZoomInButton"));
        QCOMPARE(map->zoomLevel(), zoomedIn);
        QTest::qWait(3500);   // past one refit period
        QCOMPARE(map->zoomLevel(), zoomedIn);
        click(w.window, w.find("mapFitButton"));
        QVERIFY(map->property("m_isFitToView").toBool());

        // A point of interest marked on the sidescan appears on the map at its
        // coordinate, its tip on the point.
        auto* store = qobject_cast<POIImageProvider*>(
            w.engine->rootContext()->contextProperty(QStringLiteral("cPOIImageProvider")).value<QObject*>());
        QVERIFY(store);
        // Rows from before the GPS was opened have no position: the target is
        // marked near the top of the sidescan, on rows received with the fix.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(w.mw->renderParams()->topLatitude - kGpsLatitude) < 0.01, 20000);
        const uint marked = w.mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->devInfo()->frameSerialNum() > marked + 3, 10000);
        QQuickItem* side = w.find("cShowImageSidescan");
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier,
                          side->mapToScene(QPointF(side->width() / 2, 10)).toPoint());
        QTRY_VERIFY(w.mw->scanDisplayManager()->isSelectPoiPoint());
        click(w.window, w.find("poiAddButton"));
        QTRY_COMPARE(store->fGetPoiCount(), 1);
        const int id = store->poiIdAt(0);
        const PoiRecord* record = store->findPoi(id);
        QVERIFY(record);
        const QGeoCoordinate poi(record->latitude, record->longitude);
        QVERIFY(poi.isValid());
        QQuickItem* marker = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem* child : map->childItems())
                if (child->property("poiId").isValid() && child->property("poiId").toInt() == id)
                    marker = child;
            return marker != nullptr;
        }());
        QVERIFY(QMetaObject::invokeMethod(map, "fFitToView", Q_ARG(QVariant, false)));
        QTRY_VERIFY([&] {
            const QPointF at = map->fromCoordinate(poi);
            const QPointF tip = marker->position() + marker->property("tip").toPointF();
            return std::abs(at.x() - tip.x()) < 1e-3 && std::abs(at.y() - tip.y()) < 1e-3;
        }());
        // Active under the same rule as the list.
        ScanDisplayManager* m = w.mw->scanDisplayManager();
        m->setCurActivePoi(id);
        m->setIsSelectActivePoi(true);
        QTRY_VERIFY(marker->property("isActive").toBool());
        m->setIsSelectActivePoi(false);
        QTRY_VERIFY(!marker->property("isActive").toBool());

        // The footprint of the visible sidescan lies near the vessel.
        auto* footprint = w.find<MapPathItem>("mapFootprint");
        QVERIFY(footprint);
        QTRY_COMPARE(footprint->pathLength(), 4);
        QVERIFY(std::abs(footprint->path().first().value<QGeoCoordinate>().latitude() - kGpsLatitude) < 0.01);
        // It is an outline: what lies under its middle looks the same without it.
        {
            QVERIFY(QMetaObject::invokeMethod(map, "fFitToView", Q_ARG(QVariant, false)));
            QPointF mid;
            for (const QVariant& c : footprint->path())
                mid += map->fromCoordinate(c.value<QGeoCoordinate>()) / 4.0;
            const QPoint at = map->mapToScene(mid).toPoint();
            QVERIFY(QRectF(0, 0, w.window->width(), w.window->height()).contains(at));
            const QColor with = w.window->grabWindow().pixelColor(at);
            footprint->setVisible(false);
            const QColor without = w.window->grabWindow().pixelColor(at);
            footprint->setVisible(true);
            QCOMPARE(with, without);
        }

        // The swath's edges show: blue lines half a swath beside the track.
        {
            MapPathItem* edge = nullptr;
            QTRY_VERIFY([&] {
                for (MapPathItem* l : map->findChildren<MapPathItem*>())
                    if (l->objectName().startsWith(QLatin1String("mapLeftEdge"))
                        && (!edge || l->pathLength() > edge->pathLength()))
                        edge = l;
                return edge && edge->pathLength() >= 2;
            }());
            const QGeoCoordinate end = edge->path().last().value<QGeoCoordinate>();
            const double range = w.mw->devInfo()->maxDist();
            QVERIFY(range > 0);
            QVERIFY2(std::abs(end.distanceTo(newest(raw)) - range) < 0.2 * range + 5,
                     qPrintable(QStringLiteral("edge %1 m from the track, range %2 m").arg(end.distanceTo(newest(raw))).arg(range)));
            map->setCenter(end);
            footprint->setVisible(false);   // it outlines the newest part of the swath
            QTest::qWait(100);
            const QPoint at = map->mapToScene(map->fromCoordinate(end)).toPoint();
            const QImage shot = w.window->grabWindow();
            footprint->setVisible(true);
            bool blue = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QColor c = shot.pixelColor(at + QPoint(dx, dy));
                    blue = blue || (c.blue() > c.red() + 80 && c.blue() > 150);
                }
            QVERIFY2(blue, qPrintable(shot.pixelColor(at).name()));
        }

        // "清除" empties the track.
        click(w.window, w.find("mapClearButton"));
        keepPicture(w.window, QStringLiteral("map_pane.png"));
        QCOMPARE(map->networkRequestCount(), 0);
        w.close();
    }
};

QTEST_MAIN(TstPanelsMap)
#include "tst_panels_map.moc"
