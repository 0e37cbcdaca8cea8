// The map item: Mercator geometry, coordinate <-> pixel round trips, tiles from a
// local folder without any network request, tiles from a loopback HTTP server
// with the program's User-Agent, and paths placed where the map puts them.
#include "map/MapPathItem.h"
#include "map/TileMapItem.h"
#include "geo/WebMercator.h"

#include <QGeoCoordinate>
#include <QImage>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The column goes into red and the row into green, so a tile drawn in the wrong column or row, or
// with x and y swapped, shows a different colour. Zoom 2 has x and y from 0 to 3, which give 40,
// 90, 140 and 190; x = 5 would give 290, above the 255 that QColor accepts.
QColor tileColor(int x, int y)
{
    return QColor(40 + x * 50, 40 + y * 50, 200);
}

// A folder of z/x/y.png tiles at zoom 2, each a plain colour of its own.
void writeTiles(const QString& root, int z)
{
    // Zoom z has 2^z tiles a side: z = 2 gives n = 4 and 16 files.
    const int n = 1 << z;
    for (int x = 0; x < n; ++x) {
        // QImage::save() creates no folders, so the z/x folder has to exist before the column's
        // tiles are written.
        QDir().mkpath(QStringLiteral("%1/%2/%3").arg(root).arg(z).arg(x));
        for (int y = 0; y < n; ++y) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(tileColor(x, y));
            // A failed QVERIFY records the failure but returns from this helper alone; the calling
            // test carries on.
            QVERIFY(tile.save(QStringLiteral("%1/%2/%3/%4.png").arg(root).arg(z).arg(x).arg(y)));
        }
    }
}

// A window with one map filling it, set up in the constructor. It is not shown: a test that grabs
// pixels calls show() and waits for exposure itself, while tile loading can be tested without
// either.
struct MapWindow
{
    QQuickWindow window;
    TileMapItem* map = nullptr;

    MapWindow(const QString& folder, const QString& url, double zoom)
    {
        window.resize(512, 384);
        map = new TileMapItem(window.contentItem());
        map->setSize(QSizeF(512, 384));
        map->setZoomLevel(zoom);
        map->setCenter(QGeoCoordinate(0, 0));
        map->setTileFolder(folder);
        map->setTileUrlTemplate(url);
        // As the QML engine does after setting the properties.
        auto* status = static_cast<QQmlParserStatus*>(map);
        // An item created with new gets these calls from nobody, so they are made by hand once
        // size, view, folder and URL are all set.
        status->classBegin();
        status->componentComplete();
    }
};

// The smallest HTTP server that answers every GET with one PNG and keeps the
// request heads it saw.
class TileServer : public QObject
{
public:
    QTcpServer server;
    // Request heads in order of arrival, without the blank line that ends them.
    QList<QByteArray> heads;
    // Encoded once in start() and sent as the answer to whatever path is asked for.
    QByteArray png;
    bool silent = false; // takes requests and never answers

    bool start()
    {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(QColor(10, 200, 30));
        // The buffer writes straight into png, so png.size() is the right Content-Length from here
        // on.
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        tile.save(&buf, "PNG");
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, hence the loop until
            // null.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // TCP may split a request head over several reads, so each socket has its own
                    // buffer, reached through a pointer kept in its "buf" property.
                    QByteArray& pending = *reinterpret_cast<QByteArray*>(s->property("buf").value<void*>());
                    pending += s->readAll();
                    int end;
                    // One read may also hold several heads; the loop takes each complete one and
                    // leaves an unfinished rest for the next readyRead.
                    while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
                        heads.append(pending.left(end));
                        // The 4 is the length of the blank-line marker. Request bodies are not
                        // handled, which is enough for GET.
                        pending.remove(0, end + 4);
                        // The head is already recorded and removed here, so a silent server still
                        // shows how many requests reached it.
                        if (silent)
                            continue;
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: max-age=86400\r\nContent-Length: "
                                 + QByteArray::number(png.size()) + "\r\n\r\n" + png);
                    }
                });
                auto* pending = new QByteArray;
                s->setProperty("buf", QVariant::fromValue(static_cast<void*>(pending)));
                // The buffer is freed with its socket, whether that goes through deleteLater()
                // after a disconnect or together with the QTcpServer that owns it.
                connect(s, &QObject::destroyed, [pending] { delete pending; });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, so several servers can run at once; tests read
        // it back with serverPort().
        return server.listen(QHostAddress::LocalHost, 0);
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot of the same name.
class TstTileMap : public QObject
{
    Q_OBJECT
private slots:
    void mercatorKnownPoints_data();
    void mercatorKnownPoints();
    void roundTrip_data();
    void roundTrip();
    void panKeepsScale();
    void localTilesWithoutNetwork();
    void coarserTileStandsInForMissingOnes();
    void networkTilesCarryUserAgent();
    void newServerAfterOneThatHangs();
    void pathFollowsMap();
    void longLineIsDrawnWhole();
};

void TstTileMap::mercatorKnownPoints_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // The world is a square of 256 * 2^zoom pixels with its origin in the north-west, so 0,0 lies
    // at half of 256.
    QTest::newRow("origin z0") << 0.0 << 0.0 << 0.0 << 128.0 << 128.0;
    QTest::newRow("north-west corner z1") << WebMercator::kMaxLatitude << -180.0 << 1.0 << 0.0 << 0.0;
    QTest::newRow("south-east corner z3") << -WebMercator::kMaxLatitude << 180.0 << 3.0 << 2048.0 << 2048.0;
    // (90 + 180) / 360 * 1024 = 768, and the equator is at half of 1024.
    QTest::newRow("lon 90 z2") << 0.0 << 90.0 << 2.0 << 768.0 << 512.0;
    // Beyond the square the latitude is clamped to its edge.
    QTest::newRow("pole clamps") << 89.9 << 0.0 << 0.0 << 128.0 << 0.0;
}

void TstTileMap::mercatorKnownPoints()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, zoom);
    QFETCH(double, x);
    QFETCH(double, y);
    const WebMercator::Point p = WebMercator::toWorld(lat, lon, zoom);
    QVERIFY2(std::abs(p.x - x) < 1e-6, qPrintable(QString::number(p.x)));
    QVERIFY2(std::abs(p.y - y) < 1e-6, qPrintable(QString::number(p.y)));
}

void TstTileMap::roundTrip_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("centerLat");
    QTest::addColumn<double>("centerLon");
    QTest::newRow("z3 world") << 3.0 << 0.0 << 0.0;
    QTest::newRow("z5 Beijing") << 5.0 << 39.9042 << 116.4074;
    QTest::newRow("z13 Beijing") << 13.0 << 39.9042 << 116.4074;
    QTest::newRow("z17.3 south-west") << 17.3 << -33.86 << -70.65;
    // The world is 536870912 px wide here, so the 0.0001 degrees left to the date line are about
    // 149 px: grid points 170.5 px or more to the right of the centre lie beyond it.
    QTest::newRow("z21 date line") << 21.0 << 10.0 << 179.9999;
}

void TstTileMap::roundTrip()
{
    QFETCH(double, zoom);
    QFETCH(double, centerLat);
    QFETCH(double, centerLon);
    TileMapItem map;
    map.setSize(QSizeF(800, 600));
    map.setZoomLevel(zoom);
    map.setCenter(QGeoCoordinate(centerLat, centerLon));
    QCOMPARE(map.zoomLevel(), zoom);
    QVERIFY(std::abs(map.center().latitude() - centerLat) < 1e-9);
    QVERIFY(std::abs(map.center().longitude() - centerLon) < 1e-9);
    // The centre of the item is the centre coordinate.
    const QPointF c = map.fromCoordinate(QGeoCoordinate(centerLat, centerLon));
    QVERIFY(std::abs(c.x() - 400) < 1e-6 && std::abs(c.y() - 300) < 1e-6);
    // At zoom 5 the world is 8192 px wide, so the step is 200 * 360 / 8192, about 8.8 degrees of
    // longitude.
    const double stepDeg = 200.0 * 360.0 / WebMercator::worldSize(zoom); // about 200 px
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            // The 5 x 5 grid spans x 59 to 741 and y 39.5 to 560.5, all within the 800 x 600 item.
            const QPointF px(400 + i * 170.5, 300 + j * 130.25);
            const QGeoCoordinate g = map.toCoordinate(px);
            const QPointF back = map.fromCoordinate(g);
            QVERIFY2(std::abs(back.x() - px.x()) < 1e-6 && std::abs(back.y() - px.y()) < 1e-6,
                     qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(px.x()).arg(px.y()).arg(back.x()).arg(back.y())));
            // The opposite direction, coordinate to pixel and back, is left out at zoom 3, where
            // the step grows to about 35 degrees.
            if (zoom >= 5) {
                // remainder() folds the longitude into -180..180, so 180.0001 becomes -179.9999
                // before it goes into a QGeoCoordinate.
                const QGeoCoordinate k(centerLat + j * stepDeg * 0.3,
                                       std::remainder(centerLon + i * stepDeg * 0.4, 360.0));
                const QGeoCoordinate k2 = map.toCoordinate(map.fromCoordinate(k));
                QVERIFY2(std::abs(k2.latitude() - k.latitude()) < 1e-9,
                         qPrintable(QStringLiteral("%1 -> %2").arg(k.latitude(), 0, 'g', 17).arg(k2.latitude(), 0, 'g', 17)));
                // Longitudes are compared modulo 360, as -180 and 180 are the same meridian.
                QVERIFY(std::abs(std::remainder(k2.longitude() - k.longitude(), 360.0)) < 1e-9);
            }
        }
}

void TstTileMap::panKeepsScale()
{
    TileMapItem map;
    map.setSize(QSizeF(400, 400));
    map.setZoomLevel(10);
    map.setCenter(QGeoCoordinate(30, 120));
    const QGeoCoordinate before = map.toCoordinate(QPointF(250, 180));
    // The view moves by the given pixels and the content the other way: 250 - 50 = 200 and 180 +
    // 20 = 200.
    map.pan(50, -20);
    const QPointF moved = map.fromCoordinate(before);
    QVERIFY(std::abs(moved.x() - 200) < 1e-6);
    QVERIFY(std::abs(moved.y() - 200) < 1e-6);
}

void TstTileMap::localTilesWithoutNetwork()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeTiles(dir.path(), 2);
    TileServer server; // counts as a tile server would: it must see nothing
    QVERIFY(server.start());
    const QString url = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.server.serverPort());

    // Both sources are set, so the map could ask the server; the folder has to win.
    MapWindow w(dir.path(), url, 2);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // 512 x 384 around the centre of a 1024-pixel world: tiles x 1..2, y 1..2.
    QTRY_COMPARE(w.map->loadedTileCount(), 4);
    QCOMPARE(w.map->networkRequestCount(), 0);
    QVERIFY(server.heads.isEmpty());

    const QImage shot = w.window.grabWindow();
    // The window centre is the corner where the four tiles meet, so 20 px to either side lands
    // well inside a known tile.
    QCOMPARE(shot.pixelColor(256 + 20, 192 + 20), tileColor(2, 2));
    QCOMPARE(shot.pixelColor(256 - 20, 192 - 20), tileColor(1, 1));
    QCOMPARE(shot.pixelColor(256 + 20, 192 - 20), tileColor(2, 1));
}

void TstTileMap::coarserTileStandsInForMissingOnes()
{
    // Tiles prepared down to zoom 2 only; the view is at zoom 4.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeTiles(dir.path(), 2);
    MapWindow w(dir.path(), QString(), 4);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The world is 4096 px wide at zoom 4 and a zoom 2 tile covers 1024 px of it, so tiles 1 and 2
    // still meet at the window centre and the same pixels can be checked.
    QTRY_VERIFY(w.map->loadedTileCount() >= 4);
    const QImage shot = w.window.grabWindow();
    QCOMPARE(shot.pixelColor(256 + 20, 192 + 20), tileColor(2, 2));
    QCOMPARE(shot.pixelColor(256 - 20, 192 - 20), tileColor(1, 1));
    QCOMPARE(shot.pixelColor(256 - 20, 192 + 20), tileColor(1, 2));
    QCOMPARE(w.map->networkRequestCount(), 0);
}

void TstTileMap::networkTilesCarryUserAgent()
{
    TileServer server;
    QVERIFY(server.start());
    const QString url = QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server.server.serverPort());
    MapWindow w(QString(), url, 1);
    // z1 world is 512 px wide: every one of its four tiles is visible.
    QTRY_COMPARE(w.map->loadedTileCount(), 4);
    QCOMPARE(w.map->networkRequestCount(), 4);
    QCOMPARE(server.heads.size(), 4);
    QStringList paths;
    for (const QByteArray& head : server.heads) {
        // The second word of "GET /1/0/0.png HTTP/1.1" is the path.
        paths << QString::fromLatin1(head.split(' ').value(1));
        // Header names ignore case, so the head is lowered before the search.
        QVERIFY2(head.toLower().contains("user-agent: orlenquistersidescan/"), head.constData());
    }
    // Requests may arrive in any order; sorting makes the list comparable.
    paths.sort();
    QCOMPARE(paths, QStringList({"/1/0/0.png", "/1/0/1.png", "/1/1/0.png", "/1/1/1.png"}));
}

void TstTileMap::newServerAfterOneThatHangs()
{
    TileServer hanging;
    hanging.silent = true;
    QVERIFY(hanging.start());
    TileServer good;
    QVERIFY(good.start());
    MapWindow w(QString(), QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(hanging.server.serverPort()), 1);
    // Waiting for both heads makes sure the downloads are under way before the template changes.
    QTRY_COMPARE(hanging.heads.size(), 2); // two downloads at a time, both stuck
    // The stuck downloads must not hold their two places, or the new server would get no request.
    w.map->setTileUrlTemplate(QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(good.server.serverPort()));
    QTRY_COMPARE(w.map->loadedTileCount(), 4);
    // Four requests for four tiles: none is fetched twice.
    QCOMPARE(good.heads.size(), 4);
}

void TstTileMap::pathFollowsMap()
{
    QQuickWindow window;
    window.resize(400, 300);
    auto* map = new TileMapItem(window.contentItem());
    map->setSize(QSizeF(400, 300));
    map->setTileUrlTemplate(QString());
    map->setZoomLevel(14);
    map->setCenter(QGeoCoordinate(30, 120));
    auto* line = new MapPathItem(map);
    line->setParentItem(map);
    QVariantList path;
    path << QVariant::fromValue(QGeoCoordinate(30, 120)) << QVariant::fromValue(QGeoCoordinate(30.001, 120.002))
         << QVariant() /* ignored */;
    line->setPath(path);
    QCOMPARE(line->pathLength(), 2);
    // A failed check inside the lambda returns from the lambda alone, so later steps still run.
    auto check = [&] {
        const QVariantList pts = line->screenPoints();
        QCOMPARE(pts.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QPointF p = pts[i].toPointF();
            const QPointF q = map->fromCoordinate(path[i].value<QGeoCoordinate>());
            QVERIFY(std::abs(p.x() - q.x()) < 1e-9 && std::abs(p.y() - q.y()) < 1e-9);
        }
        // The item covers the visible part of the path.
        const QPointF first = map->fromCoordinate(path[0].value<QGeoCoordinate>());
        const QRectF covered(line->position(), line->size());
        // The item may be clipped to the view, so the first point has to be covered only while it
        // is in view.
        if (QRectF(0, 0, 400, 300).contains(first))
            QVERIFY(covered.contains(first));
    };
    check();
    // The first point moves from the centre 200,150 to 100,110, still in view.
    map->pan(100, 40);
    check();
    map->setZoomLevel(16.5);
    check();
    // Off screen: nothing to paint.
    map->setCenter(QGeoCoordinate(-30, -60));
    QCOMPARE(line->size(), QSizeF(0, 0));
}

void TstTileMap::longLineIsDrawnWhole()
{
    // 1000 points west to east through the middle, many of them closer than a
    // pixel: the line must show without gaps wherever it crosses the view.
    QQuickWindow window;
    window.resize(400, 300);
    auto* map = new TileMapItem(window.contentItem());
    map->setSize(QSizeF(400, 300));
    map->setTileUrlTemplate(QString());
    map->setZoomLevel(15);
    map->setCenter(QGeoCoordinate(30, 120));
    auto* line = new MapPathItem(map);
    line->setLineWidth(3);
    line->setLineColor(Qt::black);
    QVariantList path;
    for (int i = 0; i < 1000; ++i)
        path << QVariant::fromValue(QGeoCoordinate(30 + (i % 2) * 1e-7, 119.99 + i * 2e-5));
    // At zoom 15 a degree is about 23302 px, so neighbours are about 0.47 px apart, and the line
    // runs from 233 px left of the centre to 232 px right of it, past both edges of the 400 px
    // view.
    line->setPath(path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grabWindow();
    const int y = int(std::lround(map->fromCoordinate(QGeoCoordinate(30, 120)).y()));
    for (int x = 2; x < 398; x += 3)
        QVERIFY2(qGray(shot.pixel(x, y)) < 80, qPrintable(QStringLiteral("gap at x=%1").arg(x)));
    // A point 12 px below the line must be light; otherwise a dark background would pass the loop
    // above.
    QVERIFY(qGray(shot.pixel(200, y + 12)) > 150);
}

QTEST_MAIN(TstTileMap)
#include "tst_tilemap.moc"
