// ctest-runs-gdal
// The map's coverage layer: tile images painted where they lie (also across the
// 180th meridian), in the window too, replaced, taken away and cleared batch by batch;
// its feeder mosaics the pings it is handed on a thread of its own, hands the
// changed tiles over as images placed on the map, shows the newest ping of a
// line although no next ping comes, and forgets everything on clear.

#include "DbFixture.h"

#include "geo/WebMercator.h"
#include "map/CoverageFeeder.h"
#include "map/MapCoverageItem.h"
#include "map/TileMapItem.h"
#include "survey/GeoTiffImage.h"

#include <QGeoCoordinate>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

struct MapWindow
{
    QQuickWindow window;
    TileMapItem* map = nullptr;
    MapCoverageItem* layer = nullptr;

    MapWindow(const QGeoCoordinate& centre, double zoom)
    {
        window.resize(712, 484);
        auto* pane = new QQuickItem(window.contentItem());
        pane->setPosition(QPointF(200, 100));
        pane->setSize(QSizeF(512, 384));
        pane->setClip(true);
        map = new TileMapItem(pane);
        map->setSize(QSizeF(512, 384));
        map->setZoomLevel(zoom);
        map->setCenter(centre);
        map->setTileUrlTemplate(QString());
        auto* status = static_cast<QQmlParserStatus*>(map);
        status->classBegin();
        status->componentComplete();
        layer = new MapCoverageItem;
        layer->setParentItem(map);   // as the QML engine sets it
        layer->setParent(map);       // and owned by the map
    }

    QPoint sceneAt(double lat, double lon) const
    {
        return map->mapToScene(map->fromCoordinate(QGeoCoordinate(lat, lon))).toPoint();
    }

    // Alpha of the layer where a coordinate lies on the map (-1 outside the view).
    int alphaAt(const QImage& image, double lat, double lon) const
    {
        const QPointF p = map->fromCoordinate(QGeoCoordinate(lat, lon));
        if (!image.rect().contains(p.toPoint()))
            return -1;
        return qAlpha(image.pixel(p.toPoint()));
    }
};

// A plain opaque tile covering the box from (west, north) to (east, south) in degrees.
CoverageTile plainTile(int64_t key, double west, double north, double east, double south)
{
    CoverageTile t;
    t.key = key;
    t.image = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    t.image.fill(QColor(200, 200, 200));
    const WebMercator::Point a = WebMercator::toUnit(north, west), b = WebMercator::toUnit(south, east);
    // As the feeder keeps them: on the copy of the world of the west edge.
    t.unit = QRectF(a.x, a.y, b.x - a.x + (b.x < a.x ? 1.0 : 0.0), b.y - a.y);
    return t;
}

CoverageBatch batchOf(std::vector<CoverageTile> tiles, bool cleared = false)
{
    CoverageBatch b;
    b.tiles = std::move(tiles);
    b.cleared = cleared;
    return b;
}

int64_t wallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A ping of a line running north from (45, 10) at 2 m/s, 15 pings a second, two
// channels of 400 samples 0.1 m apart (40 m a side), an even seabed.
struct Survey
{
    static constexpr double kLat = 45.0, kLon = 10.0;
    static constexpr double kPeriod = 1.0 / 15.0;
    int64_t t0 = wallUs();
    std::vector<uint8_t> samples = std::vector<uint8_t>(800, 120);
    ZkSideScanSDK::packageInfo header = headerOf();

    static ZkSideScanSDK::packageInfo headerOf()
    {
        DbFixture::Frame f;
        f.channels = 2;
        f.rows = 400;
        f.rowsPerPacket = 400;
        f.maxDist = 40.0f;
        f.distReso = 0.1f;
        return DbFixture::headerOf(f, 0);
    }

    ScanRow row(int i) const
    {
        ScanRow r;
        r.frameNumber = uint32_t(i + 1);
        r.rowStride = 2;
        r.sampleCount = 400;
        r.range = 40.0;
        r.rangeResolution = 0.1;
        r.speed = 2.0;
        r.latitude = latitudeOf(i);
        r.longitude = kLon;
        r.heading = 0.0;
        r.pingPeriod = kPeriod;
        r.receptionUs = t0 + int64_t(i * kPeriod * 1e6);
        return r;
    }
    static double latitudeOf(int i) { return kLat + (i * 2.0 * kPeriod) / 111132.0; }
    void tap(CoverageFeeder& feeder, int i) const
    {
        feeder.tapPing(row(i), header, samples.data(), samples.size(), PingTap::Source::Live);
    }
};

} // namespace

class TstCoverage : public QObject
{
    Q_OBJECT

private slots:
    // A tile is painted at its corners' place on the copy of the world nearest
    // the view: beside the antimeridian too, on the side the view looks at.
    void tilesPaintWhereTheyLie_data()
    {
        QTest::addColumn<double>("centreLon");
        QTest::addColumn<double>("west");
        QTest::newRow("mid-ocean") << 10.0 << 9.995;
        QTest::newRow("west of the 180th meridian, seen from the east") << -179.999 << 179.992;
        QTest::newRow("east of it, seen from the west") << 179.996 << -179.998;
    }
    void tilesPaintWhereTheyLie()
    {
        QFETCH(double, centreLon);
        QFETCH(double, west);
        MapWindow w(QGeoCoordinate(45.0, centreLon), 15);
        const double east = west + 0.004;
        w.layer->accept(batchOf({plainTile(1, west, 45.002, east, 44.998)}));
        QCOMPARE(w.layer->tileCount(), 1);
        const QImage shown = w.layer->grabLayer();
        const double middle = west + 0.002;
        QCOMPARE(w.alphaAt(shown, 45.0, middle), 255);
        // Beside the tile (in view, nothing there).
        QCOMPARE(w.alphaAt(shown, 45.0, west - 0.002), 0);
        QCOMPARE(w.alphaAt(shown, 45.003, middle), 0);

        // The window shows the same, through the scene graph: a layer turned on
        // after the first frame, a pan, and a tile that comes while it shows
        // (the map stands off the window's corner, in a clipping pane).
        w.layer->setVisible(false);
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.window.grabWindow();
        w.layer->setVisible(true);
        const QColor tile(200, 200, 200);
        QImage frame = w.window.grabWindow();
        QCOMPARE(frame.pixelColor(w.sceneAt(45.0, middle)), tile);
        QVERIFY(frame.pixelColor(w.sceneAt(45.0, west - 0.002)) != tile);
        w.map->pan(7, 3);
        frame = w.window.grabWindow();
        QCOMPARE(frame.pixelColor(w.sceneAt(45.0, middle)), tile);
        w.layer->accept(batchOf({plainTile(2, west, 44.998, east, 44.996)}));
        frame = w.window.grabWindow();
        QCOMPARE(frame.pixelColor(w.sceneAt(44.997, middle)), tile);
        QCOMPARE(frame.pixelColor(w.sceneAt(45.0, middle)), tile);
    }

    // A later image of a tile replaces it, a null one takes it away, and a
    // cleared batch removes everything handed before.
    void batchesReplaceRemoveAndClear()
    {
        MapWindow w(QGeoCoordinate(45.0, 10.0), 15);
        QSignalSpy changed(w.layer, &MapCoverageItem::contentChanged);
        w.layer->accept(batchOf({plainTile(1, 9.996, 45.002, 9.999, 44.998), plainTile(2, 10.001, 45.002, 10.004, 44.998)}));
        QCOMPARE(w.layer->tileCount(), 2);
        QVERIFY(!w.layer->empty());
        QCOMPARE(changed.count(), 1);

        CoverageTile gone;
        gone.key = 1;
        w.layer->accept(batchOf({gone}));
        QImage shown = w.layer->grabLayer();
        QCOMPARE(w.layer->tileCount(), 1);
        QCOMPARE(w.alphaAt(shown, 45.0, 9.9975), 0);
        QCOMPARE(w.alphaAt(shown, 45.0, 10.0025), 255);

        w.layer->accept(batchOf({plainTile(3, 9.996, 45.002, 9.999, 44.998)}, true));
        shown = w.layer->grabLayer();
        QCOMPARE(w.layer->tileCount(), 1);
        QCOMPARE(w.alphaAt(shown, 45.0, 9.9975), 255);
        QCOMPARE(w.alphaAt(shown, 45.0, 10.0025), 0);
    }

    // Pings handed over are mosaicked on the feeder's own thread; the tiles they
    // drew come back as images that paint along the track and nowhere beyond
    // the swath. Clear empties the mosaic.
    void feederMosaicsOffTheCallersThread()
    {
        CoverageFeeder feeder;
        QVERIFY(feeder.workerThread() != std::this_thread::get_id());
        QVERIFY(feeder.workerThread() != std::thread::id());
        const Survey survey;
        for (int i = 0; i < 60; ++i)
            survey.tap(feeder, i);
        QVERIFY(feeder.waitIdle(10000));
        QCOMPARE(feeder.pingsMerged(), uint64_t(60));
        QCOMPARE(feeder.pingsDropped(), uint64_t(0));
        QCOMPARE(feeder.epsg(), 32632);

        CoverageBatch batch = feeder.takeBatch();
        QVERIFY(!batch.tiles.empty());
        QCOMPARE(batch.pings, uint64_t(60));
        QVERIFY(batch.oldestArrivalUs >= survey.t0 && batch.newestArrivalUs >= batch.oldestArrivalUs);
        MapWindow w(QGeoCoordinate(Survey::latitudeOf(30), Survey::kLon), 19);
        w.layer->accept(std::move(batch));
        const QImage shown = w.layer->grabLayer();
        const double metreLon = 1.0 / (111320.0 * std::cos(Survey::kLat * M_PI / 180.0));
        for (int i : {5, 30, 55}) {
            const double lat = Survey::latitudeOf(i);
            QVERIFY2(w.alphaAt(shown, lat, Survey::kLon) > 0, qPrintable(QStringLiteral("track at ping %1").arg(i)));
            QVERIFY(w.alphaAt(shown, lat, Survey::kLon + 30 * metreLon) > 0);   // within the swath
            QVERIFY(w.alphaAt(shown, lat, Survey::kLon - 30 * metreLon) > 0);
            QCOMPARE(w.alphaAt(shown, lat, Survey::kLon + 48 * metreLon), 0);   // beyond its 40 m
            QCOMPARE(w.alphaAt(shown, lat, Survey::kLon - 48 * metreLon), 0);
        }
        // Before the first ping nothing.
        QCOMPARE(w.alphaAt(shown, Survey::latitudeOf(-8), Survey::kLon), 0);

        feeder.clear();
        QVERIFY(feeder.waitIdle(10000));
        batch = feeder.takeBatch();
        QVERIFY(batch.cleared);
        QCOMPARE(batch.pings, uint64_t(0));
        QVERIFY(batch.tiles.empty());
        w.layer->accept(std::move(batch));
        QVERIFY(w.layer->empty());
        QCOMPARE(feeder.epsg(), 0);
    }

    // An area loaded beside the survey: its coverage and the holidays of it
    // (beyond the swath on both sides) are worked out as pings come; a file
    // that is no area is refused with a reason and the area shown stays. The
    // mosaic so far saves as the survey's GeoTIFF, where the pings lie.
    void areaHolidaysAndSave()
    {
        QTemporaryDir dir;
        const double metreLon = 1.0 / (111320.0 * std::cos(Survey::kLat * M_PI / 180.0));
        // 120 m across the track (the swath covers 80 m of it), along pings 10 to 50.
        const double w = Survey::kLon - 60 * metreLon, e = Survey::kLon + 60 * metreLon;
        const double s = Survey::latitudeOf(10), n = Survey::latitudeOf(50);
        const QString area = dir.filePath("area.geojson");
        {
            QFile f(area);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                                   R"("geometry":{"type":"Polygon","coordinates":[[[%1,%3],[%2,%3],[%2,%4],[%1,%4],[%1,%3]]]}}]})")
                        .arg(w, 0, 'f', 9).arg(e, 0, 'f', 9).arg(s, 0, 'f', 9).arg(n, 0, 'f', 9).toUtf8());
        }
        CoverageFeeder feeder;
        QSignalSpy changed(&feeder, &CoverageFeeder::areaChanged);
        feeder.loadArea(area);
        QVERIFY(changed.wait(10000));
        CoverageAreaReport r = feeder.areaReport();
        QVERIFY(r.loaded);
        QCOMPARE(int(r.rings.size()), 1);
        QVERIFY(!r.analysed);   // nothing surveyed yet

        const Survey survey;
        for (int i = 0; i < 60; ++i)
            survey.tap(feeder, i);
        // The analysis of the whole line, after its last ping.
        QVERIFY(QTest::qWaitFor([&] { return feeder.areaReport().analysed && feeder.areaReport().pings == 60; }, 10000));
        r = feeder.areaReport();
        QVERIFY2(r.covered1Percent > 60 && r.covered1Percent < 72, qPrintable(QString::number(r.covered1Percent)));
        QCOMPARE(r.covered2Percent, 0.0);
        QCOMPARE(int(r.holidays.size()), 2);
        for (const auto& box : r.holidays) {
            double lonMid = 0;
            for (const QPointF& c : box)
                lonMid += c.x() / 4;
            // 20 m strips beside the swath's 40 m, one each side.
            QVERIFY2(std::abs(std::abs(lonMid - Survey::kLon) / metreLon - 50) < 3,
                     qPrintable(QString::number((lonMid - Survey::kLon) / metreLon)));
        }

        feeder.loadArea(dir.filePath("missing.geojson"));
        QVERIFY(QTest::qWaitFor([&] { return !feeder.areaReport().error.isEmpty(); }, 10000));
        QVERIFY(feeder.areaReport().loaded);
        QCOMPARE(int(feeder.areaReport().rings.size()), 1);

        const QString tif = dir.filePath("survey.tif");
        QSignalSpy saved(&feeder, &CoverageFeeder::sigSaved);
        QVERIFY(feeder.save(tif));
        QVERIFY(saved.wait(20000));
        QVERIFY2(saved.first().at(0).toBool(), qPrintable(saved.first().at(1).toString()));
        QString why;
        const GeoTiffImage image = GeoTiffImage::load(tif, &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        double lat = 0, lon = 0;
        for (const QPointF& c : image.corners) {
            lon += c.x() / 4;
            lat += c.y() / 4;
        }
        QVERIFY(std::abs(lon - Survey::kLon) / metreLon < 3);
        QVERIFY(std::abs(lat - Survey::latitudeOf(30)) * 111132 < 3);
    }

    // A survey run without a break: north, turn, back south 20 m to the east.
    // The legs are lines of their own, so the ground both covered is counted
    // twice, as two recordings would be.
    void legsRunWithoutABreakCountTwice()
    {
        QTemporaryDir dir;
        const double metreLon = 1.0 / (111320.0 * std::cos(Survey::kLat * M_PI / 180.0));
        const double w = Survey::kLon + 2 * metreLon, e = Survey::kLon + 18 * metreLon;
        const double s = Survey::latitudeOf(15), n = Survey::latitudeOf(45);
        const QString area = dir.filePath("overlap.geojson");
        {
            QFile f(area);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral(R"({"type":"Polygon","coordinates":[[[%1,%3],[%2,%3],[%2,%4],[%1,%4],[%1,%3]]]})")
                        .arg(w, 0, 'f', 9).arg(e, 0, 'f', 9).arg(s, 0, 'f', 9).arg(n, 0, 'f', 9).toUtf8());
        }
        CoverageFeeder feeder;
        QSignalSpy changed(&feeder, &CoverageFeeder::areaChanged);
        feeder.loadArea(area);
        QVERIFY(changed.wait(10000));
        QVERIFY2(feeder.areaReport().loaded, qPrintable(feeder.areaReport().error));
        const Survey survey;
        for (int i = 0; i < 60; ++i)
            survey.tap(feeder, i);
        for (int i = 0; i < 60; ++i) {
            ScanRow r = survey.row(60 + i);
            r.latitude = Survey::latitudeOf(59 - i);
            r.longitude = Survey::kLon + 20 * metreLon;
            r.heading = 180.0;
            feeder.tapPing(r, survey.header, survey.samples.data(), survey.samples.size(), PingTap::Source::Live);
        }
        QVERIFY(QTest::qWaitFor([&] { return feeder.areaReport().analysed && feeder.areaReport().pings == 120; }, 10000));
        QVERIFY2(feeder.areaReport().covered2Percent > 90, qPrintable(QString::number(feeder.areaReport().covered2Percent)));
        QCOMPARE(feeder.areaReport().covered1Percent, 100.0);
    }

    // The engine draws a ping once the next one of its line comes; when none
    // comes the line is drawn to its end, so the newest ping shows too.
    void newestPingShowsWithoutASuccessor()
    {
        CoverageFeeder feeder;
        const Survey survey;
        survey.tap(feeder, 0);
        survey.tap(feeder, 1);
        QVERIFY(feeder.waitIdle(10000));
        const CoverageBatch batch = feeder.takeBatch();
        QVERIFY(!batch.tiles.empty());
        QCOMPARE(batch.pings, uint64_t(2));
        QCOMPARE(batch.oldestArrivalUs, survey.row(0).receptionUs);
        QCOMPARE(batch.newestArrivalUs, survey.row(1).receptionUs);
    }
};

QTEST_MAIN(TstCoverage)
#include "tst_coverage.moc"
