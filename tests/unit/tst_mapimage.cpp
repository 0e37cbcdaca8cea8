// The map's image layer: a GeoTIFF written here with libgeotiff lands where its
// georeferencing says, is transparent where it has no data, and a file that
// cannot be placed is refused with a message that says why.
#include "survey/GeoTiffImage.h"
#include "map/MapImageItem.h"
#include "map/TileMapItem.h"

#include <QGeoCoordinate>
#include <QPainter>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <tiffio.h>

namespace {

constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
constexpr double kK0 = 0.9996;
constexpr double kPi = 3.14159265358979323846;
// Degrees per metre on the equator: along the equator (radius a) and along the
// meridian (radius of curvature a (1 - e^2) there), both scaled by UTM's k0.
const double kDegPerMetreEast = 180.0 / kPi / (kK0 * kA);
const double kDegPerMetreNorth = 180.0 / kPi / (kK0 * kA * (1.0 - kE2));

struct Raster {
    int width = 100;
    int height = 50;
    int model = ModelTypeProjected;
    int code = 32733;              // PCS (projected) or GCS (geographic)
    double tieX = 500000.0, tieY = 10000000.0;
    double scaleX = 10.0, scaleY = 10.0;
    bool pixelIsPoint = false;
    bool georeferenced = true;
};

// Left half 0 (no data), right half 200.
bool writeGeoTiff(const QString& path, const Raster& r)
{
    TIFF* tif = XTIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(r.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(r.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(r.height));
    if (r.georeferenced) {
        double tie[6] = {0, 0, 0, r.tieX, r.tieY, 0};
        double scale[3] = {r.scaleX, r.scaleY, 0};
        TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
        TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
        GTIF* g = GTIFNew(tif);
        GTIFKeySet(g, GTModelTypeGeoKey, TYPE_SHORT, 1, r.model);
        GTIFKeySet(g, GTRasterTypeGeoKey, TYPE_SHORT, 1, r.pixelIsPoint ? RasterPixelIsPoint : RasterPixelIsArea);
        GTIFKeySet(g, r.model == ModelTypeProjected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, TYPE_SHORT, 1,
                   r.code);
        GTIFWriteKeys(g);
        GTIFFree(g);
    }
    std::vector<uint8_t> row(size_t(r.width));
    for (int x = 0; x < r.width; ++x)
        row[size_t(x)] = x < r.width / 2 ? 0 : 200;
    bool ok = true;
    for (int y = 0; y < r.height; ++y)
        ok = ok && TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    XTIFFClose(tif);
    return ok;
}

} // namespace

Q_DECLARE_METATYPE(Raster)

class TestMapImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Corners computed here from the datum alone, on the equator and the zone's
    // central meridian (15 degrees in zone 33), where no series is needed.
    void cornersWhereTheFileSays_data()
    {
        QTest::addColumn<Raster>("raster");
        QTest::addColumn<QPointF>("topLeft");       // (longitude, latitude)
        QTest::addColumn<QPointF>("bottomRight");

        Raster south;   // tie on the equator, image south of it
        QTest::newRow("UTM 33 south") << south << QPointF(15.0, 0.0)
                                      << QPointF(15.0 + 1000 * kDegPerMetreEast, -500 * kDegPerMetreNorth);
        Raster north;
        north.code = 32633;
        north.tieY = 500.0;   // image north of the equator, bottom edge on it
        north.tieX = 499000.0;
        QTest::newRow("UTM 33 north") << north << QPointF(15.0 - 1000 * kDegPerMetreEast, 500 * kDegPerMetreNorth)
                                      << QPointF(15.0, 0.0);
        Raster point = south;   // tie on the centre of the first pixel
        point.pixelIsPoint = true;
        QTest::newRow("pixel is point") << point
                                        << QPointF(15.0 - 5 * kDegPerMetreEast, 5 * kDegPerMetreNorth)
                                        << QPointF(15.0 + 995 * kDegPerMetreEast, -495 * kDegPerMetreNorth);
        Raster geographic;
        geographic.model = ModelTypeGeographic;
        geographic.code = 4326;
        geographic.tieX = 10.0;
        geographic.tieY = 55.0;
        geographic.scaleX = 0.001;
        geographic.scaleY = 0.0005;
        QTest::newRow("WGS84 degrees") << geographic << QPointF(10.0, 55.0) << QPointF(10.1, 54.975);
    }

    void cornersWhereTheFileSays()
    {
        QFETCH(Raster, raster);
        QFETCH(QPointF, topLeft);
        QFETCH(QPointF, bottomRight);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".tif");
        QVERIFY(writeGeoTiff(path, raster));
        QString error;
        const GeoTiffImage img = GeoTiffImage::load(path, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        QCOMPARE(img.image.size(), QSize(raster.width, raster.height));
        const double tol = 1e-7;   // about 1 cm
        QVERIFY2(std::fabs(img.corners[0].x() - topLeft.x()) < tol && std::fabs(img.corners[0].y() - topLeft.y()) < tol,
                 qPrintable(QString("%1 %2").arg(img.corners[0].x(), 0, 'f', 9).arg(img.corners[0].y(), 0, 'f', 9)));
        QVERIFY2(std::fabs(img.corners[2].x() - bottomRight.x()) < tol
                     && std::fabs(img.corners[2].y() - bottomRight.y()) < tol,
                 qPrintable(QString("%1 %2").arg(img.corners[2].x(), 0, 'f', 9).arg(img.corners[2].y(), 0, 'f', 9)));
        // The other two corners share the edges.
        QVERIFY(std::fabs(img.corners[1].y() - topLeft.y()) < tol && std::fabs(img.corners[1].x() - bottomRight.x()) < tol);
        QVERIFY(std::fabs(img.corners[3].x() - topLeft.x()) < tol && std::fabs(img.corners[3].y() - bottomRight.y()) < tol);
        // No data is see-through, data is opaque.
        QCOMPARE(qAlpha(img.image.pixel(10, 10)), 0);
        QCOMPARE(img.image.pixel(90, 10), qRgb(200, 200, 200));
    }

    // Painted over the map, the image's pixels lie at their coordinates.
    void paintedAtItsPlace()
    {
        const QString path = m_dir.filePath("paint.tif");
        QVERIFY(writeGeoTiff(path, Raster()));
        QQuickWindow window;
        auto* map = new TileMapItem(window.contentItem());
        map->setSize(QSizeF(400, 300));
        map->setTileUrlTemplate(QString());
        static_cast<QQmlParserStatus*>(map)->classBegin();
        static_cast<QQmlParserStatus*>(map)->componentComplete();
        auto* layer = new MapImageItem(map);
        QVERIFY2(layer->open(QUrl::fromLocalFile(path).toString()), qPrintable(layer->errorString()));
        QVERIFY(layer->loaded());
        map->setZoomLevel(layer->fitZoom() - 1);   // room around the image
        map->setCenter(layer->center());
        QCOMPARE(layer->size(), map->size());

        QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            layer->paint(&painter);
        }
        // Raster pixel (i, j) centre: 10 m cells east and south of the tie point.
        auto screenOf = [&](double i, double j) {
            return map->fromCoordinate(QGeoCoordinate(-(j * 10.0) * kDegPerMetreNorth,
                                                      15.0 + (i * 10.0) * kDegPerMetreEast))
                .toPoint();
        };
        const QPoint bright = screenOf(75.5, 25.5), dark = screenOf(25.5, 25.5);
        QVERIFY(QRect(0, 0, 400, 300).contains(bright) && QRect(0, 0, 400, 300).contains(dark));
        QCOMPARE(qGray(canvas.pixel(bright)), 200);
        QCOMPARE(qAlpha(canvas.pixel(bright)), 255);
        QCOMPARE(qAlpha(canvas.pixel(dark)), 0);
        // Just outside the image's east edge nothing is painted.
        const QPoint outside = screenOf(101.5, 25.5);
        QVERIFY(QRect(0, 0, 400, 300).contains(outside));
        QCOMPARE(qAlpha(canvas.pixel(outside)), 0);
    }

    void refusesWhatItCannotPlace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("no georeferencing") << 0 << QStringLiteral("地理参考");
        QTest::newRow("other coordinate system") << 1 << QStringLiteral("EPSG:3857");
        QTest::newRow("not a TIFF") << 2 << QStringLiteral("TIFF");
        QTest::newRow("missing file") << 3 << QStringLiteral("不存在");
    }

    void refusesWhatItCannotPlace()
    {
        QFETCH(int, kind);
        QFETCH(QString, says);
        const QString good = m_dir.filePath("good.tif");
        QVERIFY(writeGeoTiff(good, Raster()));
        const QString path = m_dir.filePath(QStringLiteral("bad%1.tif").arg(kind));
        Raster r;
        if (kind == 0) {
            r.georeferenced = false;
            QVERIFY(writeGeoTiff(path, r));
        } else if (kind == 1) {
            r.code = 3857;
            QVERIFY(writeGeoTiff(path, r));
        } else if (kind == 2) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an image at all\n");
        }
        QString error;
        QVERIFY(GeoTiffImage::load(path, &error).isNull());
        QVERIFY2(error.contains(says), qPrintable(error));

        // On the map, the image shown before stays and the reason is given.
        TileMapItem map;
        MapImageItem layer(&map);
        QVERIFY(layer.open(good));
        QSignalSpy errors(&layer, &MapImageItem::errorChanged);
        QVERIFY(!layer.open(path));
        QVERIFY(layer.loaded());
        QCOMPARE(layer.source(), good);
        QCOMPARE(layer.errorString(), error);
        QCOMPARE(errors.count(), 1);
    }
};

QTEST_MAIN(TestMapImage)
#include "tst_mapimage.moc"
