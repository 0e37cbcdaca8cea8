// ctest-runs-gdal
// The map's image layer: a GeoTIFF written here with libgeotiff lands where its
// georeferencing says, is transparent where it has no data, and a file that
// cannot be placed is refused with a message that says why. Whatever the program
// writes is shown: images larger than the reader once allowed, at the 180th
// meridian, 16 bits deep, tiled, with overviews; read off the UI thread and
// never held whole, and read again sharper when the view zooms in.
// ctest-labels: slow
// ctest-timeout: 300
#include "survey/GeoTiffImage.h"
#include "survey/GeoTiffKeys.h"
#include "map/MapImageItem.h"
#include "map/TileMapItem.h"
#include "geo/WebMercator.h"
#include "ProjGrid.h"
#include "SyntheticMosaic.h"
#include "showClass/ColorTable.h"
#include "survey/MosaicProducts.h"

#include <QGeoCoordinate>
#include <QPainter>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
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


// The layouts the program writes and others a GIS may: pixels in the left half
// of every row have no data, the right half has data (in an overview a darker
// value, so a test can tell which was read).
enum Layout { GreyAlpha8 = 0, Rgba8 = 1, Grey16 = 2, Grey8 = 3, RgbaPlanes8 = 4 };

struct Image {
    int width = 400;
    int height = 300;
    Layout layout = GreyAlpha8;
    bool tiled = false;
    bool overview = false;       // a second directory at a quarter of the size
    int epsg = 32733;   // UTM 33 south: the top edge on the equator
    double west = 500000.0, north = 10000000.0, pixel = 1.0;
    int noData = -1;             // written as the file's no-data value when >= 0
};

uint16_t dataValue(const Image& im, int x, bool overview)
{
    if (im.layout == Grey16)
        return uint16_t(1000 + x % 2000);
    return overview ? 100 : 200;
}

bool writeDirectory(TIFF* tif, const Image& im, int w, int h, bool overview)
{
    const int channels = im.layout == GreyAlpha8 ? 2 : (im.layout == Rgba8 || im.layout == RgbaPlanes8) ? 4 : 1;
    const int bits = im.layout == Grey16 ? 16 : 8;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    const bool planes = im.layout == RgbaPlanes8;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, channels == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    if (channels == 2 || channels == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (overview)
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    const int bytes = bits / 8;
    const size_t pixelBytes = size_t(channels) * bytes;
    auto fill = [&](uint8_t* p, int x) {
        const bool data = x >= w / 2;
        const uint16_t v = data ? dataValue(im, x, overview) : uint16_t(std::max(im.noData, 0));
        if (bytes == 2) {
            std::memcpy(p, &v, 2);
            return;
        }
        for (int c = 0; c < channels; ++c)
            p[c] = uint8_t(v);
        if (channels == 2 || channels == 4)
            p[channels - 1] = data ? 255 : 0;
    };
    if (im.tiled) {
        const int t = 256;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(t));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(t));
        std::vector<uint8_t> tile(size_t(t) * t * pixelBytes);
        for (int ty = 0; ty < h; ty += t)
            for (int tx = 0; tx < w; tx += t) {
                std::fill(tile.begin(), tile.end(), uint8_t(0));
                for (int y = 0; y < t && ty + y < h; ++y)
                    for (int x = 0; x < t && tx + x < w; ++x)
                        fill(tile.data() + (size_t(y) * t + x) * pixelBytes, tx + x);
                if (TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) < 0)
                    return false;
            }
    } else if (planes) {
        // One plane after the other, each in its own strips.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        std::vector<uint8_t> row(size_t(w) * pixelBytes), plane(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            fill(row.data() + size_t(x) * pixelBytes, x);
        for (int c = 0; c < channels; ++c) {
            for (int x = 0; x < w; ++x)
                plane[size_t(x)] = row[size_t(x) * pixelBytes + size_t(c)];
            for (int y = 0; y < h; ++y)
                if (TIFFWriteScanline(tif, plane.data(), uint32_t(y), uint16_t(c)) != 1)
                    return false;
        }
    } else {
        // Strips of the exporter's size: about 256 KiB.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(std::max<size_t>(1, (256 * 1024) / (w * pixelBytes))));
        std::vector<uint8_t> row(size_t(w) * pixelBytes);
        for (int x = 0; x < w; ++x)
            fill(row.data() + size_t(x) * pixelBytes, x);
        for (int y = 0; y < h; ++y)
            if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) != 1)
                return false;
    }
    return true;
}

bool writeImage(const QString& path, const Image& im)
{
    TIFF* tif = XTIFFOpen(QFile::encodeName(path).constData(), im.width * double(im.height) > 1e8 ? "w8" : "w");
    if (!tif)
        return false;
    bool ok = writeDirectory(tif, im, im.width, im.height, false);
    GeoTiffKeys::northUpUtm(im.epsg, im.west, im.north, im.pixel).write(tif);
    if (im.noData >= 0)
        TIFFSetField(tif, 42113, QByteArray::number(im.noData).constData());
    if (im.overview) {
        ok = ok && TIFFWriteDirectory(tif);
        ok = ok && writeDirectory(tif, im, im.width / 4, im.height / 4, true);
    }
    XTIFFClose(tif);
    return ok;
}

struct Map {
    QQuickWindow window;
    TileMapItem* map = nullptr;
    MapImageItem* layer = nullptr;
    Map()
    {
        map = new TileMapItem(window.contentItem());
        map->setSize(QSizeF(400, 300));
        map->setTileUrlTemplate(QString());
        static_cast<QQmlParserStatus*>(map)->classBegin();
        static_cast<QQmlParserStatus*>(map)->componentComplete();
        layer = new MapImageItem(map);
    }
    // Opens the file and waits for the read to end.
    bool open(const QString& path)
    {
        QSignalSpy opened(layer, &MapImageItem::sigOpened);
        if (!layer->open(path) || !layer->loading())
            return false;
        if (!opened.wait(120000))
            return false;
        return opened.first().first().toBool();
    }
    QImage paint()
    {
        QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        layer->paint(&painter);
        return canvas;
    }
    // Where the item puts file pixel (i, j), from the corners it reports.
    QPointF screenOf(double i, double j)
    {
        const QVariantList c = layer->screenCorners();
        if (c.size() != 4)
            return QPointF(-1, -1);
        const GeoTiffImage& im = layer->overview();
        QTransform t;
        const double w = im.sourceWidth, h = im.sourceHeight;
        QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}),
                               QPolygonF({c[0].toPointF(), c[1].toPointF(), c[2].toPointF(), c[3].toPointF()}), t);
        return t.map(QPointF(i, j));
    }
};
} // namespace

Q_DECLARE_METATYPE(Raster)
Q_DECLARE_METATYPE(Image)

class TestMapImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The reader makes libtiff know the no-data tag (for every file opened
        // after its first use), which the fixtures write.
        const QString junk = m_dir.filePath("junk.tif");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        QString error;
        GeoTiffImage::load(junk, &error);
    }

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

    // Off the equator and the central meridian the grid is turned against the
    // meridians (convergence) and stretched (scale factor): every corner where PROJ,
    // called here, puts it.
    void cornersOffTheCentralMeridian_data()
    {
        QTest::addColumn<Raster>("raster");
        Raster east;   // UTM 50 north, 30 N, 200 km east of 117 E
        east.code = 32650;
        east.tieX = 700000.0;
        east.tieY = 3320000.0;
        east.scaleX = 40.0;
        east.scaleY = 40.0;
        QTest::newRow("30 N, 200 km east") << east;
        Raster west = east;   // 60 N, 250 km west of the central meridian
        west.code = 32632;
        west.tieX = 250000.0;
        west.tieY = 6660000.0;
        QTest::newRow("60 N, 250 km west") << west;
        Raster south = east;   // 45 S, 150 km east
        south.code = 32719;
        south.tieX = 650000.0;
        south.tieY = 5010000.0;
        QTest::newRow("45 S, 150 km east") << south;
    }

    void cornersOffTheCentralMeridian()
    {
        QFETCH(Raster, raster);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".tif");
        QVERIFY(writeGeoTiff(path, raster));
        QString error;
        const GeoTiffImage img = GeoTiffImage::load(path, &error);
        QVERIFY2(!img.isNull(), qPrintable(error));
        ProjGrid grid(raster.code);
        QVERIFY(grid.ok());
        const double w = raster.width * raster.scaleX, h = raster.height * raster.scaleY;
        // Top left, top right, bottom right, bottom left on the grid.
        const QPointF grid4[4] = {{raster.tieX, raster.tieY}, {raster.tieX + w, raster.tieY},
                                  {raster.tieX + w, raster.tieY - h}, {raster.tieX, raster.tieY - h}};
        for (int i = 0; i < 4; ++i) {
            double lat = 0, lon = 0;
            grid.inverse(grid4[i].x(), grid4[i].y(), lat, lon);
            QVERIFY2(std::fabs(img.corners[i].x() - lon) < 1e-7 && std::fabs(img.corners[i].y() - lat) < 1e-7,
                     qPrintable(QString("corner %1 at %2 %3, PROJ %4 %5")
                                    .arg(i)
                                    .arg(img.corners[i].x(), 0, 'f', 9)
                                    .arg(img.corners[i].y(), 0, 'f', 9)
                                    .arg(lon, 0, 'f', 9)
                                    .arg(lat, 0, 'f', 9)));
        }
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
        QSignalSpy opened(layer, &MapImageItem::sigOpened);
        QVERIFY(layer->open(QUrl::fromLocalFile(path).toString()));
        QVERIFY(opened.wait());
        QVERIFY2(layer->loaded(), qPrintable(layer->errorString()));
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
        Map map;
        QVERIFY(map.open(good));
        QSignalSpy errors(map.layer, &MapImageItem::errorChanged);
        QVERIFY(!map.open(path));
        QVERIFY(map.layer->loaded());
        QCOMPARE(map.layer->source(), good);
        QCOMPARE(map.layer->errorString(), error);
        QCOMPARE(errors.count(), 1);
    }

    // Images the program writes, and the layouts a GIS adds, are shown: read on
    // the loader's thread, never held whole, transparent where they have no data
    // and painted where they lie, the 180th meridian included.
    void showsWhatTheProgramMakes_data()
    {
        QTest::addColumn<Image>("image");
        QTest::addColumn<int>("directory");   // the directory the reader should take

        Image exported;   // the simulated 10-minute survey at the default resolution
        exported.width = 17900;
        exported.height = 9000;
        QTest::newRow("default export size, 161 Mpx") << exported << 0;
        Image square;
        square.width = square.height = 10000;
        QTest::newRow("10000 x 10000") << square << 0;
        Image meridian;   // zone 1: its west edge lies west of -180
        meridian.epsg = 32601;
        meridian.west = 160000.0;
        meridian.north = 100000.0;
        meridian.pixel = 100.0;
        meridian.width = 200;
        meridian.height = 100;
        QTest::newRow("across the 180th meridian") << meridian << 0;
        Image deep;
        deep.layout = Grey16;
        deep.noData = 0;
        QTest::newRow("16-bit, no data 0") << deep << 0;
        deep.noData = 65535;
        QTest::newRow("16-bit, no data 65535") << deep << 0;
        Image colour;
        colour.layout = Rgba8;
        QTest::newRow("RGBA (colour table export)") << colour << 0;
        Image planesApart;   // not read natively: through libtiff's RGBA strips
        planesApart.layout = RgbaPlanes8;
        QTest::newRow("RGBA, planes apart") << planesApart << 0;
        Image grey;
        grey.layout = Grey8;
        QTest::newRow("8-bit grey, 0 is no data") << grey << 0;
        Image pyramid;
        pyramid.width = 8192;
        pyramid.height = 8192;
        pyramid.tiled = true;
        pyramid.overview = true;
        QTest::newRow("tiled, with an overview") << pyramid << 1;
    }

    void showsWhatTheProgramMakes()
    {
        QFETCH(Image, image);
        QFETCH(int, directory);
        const QString path = m_dir.filePath(QStringLiteral("shown.tif"));
        QVERIFY(writeImage(path, image));

        Map map;
        QVERIFY2(map.open(path), qPrintable(map.layer->errorString()));
        QVERIFY(map.layer->lastReadThread() != std::this_thread::get_id());
        const GeoTiffImage& shown = map.layer->overview();
        QCOMPARE(shown.sourceWidth, image.width);
        QCOMPARE(shown.directory, directory);
        QVERIFY(shown.image.width() <= MapImageItem::kOverviewSide && shown.image.height() <= MapImageItem::kOverviewSide);
        // Never the whole image: besides the picture (at most the side above) the
        // read held a line, or a band of tiles.
        const double fileBytes = double(image.width) * image.height * (image.layout == GreyAlpha8 ? 2 : 4);
        if (fileBytes > 1e8)
            QVERIFY2(shown.workingBytes < fileBytes / 50,
                     qPrintable(QStringLiteral("%1 of %2 bytes").arg(shown.workingBytes).arg(fileBytes)));
        for (const QVariant& c : map.layer->cornerCoordinates())
            QVERIFY(c.value<QGeoCoordinate>().isValid());

        map.map->setZoomLevel(map.layer->fitZoom() - 1);
        map.map->setCenter(map.layer->center());
        const QImage canvas = map.paint();
        const QPoint data = map.screenOf(image.width * 0.75, image.height * 0.5).toPoint();
        const QPoint none = map.screenOf(image.width * 0.25, image.height * 0.5).toPoint();
        QVERIFY2(canvas.rect().contains(data) && canvas.rect().contains(none),
                 qPrintable(QStringLiteral("%1,%2").arg(data.x()).arg(data.y())));
        // All four corners on one copy of the world: the image is no wider than the view.
        const QVariantList corners = map.layer->screenCorners();
        QVERIFY(std::fabs(corners[1].toPointF().x() - corners[0].toPointF().x()) < 400);
        QCOMPARE(qAlpha(canvas.pixel(data)), 255);
        QCOMPARE(qAlpha(canvas.pixel(none)), 0);
        if (image.layout != Grey16)
            QCOMPARE(qGray(canvas.pixel(data)), directory ? 100 : 200);
        else
            QVERIFY(qGray(canvas.pixel(data)) > 0);
    }

    // The survey mosaic as the mosaic command writes it (a Cloud-Optimized
    // GeoTIFF: tiles, overviews, a line count band after alpha) is shown from
    // an overview, never read whole, with its grey or its colours.
    void showsTheSurveyMosaic_data()
    {
        QTest::addColumn<int>("palette");
        QTest::newRow("grey, alpha, count") << -1;
        QTest::newRow("colour table 1: RGBA, count") << 1;
    }
    void showsTheSurveyMosaic()
    {
        QFETCH(int, palette);
        const int side = 6000;
        const HalfPaintedMosaic mosaic(side, side, 500000.0, 10000000.0, 0.1, 32733, 200);
        const QString path = m_dir.filePath(QStringLiteral("mosaic.tif"));
        MosaicProducts::Options o;
        o.palette = palette;
        const MosaicProducts::Result written = MosaicProducts::writeGeoTiff(mosaic, path, o);
        QVERIFY2(written.ok, qPrintable(written.error));

        Map map;
        QVERIFY2(map.open(path), qPrintable(map.layer->errorString()));
        const GeoTiffImage& shown = map.layer->overview();
        QCOMPARE(shown.sourceWidth, side);
        QVERIFY2(shown.directory > 0, "the full-resolution image was read");
        // Besides the picture, one band of the overview's tiles.
        const double fileBytes = double(side) * side * (palette < 0 ? 3 : 5);
        QVERIFY2(shown.workingBytes < fileBytes / 10,
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(shown.workingBytes).arg(fileBytes)));
        map.map->setZoomLevel(map.layer->fitZoom() - 1);
        map.map->setCenter(map.layer->center());
        const QImage canvas = map.paint();
        const QPoint data = map.screenOf(side * 0.75, side * 0.5).toPoint();
        const QPoint none = map.screenOf(side * 0.25, side * 0.5).toPoint();
        QCOMPARE(qAlpha(canvas.pixel(data)), 255);
        QCOMPARE(qAlpha(canvas.pixel(none)), 0);
        const QRgb expected = palette < 0 ? qRgb(200, 200, 200) : QRgb(ColorTable::table(palette)[200]);
        QCOMPARE(qRed(canvas.pixel(data)), qRed(expected));
        QCOMPARE(qGreen(canvas.pixel(data)), qGreen(expected));
        QCOMPARE(qBlue(canvas.pixel(data)), qBlue(expected));

        // A part at half resolution (a zoomed-in view): from the first overview,
        // the window where it is. The painted half begins at column 3000, 100
        // columns into the window: 50 pixels in.
        GeoTiffImage::Request part;
        part.region = QRect(2900, 1000, 1000, 800);
        part.maxSize = QSize(500, 400);
        QString error;
        const GeoTiffImage sharp = GeoTiffImage::load(path, &error, part);
        QVERIFY2(!sharp.isNull(), qPrintable(error));
        QCOMPARE(sharp.directory, 1);
        QCOMPARE(sharp.image.size(), QSize(500, 400));
        for (int y : {0, 199, 399}) {
            QCOMPARE(qAlpha(sharp.image.pixel(49, y)), 0);
            QCOMPARE(qAlpha(sharp.image.pixel(50, y)), 255);
            QCOMPARE(qAlpha(sharp.image.pixel(499, y)), 255);
        }
    }

    // Zoomed in, the part in view is read again at the view's resolution, also
    // on the loader's thread, and painted over the whole image's pixels.
    void sharperWhenZoomedIn()
    {
        Image im;
        im.width = 8000;
        im.height = 3000;
        const QString path = m_dir.filePath(QStringLiteral("sharp.tif"));
        QVERIFY(writeImage(path, im));
        Map map;
        QVERIFY2(map.open(path), qPrintable(map.layer->errorString()));
        QVERIFY(map.layer->detail().isNull());
        QSignalSpy detail(map.layer, &MapImageItem::sigDetailLoaded);
        // One file pixel to a screen pixel, on the image's right half.
        map.map->setZoomLevel(WebMercator::zoomFor(0.0, im.pixel));
        map.map->setCenter(QGeoCoordinate(-1350 * kDegPerMetreNorth, 15.0 + 6000 * kDegPerMetreEast));
        QVERIFY(detail.wait(60000));
        QVERIFY(map.layer->lastReadThread() != std::this_thread::get_id());
        const GeoTiffImage& sharp = map.layer->detail();
        const double overviewStep = double(im.width) / map.layer->overview().image.width();
        const double detailStep = double(sharp.region.width()) / sharp.image.width();
        QVERIFY2(detailStep < overviewStep / 2, qPrintable(QStringLiteral("%1 vs %2").arg(detailStep).arg(overviewStep)));
        QVERIFY(QRect(0, 0, im.width, im.height).contains(sharp.region));
        QVERIFY(sharp.region.width() < im.width / 2);
        const QPoint centre = map.screenOf(6000, 1350).toPoint();
        QVERIFY(sharp.region.contains(QPoint(6000, 1350)));
        const QImage canvas = map.paint();
        QCOMPARE(qAlpha(canvas.pixel(centre)), 255);
        QCOMPARE(qGray(canvas.pixel(centre)), 200);
    }
};

QTEST_MAIN(TestMapImage)
#include "tst_mapimage.moc"
