// ctest-runs-gdal
// The survey mosaic's GIS products, written from a mosaic raster drawn by hand
// (strips of seabed, each one line): GDAL's own tools and API read the
// Cloud-Optimized GeoTIFF (tiles, overviews, bands, grid), the KMZ opens as a
// super-overlay where the mosaic lies, the coverage GeoJSON holds the 1x and 2x
// shapes; the coverage analysis finds a planted holiday of the right size at the
// right place and agrees with a count made here from the written count band.
#include "CoverageTally.h"
#include "SyntheticMosaic.h"
#include "ProjGrid.h"
#include "survey/CoverageAnalysis.h"
#include "survey/MosaicProducts.h"
#include "survey/SurveyArea.h"
#include "showClass/ColorTable.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <gdal_alg.h>
#include <tiffio.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <memory>

namespace {

// WGS 84 / UTM zone 33N, in metres. The mosaic, the survey areas and the PROJ checks share this
// one code, so changing it moves them together, but the gdalinfo check below spells 32633 out as
// text.
constexpr int kEpsg = 32633;
// Easting 500000 is the false easting of a UTM zone, so the west edge lies on the central
// meridian. The mosaic reaches only 120 m east of it, so kK0 serves as the scale of the whole
// raster.
constexpr double kWest = 500000.0, kNorth = 6000000.0, kPixel = 0.1;
// The grid's scale factor on the central meridian: ground m^2 = grid m^2 / k0^2.
constexpr double kK0 = 0.9996;

// Three lines running north-south: A over columns 0..400, B over 350..750 (50
// columns at 2x), C over 800..1200; columns 750..800 are a holiday 5 m wide.
SyntheticMosaic threeLines()
{
    // 1200 x 900 pixels of 0.1 m give a mosaic 120 m wide and 90 m high.
    SyntheticMosaic m(1200, 900, kWest, kNorth, kPixel, kEpsg);
    m.paint(0, 0, 400, 900, 90);
    // Starting at column 350, before A ends at 400, is what makes the 2x strip: 50 columns x 900
    // rows x 0.01 m^2 = 450 grid m^2.
    m.paint(350, 0, 750, 900, 140);
    m.paint(800, 0, 1200, 900, 200);
    return m;
}

// unique_ptr calls its deleter only for a pointer that is not null, so a failed open does not
// reach GDALClose.
struct GdalCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, GdalCloser>;

// Gives an empty pointer when GDAL cannot open the file, so the caller has to test it before use.
Dataset openRaster(const QString& path)
{
    return Dataset(static_cast<GDALDataset*>(GDALOpenEx(QFile::encodeName(path).constData(),
                                                          GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
}

// A polygon given by grid corners (east, north), written as GeoJSON in WGS84.
QString writeArea(const QString& path, const QVector<QPointF>& gridCorners)
{
    // The corners must not be empty, because the loop takes the index modulo their number.
    ProjGrid grid(kEpsg);
    QJsonArray ring;
    // Runs one step past the end and wraps round, since a GeoJSON ring has to repeat its first
    // position: four corners give five positions.
    for (int i = 0; i <= gridCorners.size(); ++i) {
        const QPointF& c = gridCorners[i % gridCorners.size()];
        double lat = 0, lon = 0;
        grid.inverse(c.x(), c.y(), lat, lon);
        // GeoJSON positions are longitude first, the reverse of the order in which inverse() hands
        // the values back.
        ring.append(QJsonArray{lon, lat});
    }
    // A Polygon holds a list of rings, hence the extra array around the single outer ring.
    const QJsonObject geometry{{"type", "Polygon"}, {"coordinates", QJsonArray{ring}}};
    const QJsonObject feature{{"type", "Feature"}, {"properties", QJsonObject()}, {"geometry", geometry}};
    const QJsonObject collection{{"type", "FeatureCollection"}, {"features", QJsonArray{feature}}};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The QFile closes as the function returns, so the text is on disk before the caller passes
    // the path to SurveyArea::load.
    f.write(QJsonDocument(collection).toJson());
    return path;
}

// Grid corners of a pixel rectangle.
QVector<QPointF> pixelBox(double x0, double y0, double x1, double y1)
{
    // Rows count downwards while northing grows upwards, so y is subtracted. Pixel (20, 20)
    // becomes east 500002, north 5999998. Values outside the raster are allowed: x0 = -100 lies 10
    // m west of its edge.
    return {{kWest + x0 * kPixel, kNorth - y0 * kPixel}, {kWest + x1 * kPixel, kNorth - y0 * kPixel},
            {kWest + x1 * kPixel, kNorth - y1 * kPixel}, {kWest + x0 * kPixel, kNorth - y1 * kPixel}};
}

// Runs a GDAL command found through the search path. Standard output and error come back joined,
// so a failed check can print the tool's own complaint; a crash is turned into exit code -1.
QString gdalTool(const QString& tool, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(tool, args);
    // Blocks for at most 60 seconds, and needs no running event loop.
    p.waitForFinished(60000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in the order declared, each once per row
// of its _data slot. They share only m_dir, which is deleted with the object. Every row of
// holidays() writes the same file names there, so it relies on the earlier row's files being
// replaced.
class TestMosaicProducts : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The drivers must be registered before GDAL opens or writes anything, so this comes ahead
        // of all the tests.
        GDALAllRegister();
        QVERIFY(m_dir.isValid());
    }

    void geoTiffIsCloudOptimized_data()
    {
        // A negative palette asks for grey; otherwise it is the index handed to
        // ColorTable::table().
        QTest::addColumn<int>("palette");
        QTest::newRow("grey + alpha + count") << -1;
        QTest::newRow("colour table 3, RGBA + count") << 3;
    }
    void geoTiffIsCloudOptimized()
    {
        QFETCH(int, palette);
        const SyntheticMosaic m = threeLines();
        // The palette is part of the name, so the rows write survey-1.tif and survey3.tif and do
        // not touch each other's file.
        const QString tif = m_dir.filePath(QStringLiteral("survey%1.tif").arg(palette));
        MosaicProducts::Options o;
        o.palette = palette;
        const MosaicProducts::Result r = MosaicProducts::writeGeoTiff(m, tif, o);
        QVERIFY2(r.ok, qPrintable(r.error));

        // gdalinfo, as a GIS user would run it.
        int code = 0;
        const QString info = gdalTool(QStringLiteral("gdalinfo"), {tif}, &code);
        QCOMPARE(code, 0);
        // gdalinfo reports this layout item for a file laid out as a COG. Tiles and overviews
        // alone would not show that.
        QVERIFY2(info.contains(QLatin1String("LAYOUT=COG")), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("Overviews:")), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("ID[\"EPSG\",32633]")), qPrintable(info));

        // What any TIFF reader sees: grey (or RGB) with its first extra sample alpha.
        {
            // libtiff reads the tags directly, so this does not depend on how GDAL interprets the
            // bands.
            TIFF* t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
            QVERIFY(t);
            uint16_t photometric = 0, extra = 0;
            uint16_t* kinds = nullptr;
            TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
            const bool hasExtra = TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
            // The kinds array belongs to the open TIFF handle, so its first entry is copied before
            // TIFFClose. The comparisons wait until after the close because a failing QCOMPARE
            // returns at once and would leave the handle open.
            const uint16_t firstExtra = hasExtra && extra > 0 ? kinds[0] : 0;
            TIFFClose(t);
            QCOMPARE(int(photometric), palette < 0 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
            // The two extra samples are alpha and count, behind one grey or three colour samples.
            QCOMPARE(int(extra), 2);
            // Unassociated alpha means the colour samples are not multiplied by alpha, so they can
            // be compared with the expected colours as they are.
            QCOMPARE(int(firstExtra), EXTRASAMPLE_UNASSALPHA);
        }
        Dataset ds = openRaster(tif);
        QVERIFY(ds);
        // Grey, alpha, count makes 3; red, green, blue, alpha, count makes 5. In both layouts
        // count is the last band and alpha the one before it, which the checks below use as bands
        // and bands - 1.
        const int bands = palette < 0 ? 3 : 5;
        QCOMPARE(ds->GetRasterCount(), bands);
        QCOMPARE(ds->GetRasterXSize(), m.width());
        QCOMPARE(ds->GetRasterYSize(), m.height());
        double gt[6];
        QCOMPARE(ds->GetGeoTransform(gt), CE_None);
        QCOMPARE(gt[0], kWest);
        QCOMPARE(gt[3], kNorth);
        QCOMPARE(gt[1], kPixel);
        // Negative because rows run south from the north edge. gt[0] and gt[3] are the outer
        // corner of the first pixel, not its centre.
        QCOMPARE(gt[5], -kPixel);
        // GDAL numbers bands from 1. At 1200 x 900 the raster is larger than one 512 tile both
        // ways, so tiling and overviews are really exercised.
        for (int b = 1; b <= bands; ++b) {
            GDALRasterBand* band = ds->GetRasterBand(b);
            int bx = 0, by = 0;
            band->GetBlockSize(&bx, &by);
            QCOMPARE(bx, 512);
            QCOMPARE(by, 512);
            QVERIFY2(band->GetOverviewCount() >= 1, "no overview");
        }
        QCOMPARE(ds->GetRasterBand(bands - 1)->GetColorInterpretation(), GCI_AlphaBand);
        QCOMPARE(ds->GetRasterBand(1)->GetColorInterpretation(), palette < 0 ? GCI_GrayIndex : GCI_RedBand);

        // Pixels: a pixel of line B alone, of the overlap, of the holiday.
        auto at = [&](int band, int x, int y) {
            uint8_t v = 0;
            return ds->GetRasterBand(band)->RasterIO(GF_Read, x, y, 1, 1, &v, 1, 1, GDT_Byte, 0, 0) == CE_None ? int(v) : -1;
        };
        // The expected counts are 1, 2, 0 and 1. The last two points lie on the bottom row and in
        // the top right corner, where a flipped or shifted raster would show.
        for (const QPoint& p : {QPoint(600, 450), QPoint(375, 10), QPoint(775, 899), QPoint(1199, 0)}) {
            QCOMPARE(at(bands, p.x(), p.y()), int(m.countAt(p.x(), p.y())));
            // Alpha is all or nothing: 255 where at least one line covers the pixel, 0 in the
            // holiday.
            QCOMPARE(at(bands - 1, p.x(), p.y()), m.countAt(p.x(), p.y()) ? 255 : 0);
            const int grey = m.greyAt(p.x(), p.y());
            if (palette < 0) {
                QCOMPARE(at(1, p.x(), p.y()), grey);
            } else if (m.countAt(p.x(), p.y())) {
                // A table entry packs red, green and blue from the high byte down: 0x102030
                // unpacks to 16, 32 and 48.
                const ColorTable::Rgb c = ColorTable::table(palette)[grey];
                QCOMPARE(at(1, p.x(), p.y()), int((c >> 16) & 0xff));
                QCOMPARE(at(2, p.x(), p.y()), int((c >> 8) & 0xff));
                QCOMPARE(at(3, p.x(), p.y()), int(c & 0xff));
            }
        }
    }

    // An output that is an input is refused; a stop or a mosaic that cannot be
    // read leaves the old file whole and nothing half-written beside it.
    void keepsWhatWasThere()
    {
        // A directory of its own, so that the file count at the end sees only what this test left
        // behind.
        QTemporaryDir dir;
        const QString tif = dir.filePath(QStringLiteral("survey.tif"));
        const QString input = dir.filePath(QStringLiteral("line.DB"));
        for (const QString& path : {tif, input}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        SyntheticMosaic m = threeLines();
        MosaicProducts::Options o;
        // Naming the file as an input is what makes the next write refuse it as an output.
        o.inputs = {input};
        MosaicProducts::Result r = MosaicProducts::writeGeoTiff(m, input, o);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QLatin1String("one of the inputs")), qPrintable(r.error));

        std::atomic<bool> keepGoing{true};
        o.keepGoing = &keepGoing;
        // Clears the flag from inside the write once progress passes 0.3, so the stop lands
        // partway through and not before the start. The options hold the flag's address and the
        // callback refers to it, so it has to outlive the calls.
        o.progress = [&](double done) {
            if (done > 0.3)
                keepGoing = false;
        };
        r = MosaicProducts::writeGeoTiff(m, tif, o);
        QVERIFY(r.stopped);
        QVERIFY(!r.ok);

        // The flag and the callback are both reset, so that the next failure can come only from
        // the broken reads.
        keepGoing = true;
        o.progress = {};
        // The mosaic stays unreadable from here on, so the cases that need working reads have to
        // come earlier.
        m.breakReads();
        r = MosaicProducts::writeGeoTiff(m, tif, o);
        QVERIFY(!r.ok);
        QVERIFY(r.outputFailed);
        QVERIFY(!r.error.isEmpty());
        r = MosaicProducts::writeCoverage(m, dir.filePath(QStringLiteral("cover.geojson")), o);
        QVERIFY(!r.ok);

        QFile f(tif);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        // Only survey.tif and line.DB may remain. Listing hidden files too catches a leftover
        // temporary file, and a cover.geojson from the failed write would also raise the count.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The super-overlay: doc.kml's box is where the mosaic lies, and tiles are there.
    void kmzOpensAsSuperOverlay()
    {
        const SyntheticMosaic m = threeLines();
        const QString tif = m_dir.filePath(QStringLiteral("forkmz.tif"));
        const QString kmz = m_dir.filePath(QStringLiteral("survey.kmz"));
        MosaicProducts::Options o;
        // The KMZ is built from the GeoTIFF and not from the mosaic, so the GeoTIFF has to be
        // written first.
        QVERIFY(MosaicProducts::writeGeoTiff(m, tif, o).ok);
        const MosaicProducts::Result r = MosaicProducts::writeKmz(tif, kmz, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The source file may not be its own destination.
        QVERIFY(!MosaicProducts::writeKmz(tif, tif, o).ok);

        // With this prefix GDAL reads inside the archive, so nothing has to be unpacked.
        const QByteArray zip = "/vsizip/" + QFile::encodeName(kmz);
        VSILFILE* f = VSIFOpenL((zip + "/doc.kml").constData(), "rb");
        QVERIFY2(f, "no doc.kml in the KMZ");
        QByteArray kml;
        char buffer[4096];
        for (size_t n; (n = VSIFReadL(buffer, 1, sizeof buffer, f)) > 0;)
            kml.append(buffer, qsizetype(n));
        VSIFCloseL(f);
        QXmlStreamReader xml(kml);
        QMap<QString, double> box;
        bool inBox = false;
        while (!xml.atEnd()) {
            xml.readNext();
            // Keeps the first box only: once it has filled the map, isEmpty() is false and later
            // boxes, such as those of single tiles, are passed over. This test must come before
            // the next branch, or the box element itself would be read as a value.
            if (xml.isStartElement() && (xml.name() == QLatin1String("LatLonAltBox") || xml.name() == QLatin1String("LatLonBox")))
                inBox = box.isEmpty();
            else if (inBox && xml.isStartElement())
                box[xml.name().toString()] = xml.readElementText().toDouble();
            else if (xml.isEndElement() && (xml.name() == QLatin1String("LatLonAltBox") || xml.name() == QLatin1String("LatLonBox")))
                inBox = false;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(box.contains(QStringLiteral("north")), kml.left(2000).constData());
        // The mosaic's corners through PROJ; the box holds them, within a pixel or two.
        ProjGrid grid(kEpsg);
        // Starts from reversed extremes so the first corner replaces all four. Every corner is
        // needed because grid lines do not run exactly along meridians and parallels.
        double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
        for (const QPointF& c : pixelBox(0, 0, m.width(), m.height())) {
            double lat = 0, lon = 0;
            grid.inverse(c.x(), c.y(), lat, lon);
            minLat = std::min(minLat, lat);
            maxLat = std::max(maxLat, lat);
            minLon = std::min(minLon, lon);
            maxLon = std::max(maxLon, lon);
        }
        const double slack = 2e-5;   // degrees, about 1.5 m
        // operator[] yields 0 for a side missing from the KML, which is far outside the slack
        // here, so an incomplete box fails as well.
        QVERIFY(std::fabs(box["north"] - maxLat) < slack);
        QVERIFY(std::fabs(box["south"] - minLat) < slack);
        QVERIFY(std::fabs(box["east"] - maxLon) < slack);
        QVERIFY(std::fabs(box["west"] - minLon) < slack);
        char** files = VSIReadDirRecursive(zip.constData());
        int tiles = 0;
        // The list may be null if the archive cannot be read; the loop then does nothing and the
        // tile check fails. CSLDestroy accepts null.
        for (char** p = files; p && *p; ++p) {
            const QString name = QString::fromUtf8(*p);
            tiles += name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpg"));
        }
        CSLDestroy(files);
        QVERIFY2(tiles >= 1, "no tiles in the KMZ");
    }

    // The coverage GeoJSON: ogrinfo reads it; the 1x and 2x shapes have the size
    // of what the lines covered, in WGS84.
    void coverageGeoJson()
    {
        const SyntheticMosaic m = threeLines();
        const QString json = m_dir.filePath(QStringLiteral("cover.geojson"));
        const MosaicProducts::Result r = MosaicProducts::writeCoverage(m, json, {});
        QVERIFY2(r.ok, qPrintable(r.error));
        int code = 0;
        const QString info = gdalTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"),
                                                                  QStringLiteral("-so"), json},
                                      &code);
        QCOMPARE(code, 0);
        // One feature for each coverage level, 1x and 2x, since no survey area is passed here.
        QVERIFY2(info.contains(QLatin1String("Feature Count: 2")), qPrintable(info));

        std::unique_ptr<GDALDataset> ds(
            GDALDataset::Open(QFile::encodeName(json).constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        QVERIFY(ds);
        OGRLayer* layer = ds->GetLayer(0);
        QVERIFY(layer->GetSpatialRef() && layer->GetSpatialRef()->GetEPSGGeogCS() == 4326);
        // Grid m^2: 1x = columns 0..750 and 800..1200; 2x = 350..400.
        const QMap<int, double> expected{{1, (750 + 400) * 900 * kPixel * kPixel / (kK0 * kK0)},
                                         {2, 50 * 900 * kPixel * kPixel / (kK0 * kK0)}};
        ProjGrid grid(kEpsg);
        int seen = 0;
        for (auto& f : *layer) {
            const int lines = f->GetFieldAsInteger("min_lines");
            QVERIFY(expected.contains(lines));
            QVERIFY2(std::fabs(f->GetFieldAsDouble("area_m2") / expected[lines] - 1) < 1e-3,
                     qPrintable(QString::number(f->GetFieldAsDouble("area_m2"))));
            // The shape itself, back on the grid through PROJ: about that size.
            std::unique_ptr<OGRGeometry> g(f->GetGeometryRef()->clone());
            OGRSpatialReference utm;
            utm.importFromEPSG(kEpsg);
            // Keeps x as easting and y as northing, whatever axis order the EPSG definition gives.
            utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            QCOMPARE(g->transformTo(&utm), OGRERR_NONE);
            const double gridArea = OGR_G_Area(OGRGeometry::ToHandle(g.get())) / (kK0 * kK0);
            QVERIFY2(std::fabs(gridArea / expected[lines] - 1) < 0.01, qPrintable(QString::number(gridArea)));
            ++seen;
        }
        // Without this, a layer with no features would pass, as the loop body would not run.
        QCOMPARE(seen, 2);
    }

    // Each row gives an area, the holes to erase and the result worked out by hand. holidayM2 and
    // holidayAt are parallel lists, matched by index with the holidays found, so their order
    // matters.
    void holidays_data()
    {
        QTest::addColumn<QVector<QPointF>>("area");       // grid corners
        QTest::addColumn<QVector<QRect>>("holes");        // erased after the three lines
        // Pixel count x 0.01 m^2, divided by k0 squared. The missing line is 50 x 860 pixels = 430
        // grid m^2, about 430.3 on the ground. The 1 m^2 hole is left out of this list because it
        // is below the smallest holiday.
        QTest::addColumn<QVector<double>>("holidayM2");   // largest first, ground m^2
        // The middle of the uncovered rectangle: QRect(200, 500, 30, 20) gives (215, 510). West of
        // the mosaic the column is negative: -100..0 gives -50.
        QTest::addColumn<QVector<QPointF>>("holidayAt");  // centroid, grid pixels
        // Share of the area covered at least once. Holes too small to be holidays still count
        // against it: 700 of 584800 pixels leave 99.88. Beyond the edge, 300 of 400 columns leave
        // 75.
        QTest::addColumn<double>("percent1");

        // The 5 m gap between B and C, inside an area 2 m in from the edges.
        QTest::newRow("missing line") << pixelBox(20, 20, 1180, 880) << QVector<QRect>{}
                                      << QVector<double>{50 * 860 * 0.01 / (kK0 * kK0)}
                                      << QVector<QPointF>{{775, 450}} << 100.0 * (1160 - 50) / 1160.0;
        // A hole of 1 m^2 (not a holiday: 4 m^2 at least) and one of 6 m^2.
        QTest::newRow("small holes") << pixelBox(20, 20, 700, 880)
                                     << QVector<QRect>{QRect(100, 100, 10, 10), QRect(200, 500, 30, 20)}
                                     << QVector<double>{6.0 / (kK0 * kK0)} << QVector<QPointF>{{215, 510}}
                                     << 100.0 * (1 - (100 + 600) / (680.0 * 860.0));
        // Fully covered, its edges oblique.
        QTest::newRow("covered, oblique")
            << QVector<QPointF>{{kWest + 5, kNorth - 3}, {kWest + 70, kNorth - 10}, {kWest + 60, kNorth - 85},
                                {kWest + 12, kNorth - 70}}
            << QVector<QRect>{} << QVector<double>{} << QVector<QPointF>{} << 100.0;
        // Reaching 10 m beyond the mosaic's west edge: that strip is uncovered.
        QTest::newRow("beyond the mosaic") << pixelBox(-100, 100, 300, 800) << QVector<QRect>{}
                                           << QVector<double>{100 * 700 * 0.01 / (kK0 * kK0)}
                                           << QVector<QPointF>{{-50, 450}} << 75.0;
    }
    // Checks one analysis three ways: against the hand-made figures, against a tally of the
    // written GeoTIFF, and against what the coverage GeoJSON repeats. The erased mosaic and the
    // area file are the same throughout, so a difference comes from the calculation.
    void holidays()
    {
        QFETCH(QVector<QPointF>, area);
        QFETCH(QVector<QRect>, holes);
        QFETCH(QVector<double>, holidayM2);
        QFETCH(QVector<QPointF>, holidayAt);
        QFETCH(double, percent1);
        SyntheticMosaic m = threeLines();
        // The end is left + width because QRect::right() is the last column inside: for QRect(100,
        // 100, 10, 10) it gives 109, while erase() is given the exclusive end 110.
        for (const QRect& h : holes)
            m.erase(h.left(), h.top(), h.left() + h.width(), h.top() + h.height());
        const QString areaPath = writeArea(m_dir.filePath(QStringLiteral("area.geojson")), area);
        SurveyArea surveyArea;
        std::string error;
        QVERIFY2(SurveyArea::load(areaPath.toStdString(), surveyArea, error), error.c_str());
        const CoverageAnalysis::Result r = CoverageAnalysis::analyse(m, surveyArea);
        QVERIFY2(r.ok, r.error.c_str());

        // A mismatch returns here, which keeps the index into r.holidays below within range.
        QCOMPARE(int(r.holidays.size()), holidayM2.size());
        ProjGrid grid(kEpsg);
        for (int i = 0; i < holidayM2.size(); ++i) {
            const CoverageAnalysis::Holiday& h = r.holidays[size_t(i)];
            QVERIFY2(std::fabs(h.areaM2 / holidayM2[i] - 1) < 0.05,
                     qPrintable(QStringLiteral("%1 m^2, expected %2").arg(h.areaM2).arg(holidayM2[i])));
            // Where it is, through PROJ: within half a metre.
            double lat = 0, lon = 0;
            // The expected centre goes from pixel to grid to latitude and longitude and back, so
            // both points end on the grid and their distance is in metres. Pixel (775, 450) is
            // east 500077.5, north 5999955.
            grid.inverse(kWest + holidayAt[i].x() * kPixel, kNorth - holidayAt[i].y() * kPixel, lat, lon);
            double e = 0, n = 0, he = 0, hn = 0;
            grid.forward(lat, lon, e, n);
            grid.forward(h.latitude, h.longitude, he, hn);
            QVERIFY2(std::hypot(he - e, hn - n) < 0.5, qPrintable(QStringLiteral("%1 m off").arg(std::hypot(he - e, hn - n))));
        }
        // The tolerance is in percentage points, not relative to the expected value.
        QVERIFY2(std::fabs(r.covered1Percent - percent1) < 0.5, qPrintable(QString::number(r.covered1Percent)));

        // Against a count made from the written GeoTIFF's count band.
        const QString tif = m_dir.filePath(QStringLiteral("holidays.tif"));
        QVERIFY(MosaicProducts::writeGeoTiff(m, tif, {}).ok);
        const CoverageTally::Tally t = CoverageTally::tallyFromGeoTiff(tif, areaPath);
        // Guards the divisions below, and shows that the tally found the area on the raster at
        // all.
        QVERIFY(t.inside > 0);
        const double independent1 = 100.0 * double(t.covered1) / double(t.inside);
        const double independent2 = 100.0 * double(t.covered2) / double(t.inside);
        QVERIFY2(std::fabs(r.covered1Percent - independent1) < 1.0,
                 qPrintable(QStringLiteral("%1 %, counted %2 %").arg(r.covered1Percent).arg(independent1)));
        QVERIFY2(std::fabs(r.covered2Percent - independent2) < 1.0,
                 qPrintable(QStringLiteral("%1 %, counted %2 %").arg(r.covered2Percent).arg(independent2)));
        // The percentages could agree over two different areas, so the number of pixels inside is
        // compared as well.
        QVERIFY(std::fabs(double(r.pixelsInside) / double(t.inside) - 1) < 0.01);

        // The same figures and holidays in the coverage GeoJSON.
        const QString json = m_dir.filePath(QStringLiteral("holidays.geojson"));
        // The area and its analysis are passed in, so the file carries the holidays and the area's
        // figures from r beside the coverage shapes.
        QVERIFY(MosaicProducts::writeCoverage(m, json, {}, &surveyArea, &r).ok);
        QFile f(json);
        QVERIFY(f.open(QIODevice::ReadOnly));
        int holidayFeatures = 0;
        // A file without an area feature leaves -1, which cannot equal a real percentage.
        double percent = -1;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object()[QLatin1String("features")].toArray()) {
            const QJsonObject p = v.toObject()[QLatin1String("properties")].toObject();
            holidayFeatures += p[QLatin1String("kind")].toString() == QLatin1String("holiday");
            if (p[QLatin1String("kind")].toString() == QLatin1String("area"))
                percent = p[QLatin1String("percent_1x")].toDouble();
        }
        QCOMPARE(holidayFeatures, holidayM2.size());
        // QCOMPARE on doubles allows only a tiny relative difference, so the percentage has to be
        // written at nearly full precision.
        QCOMPARE(percent, r.covered1Percent);
    }

    // Two kinds of refusal: a file that does not exist, and valid GeoJSON whose only geometry is a
    // point. Both must return false and set a message.
    void refusesAreasItCannotUse()
    {
        SurveyArea a;
        std::string error;
        QVERIFY(!SurveyArea::load(m_dir.filePath(QStringLiteral("missing.geojson")).toStdString(), a, error));
        QVERIFY(!error.empty());
        const QString points = m_dir.filePath(QStringLiteral("points.geojson"));
        QFile f(points);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},
                   "geometry":{"type":"Point","coordinates":[15,54]}}]})");
        // Closing flushes the text to disk; the QFile is still in scope, so load() could otherwise
        // read an empty file.
        f.close();
        QVERIFY(!SurveyArea::load(points.toStdString(), a, error));
        QVERIFY2(QString::fromStdString(error).contains(QLatin1String("no polygon")), error.c_str());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMosaicProducts)
#include "tst_mosaic_products.moc"
