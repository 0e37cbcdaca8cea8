/*
 * Writes a mosaic to disk as a tiled GeoTIFF with overviews, as a KMZ made from such a GeoTIFF, or
 * as GeoJSON of the covered ground. Each writer first refuses a path that is one of its inputs,
 * then lets GDAL write under a temporary name and commits that over the target as its last step,
 * so a failed or stopped run commits nothing. GDAL's long steps report through one Progress
 * callback, which also carries the caller's request to stop. Without GDAL the writers still exist
 * but return a failure.
 */
#include "survey/MosaicProducts.h"

#include "processClass/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>

#ifdef OQ_HAVE_GDAL
#include "geo/Utm.h"
#include "survey/GdalSetup.h"
#include "survey/MosaicDataset.h"

#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogrsf_frmts.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>
#endif

namespace {

// Stands in for QObject::tr, as these are free functions. The context string is the key the
// translations are looked up under, so changing it would lose them.
QString tr(const char* text)
{
    return QCoreApplication::translate("MosaicProducts", text);
}

// `outputFailed` is false where the request or the source is at fault (an empty mosaic, an output
// that is an input, an unreadable GeoTIFF) and true where the product could not be made, for
// example for want of a driver or a temporary file.
MosaicProducts::Result failure(const QString& why, bool outputFailed)
{
    MosaicProducts::Result r;
    r.error = why;
    r.outputFailed = outputFailed;
    return r;
}

// The temporary file renamed over the target: the product's success, or why not.
MosaicProducts::Result committed(SafeFile::Replacement& replacement)
{
    QString why;
    if (!replacement.commit(&why))
        return failure(why, true);
    MosaicProducts::Result r;
    r.ok = true;
    return r;
}

// Sets no error text: a run the caller stopped is not reported as a failed one.
MosaicProducts::Result stoppedResult()
{
    MosaicProducts::Result r;
    r.stopped = true;
    return r;
}

// An output that is one of the inputs is refused before anything is written.
bool refusesInput(const QString& path, const MosaicProducts::Options& o, QString& why)
{
    for (const QString& input : o.inputs)
        if (SafeFile::sameFile(input, path)) {
            why = tr("%1 is one of the inputs: nothing written").arg(path);
            return true;
        }
    return false;
}

#ifdef OQ_HAVE_GDAL

// Each writer calls this before it looks up a driver or opens a dataset, and after the cheap
// refusals that need no GDAL.
void initialise()
{
    GdalSetup::ensure();
}

// GDAL's last message, without its own error printing on stderr.
struct QuietErrors {
    // The reset drops messages from earlier GDAL work, so that last() and the error checks after
    // closing a file speak of this run. The handler is a stack: the destructor must pop exactly
    // what was pushed here.
    QuietErrors()
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    static QString last()
    {
        const char* m = CPLGetLastErrorMsg();
        return m && *m ? QString::fromUtf8(m) : tr("write failed");
    }
};

// Maps one GDAL step onto its share of the whole run: with `from` 0.4 and `span` 0.3, a step half
// done reports 0.55. It holds a pointer to the options, so both must live until the GDAL call
// returns.
struct Progress {
    const MosaicProducts::Options* options;
    double from, span;
    static int CPL_STDCALL call(double done, const char*, void* data)
    {
        const auto* p = static_cast<const Progress*>(data);
        if (p->options->progress)
            p->options->progress(p->from + p->span * std::clamp(done, 0.0, 1.0));
        // Returning false makes GDAL give up, and its call then fails like any other. The callers
        // therefore ask stopped() to tell a stop from a real error.
        return !p->options->keepGoing || p->options->keepGoing->load();
    }
};

// Without a `keepGoing` flag a run cannot be stopped.
bool stopped(const MosaicProducts::Options& o)
{
    return o.keepGoing && !o.keepGoing->load();
}

// GDALClose also flushes what is still buffered, so resetting a Dataset is part of writing the
// file and can itself raise an error.
struct DatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Leftovers GDAL may leave beside a file it gave up writing.
void removeScratch(const QString& temporary)
{
    // Most runs leave none of these; removing a file that is not there merely returns false, which
    // is ignored.
    for (const char* suffix : {".ovr.tmp", ".msk.ovr.tmp", ".aux.xml"})
        QFile::remove(temporary + QLatin1String(suffix));
}


// The pixels at least `level` lines covered, traced as polygons on the grid
// (GDAL's polygonize over the coverage band) into one multipolygon, its pixel
// staircase straightened to within a pixel; `gridArea` gets the traced area
// before straightening. Null with `why` (or when stopped).
std::unique_ptr<OGRGeometry> traceCoverage(const MosaicRaster& raster, int level, OGRSpatialReference& grid,
                                           const MosaicProducts::Options& options, double& gridArea, QString& why)
{
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    MosaicDataset covered(raster, MosaicDataset::Layout::Coverage, 0, level);
    // No size and no bands: this dataset only holds the traced polygons in memory. A missing
    // driver gives a null here and ends in the same error return as a layer that could not be
    // made.
    Dataset scratch(memory ? memory->Create("", 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
    OGRLayer* traced = scratch ? scratch->CreateLayer("traced", &grid, wkbPolygon, nullptr) : nullptr;
    if (!traced) {
        why = QuietErrors::last();
        return nullptr;
    }
    OGRFieldDefn value("value", OFTInteger);
    traced->CreateField(&value);
    // The two levels share the progress bar: level 1 runs from 0 to 0.5, level 2 from 0.5 to 1.
    Progress progress{&options, (level - 1) * 0.5, 0.5};
    GDALRasterBand* band = covered.GetRasterBand(1);
    // The band is its own mask: pixels of value 0 are left out, so no polygon is traced around the
    // uncovered ground. The 0 after the layer is the index of the "value" field made above.
    if (GDALPolygonize(band, band, traced, 0, nullptr, &Progress::call, &progress) != CE_None) {
        why = QuietErrors::last();
        return nullptr;
    }
    OGRMultiPolygon all;
    traced->ResetReading();
    for (auto& f : *traced) {
        const OGRGeometry* g = f->GetGeometryRef();
        if (!g || wkbFlatten(g->getGeometryType()) != wkbPolygon)
            continue;
        // The area of a polygon is less its holes, so gaps inside the swath are not counted. It is
        // added to `gridArea`, which the caller must start at 0.
        gridArea += g->toPolygon()->get_Area();
        all.addGeometry(g);
    }
    // An empty coverage is a valid answer, for example level 2 where no two lines overlap: it
    // stays an empty multipolygon. When simplifying gives nothing, the unsimplified staircase is
    // used instead of failing.
    std::unique_ptr<OGRGeometry> shape(all.IsEmpty() ? all.clone() : all.SimplifyPreserveTopology(raster.pixel()));
    if (!shape)
        shape.reset(all.clone());
    // One part simplifies to a polygon: kept a multipolygon, as every level is.
    shape.reset(OGRGeometryFactory::forceToMultiPolygon(shape.release()));
    return shape;
}

#endif

} // namespace

namespace MosaicProducts {

// Lets a caller find out beforehand whether the writers can do more than return a failure.
bool available()
{
#ifdef OQ_HAVE_GDAL
    return true;
#else
    return false;
#endif
}

Result writeGeoTiff(const MosaicRaster& raster, const QString& path, const Options& options)
{
    QString why;
    if (refusesInput(path, options, why))
        return failure(why, false);
#ifndef OQ_HAVE_GDAL
    Q_UNUSED(raster);
    return failure(tr("this build cannot write mosaics (no GDAL)"), true);
#else
    // Tested before any file is made, so an empty mosaic leaves nothing behind on disk.
    if (raster.width() <= 0 || raster.height() <= 0)
        return failure(tr("the mosaic is empty: no ping could be placed"), false);
    initialise();
    SafeFile::Replacement replacement(path);
    if (!replacement.open(&why))
        return failure(why, true);
    // GDAL opens the file itself by its path, so the handle from opening the replacement is closed
    // first.
    replacement.file().close();
    const QString temporary = replacement.temporaryPath();

    // A negative palette means grey. The clamp to 0 only keeps that marker from being passed on as
    // a palette number; the grey layout is chosen by the argument before it.
    MosaicDataset source(raster, options.palette >= 0 ? MosaicDataset::Layout::Palette : MosaicDataset::Layout::Grey,
                         std::max(0, options.palette));
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!gtiff)
        return failure(tr("this GDAL has no GeoTIFF driver"), true);
    // GDAL's COG driver would write the grey, alpha and count bands as RGB (it
    // takes no photometric option), so the cloud-optimized layout is made as it
    // was before that driver: a tiled scratch file beside the target with its
    // overviews, then copied with them in front of the data.
    SafeFile::Replacement scratch(path + QStringLiteral(".scratch"));
    if (!scratch.open(&why))
        return failure(why, true);
    scratch.file().close();
    const QString scratchPath = scratch.temporaryPath();
    CPLStringList create;
    create.SetNameValue("TILED", "YES");
    create.SetNameValue("BLOCKXSIZE", "512");
    create.SetNameValue("BLOCKYSIZE", "512");
    create.SetNameValue("COMPRESS", "DEFLATE");
    // Must agree with the layout chosen for the source: RGB takes the first three bands as colour,
    // MINISBLACK the first one. ALPHA then marks the next band as alpha, and the count band stays
    // a plain extra one.
    create.SetNameValue("PHOTOMETRIC", options.palette >= 0 ? "RGB" : "MINISBLACK");
    create.SetNameValue("ALPHA", "YES");
    // The compressed size is not known in advance, so GDAL is left to choose BigTIFF whenever the
    // file might outgrow a classic TIFF.
    create.SetNameValue("BIGTIFF", "IF_SAFER");
    // No NUM_THREADS: GDAL 3.6's threaded deflate can deadlock while it builds
    // overviews (a compression job that flushes a block waits on the same pool
    // of workers it runs in), and a stuck export is worse than a slower one.
    CPLStringList fast = create;
    // The scratch file is thrown away, so it gets the quickest compression and the final copy the
    // tighter one. `fast` was copied before the next two settings, so it does not ask for source
    // overviews that do not exist yet.
    fast.SetNameValue("ZLEVEL", "1");
    create.SetNameValue("ZLEVEL", "6");
    create.SetNameValue("COPY_SRC_OVERVIEWS", "YES");
    QuietErrors quiet;
    // Runs after success as well as failure, since the scratch file is never the product. It
    // leaves `replacement` alone, which success still has to commit.
    auto cleanUp = [&] {
        removeScratch(scratchPath);
        removeScratch(temporary);
        scratch.discard();
    };
    // The one way out once GDAL has started writing: it drops both temporary files, then reports a
    // stop if one was asked for, whatever message GDAL gave.
    auto failed = [&](const QString& gdalWhy) {
        cleanUp();
        replacement.discard();
        if (stopped(options))
            return stoppedResult();
        return failure(tr("cannot write %1: %2").arg(path, gdalWhy), true);
    };

    // The three steps take 0 to 0.4, 0.4 to 0.7 and 0.7 to 1 of the progress.
    Progress first{&options, 0.0, 0.4};
    Dataset tiled(gtiff->CreateCopy(QFile::encodeName(scratchPath).constData(), &source, FALSE, fast.List(),
                                    &Progress::call, &first));
    // stopped() is asked as well because the flag can drop after GDAL's last progress call, when
    // the step itself has succeeded.
    if (!tiled || stopped(options))
        return failed(QuietErrors::last());
    // Halving until the smallest fits one tile; averaged, so a zoomed-out view
    // shows the mean level and alpha and count fade at the swath's edges.
    std::vector<int> factors;
    // With a block of 512 and a longest side of 5000 the factors are 2, 4, 8 and 16: 5000 / 8 =
    // 625 still exceeds a block, so 16 is added, and 5000 / 16 = 312 ends the loop. A mosaic
    // within one block gets no overviews.
    for (int f = 2; std::max(raster.width(), raster.height()) / (f / 2) > MosaicDataset::kBlock; f *= 2)
        factors.push_back(f);
    if (!factors.empty()) {
        Progress second{&options, 0.4, 0.3};
        // A band count of 0 with no list means all bands, so alpha and count get overviews too.
        if (GDALBuildOverviews(GDALDataset::ToHandle(tiled.get()), "AVERAGE", int(factors.size()), factors.data(), 0,
                               nullptr, &Progress::call, &second)
                != CE_None
            || stopped(options))
            return failed(QuietErrors::last());
    }
    Progress third{&options, 0.7, 0.3};
    // Copied from the scratch file, not from the raster: that is where the overviews are, and the
    // pixels need not be rendered again.
    Dataset out(gtiff->CreateCopy(QFile::encodeName(temporary).constData(), tiled.get(), FALSE, create.List(),
                                  &Progress::call, &third));
    if (!out || stopped(options))
        return failed(QuietErrors::last());
    // Both files are closed before the check below, because the last blocks are written on closing
    // and a full disk may show only then. An empty file is also taken as a failure.
    out.reset();
    tiled.reset();
    if (CPLGetLastErrorType() >= CE_Failure || !QFileInfo(temporary).size())
        return failed(QuietErrors::last());
    cleanUp();
    return committed(replacement);
#endif
}

Result writeKmz(const QString& geoTiff, const QString& path, const Options& options)
{
    QString why;
    // The GeoTIFF is read here, so it joins the inputs and cannot be named as the output.
    Options withSource = options;
    withSource.inputs << geoTiff;
    if (refusesInput(path, withSource, why))
        return failure(why, false);
#ifndef OQ_HAVE_GDAL
    return failure(tr("this build cannot write mosaics (no GDAL)"), true);
#else
    initialise();
    QuietErrors quiet;
    Dataset source(static_cast<GDALDataset*>(GDALOpen(QFile::encodeName(geoTiff).constData(), GA_ReadOnly)));
    // A mosaic has at least a grey and an alpha band; the band choice below relies on band 2 being
    // there.
    if (!source || source->GetRasterCount() < 2)
        return failure(tr("%1: not a mosaic GeoTIFF").arg(geoTiff), false);
    const int bands = source->GetRasterCount();
    // The colour bands and alpha, as red, green, blue and alpha (a grey mosaic
    // repeats its grey band), then on longitude and latitude.
    // (GDAL's own string lists: a std::vector<std::string> here would hand
    // PROJ's start-up this binary's copy of the vector's code.)
    CPLStringList pick;
    pick.AddString("-of");
    pick.AddString("VRT");
    // Five bands or more are read as red, green, blue, alpha and a count; fewer as grey in band 1
    // and alpha in band 2. The count band is not picked in either case.
    const bool colour = bands >= 5;
    static const char* const colourBands[] = {"1", "2", "3", "4"};
    static const char* const greyBands[] = {"1", "1", "1", "2"};
    for (int i = 0; i < 4; ++i) {
        pick.AddString("-b");
        pick.AddString(colour ? colourBands[i] : greyBands[i]);
    }
    pick.AddString("-colorinterp");
    pick.AddString("red,green,blue,alpha");
    // This and the warp below make virtual datasets: the pixels are converted when the KML driver
    // reads through them. `source`, `rgba` and `wgs84` must therefore stay open until that copy is
    // done.
    GDALTranslateOptions* pickOptions = GDALTranslateOptionsNew(pick.List(), nullptr);
    Dataset rgba(static_cast<GDALDataset*>(GDALTranslate("", source.get(), pickOptions, nullptr)));
    GDALTranslateOptionsFree(pickOptions);
    if (!rgba)
        return failure(tr("cannot read %1: %2").arg(geoTiff, QuietErrors::last()), false);
    CPLStringList warp;
    for (const char* a : {"-of", "VRT", "-t_srs", "EPSG:4326", "-r", "bilinear"})
        warp.AddString(a);
    GDALWarpAppOptions* warpOptions = GDALWarpAppOptionsNew(warp.List(), nullptr);
    // GDALWarp takes an array of source handles; this variable serves as an array of one.
    GDALDatasetH in = rgba.get();
    Dataset wgs84(static_cast<GDALDataset*>(GDALWarp("", nullptr, 1, &in, warpOptions, nullptr)));
    GDALWarpAppOptionsFree(warpOptions);
    if (!wgs84)
        return failure(tr("cannot reproject %1: %2").arg(geoTiff, QuietErrors::last()), false);

    SafeFile::Replacement replacement(path);
    if (!replacement.open(&why))
        return failure(why, true);
    replacement.file().close();
    // The driver zips only a file named .kmz, and GDAL's zip paths end at the
    // first ".kmz" in them: written under a hidden name with no other dot
    // beside the temporary file, then moved onto it.
    const QString temporary = replacement.temporaryPath();
    const QFileInfo hidden(temporary);
    // A temporary file named ".map.kmz.Xy12" would give ".map_kmz_Xy12.kmz": the leading dot is
    // dropped, the other dots become underscores, and the dot and the extension are put back.
    // Staying in the same directory keeps the later move a plain rename.
    const QString zipped = hidden.dir().filePath(
        QLatin1Char('.') + hidden.fileName().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')) + QStringLiteral(".kmz"));
    GDALDriver* kml = GetGDALDriverManager()->GetDriverByName("KMLSUPEROVERLAY");
    if (!kml)
        return failure(tr("this GDAL has no KML super-overlay driver"), true);
    CPLStringList create;
    create.SetNameValue("FORMAT", "AUTO");
    // The name a viewer shows for the overlay: the target's file name without its last extension,
    // not the hidden name being written.
    create.SetNameValue("NAME", QFileInfo(path).completeBaseName().toUtf8().constData());
    create.SetNameValue("FIX_ANTIMERIDIAN", "YES");
    Progress progress{&options, 0.0, 1.0};
    Dataset out(kml->CreateCopy(QFile::encodeName(zipped).constData(), wgs84.get(), FALSE, create.List(),
                                &Progress::call, &progress));
    // Message and outcome are taken before the dataset is closed, as closing can replace the
    // message and empties `out`.
    const QString gdalWhy = QuietErrors::last();
    const bool made = bool(out);
    out.reset();
    if (stopped(options) || !made) {
        QFile::remove(zipped);
        replacement.discard();
        if (stopped(options))
            return stoppedResult();
        return failure(tr("cannot write %1: %2").arg(path, gdalWhy), true);
    }
    if (std::rename(QFile::encodeName(zipped).constData(), QFile::encodeName(temporary).constData()) != 0) {
        // errno is read first, before the clean-up calls below can change it.
        const QString reason = SafeFile::reason(errno);
        QFile::remove(zipped);
        replacement.discard();
        return failure(tr("cannot write %1: %2").arg(path, reason), true);
    }
    return committed(replacement);
#endif
}

Result writeCoverage(const MosaicRaster& raster, const QString& path, const Options& options, const SurveyArea* area,
                     const CoverageAnalysis::Result* analysis)
{
    QString why;
    if (refusesInput(path, options, why))
        return failure(why, false);
#ifndef OQ_HAVE_GDAL
    Q_UNUSED(raster);
    Q_UNUSED(area);
    Q_UNUSED(analysis);
    return failure(tr("this build cannot write mosaics (no GDAL)"), true);
#else
    if (raster.width() <= 0 || raster.height() <= 0)
        return failure(tr("the mosaic is empty: no ping could be placed"), false);
    initialise();
    int zone = 0;
    bool south = false;
    // The zone and hemisphere are needed for the scale factor that turns grid areas into ground
    // areas, so a grid that is not UTM is refused.
    if (!Utm::fromEpsg(raster.epsg(), zone, south))
        return failure(tr("the mosaic is not on a UTM grid"), false);
    const Utm utm(zone, south);
    QuietErrors quiet;

    OGRSpatialReference grid, wgs84;
    grid.importFromEPSG(raster.epsg());
    // Keeps coordinates as east, north and longitude, latitude. By its own definition EPSG:4326
    // puts latitude first, which would swap the axes of the transformed shapes and of the points
    // added below.
    grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    wgs84.importFromEPSG(4326);
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toWgs84(OGRCreateCoordinateTransformation(&grid, &wgs84));
    if (!toWgs84)
        return failure(tr("the projection is not available"), true);

    SafeFile::Replacement replacement(path);
    if (!replacement.open(&why))
        return failure(why, true);
    replacement.file().close();
    const QString temporary = replacement.temporaryPath();
    // The GeoJSON driver creates its file itself and never over an existing one.
    QFile::remove(temporary);
    GDALDriver* json = GetGDALDriverManager()->GetDriverByName("GeoJSON");
    if (!json || !GetGDALDriverManager()->GetDriverByName("Memory"))
        return failure(tr("this GDAL has no GeoJSON driver"), true);
    auto fail = [&](const QString& reason) {
        replacement.discard();
        QFile::remove(temporary);
        return failure(tr("cannot write %1: %2").arg(path, reason), true);
    };
    Dataset out(json->Create(QFile::encodeName(temporary).constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!out)
        return fail(QuietErrors::last());
    CPLStringList layerOptions;
    layerOptions.SetNameValue("RFC7946", "YES");
    // Eight decimals of a degree are about a millimetre on the ground.
    layerOptions.SetNameValue("COORDINATE_PRECISION", "8");
    // The geometry type is left open because the layer takes both multipolygons (coverage, area)
    // and points (holidays).
    OGRLayer* layer = out->CreateLayer("coverage", &wgs84, wkbUnknown, layerOptions.List());
    if (!layer)
        return fail(QuietErrors::last());
    // One set of fields serves the three kinds of feature; each kind fills those that apply to it
    // and leaves the rest unset.
    for (auto [name, type] : {std::pair<const char*, OGRFieldType>{"kind", OFTString}, {"min_lines", OFTInteger},
                              {"area_m2", OFTReal}, {"percent_1x", OFTReal}, {"percent_2x", OFTReal},
                              {"grid_epsg", OFTInteger}}) {
        OGRFieldDefn field(name, type);
        if (layer->CreateField(&field) != OGRERR_NONE)
            return fail(QuietErrors::last());
    }
    // Ground square metres of grid square metres around (e, n).
    auto ground = [&](double gridArea, double e, double n) {
        double lat = 0, lon = 0;
        double k = 1.0;
        if (utm.inverse(e, n, lat, lon)) {
            // Lengths on the grid are k times those on the ground, so areas are k squared times.
            // With k = 0.9996, 10000 square metres of grid are about 10008 of ground. Where no
            // usable factor is found, k stays 1 and the grid area is returned.
            const double s = utm.scaleFactor(lat, lon);
            if (std::isfinite(s) && s > 0)
                k = s;
        }
        return gridArea / (k * k);
    };
    // `west` and `north` are the raster's outer edges, so half the size inwards is its middle. The
    // scale factor there is used for the whole coverage.
    const double centreE = raster.west() + raster.width() * raster.pixel() / 2;
    const double centreN = raster.north() - raster.height() * raster.pixel() / 2;

    for (int level = 1; level <= 2; ++level) {
        double gridArea = 0;
        QString why;
        std::unique_ptr<OGRGeometry> shape = traceCoverage(raster, level, grid, options, gridArea, why);
        // Asked before the null test: a stopped trace also returns null and would otherwise be
        // reported as an error.
        if (stopped(options)) {
            out.reset();
            replacement.discard();
            QFile::remove(temporary);
            return stoppedResult();
        }
        if (!shape)
            return fail(why);
        shape->assignSpatialReference(&grid);
        if (shape->transform(toWgs84.get()) != OGRERR_NONE)
            return fail(tr("the coverage cannot be brought to WGS84"));
        OGRFeature feature(layer->GetLayerDefn());
        feature.SetField("kind", "coverage");
        feature.SetField("min_lines", level);
        // Uses the area traced on the grid, as the shape is by now simplified and in degrees.
        feature.SetField("area_m2", ground(gridArea, centreE, centreN));
        feature.SetField("grid_epsg", raster.epsg());
        // The feature takes ownership, hence the release().
        feature.SetGeometryDirectly(shape.release());
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return fail(QuietErrors::last());
    }

    // The area and its holidays are written only with an analysis that succeeded; otherwise the
    // file holds just the two coverage features.
    if (area && analysis && analysis->ok) {
        OGRMultiPolygon shape;
        for (const SurveyArea::Ring& ring : area->rings) {
            OGRPolygon polygon;
            // The polygon takes over this ring through addRingDirectly(), so it is not deleted
            // here. Each ring becomes a polygon of its own, so a ring inside another is written as
            // a further part and not as a hole.
            auto* r = new OGRLinearRing;
            for (const SurveyArea::LonLat& v : ring)
                r->addPoint(v.longitude, v.latitude);
            // Repeats the first vertex at the end where the ring is still open, as a polygon
            // needs.
            r->closeRings();
            polygon.addRingDirectly(r);
            shape.addGeometry(&polygon);
        }
        OGRFeature feature(layer->GetLayerDefn());
        feature.SetField("kind", "area");
        feature.SetField("area_m2", analysis->areaM2);
        feature.SetField("percent_1x", analysis->covered1Percent);
        feature.SetField("percent_2x", analysis->covered2Percent);
        feature.SetField("grid_epsg", raster.epsg());
        // Unlike SetGeometryDirectly() this copies, as it must for a shape on the stack.
        feature.SetGeometry(&shape);
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return fail(QuietErrors::last());
        for (const CoverageAnalysis::Holiday& h : analysis->holidays) {
            OGRFeature hole(layer->GetLayerDefn());
            hole.SetField("kind", "holiday");
            hole.SetField("area_m2", h.areaM2);
            hole.SetField("grid_epsg", raster.epsg());
            OGRPoint point(h.longitude, h.latitude);
            hole.SetGeometry(&point);
            if (layer->CreateFeature(&hole) != OGRERR_NONE)
                return fail(QuietErrors::last());
        }
    }
    // Closing completes the GeoJSON text, so it comes before the error check and the commit.
    out.reset();
    if (CPLGetLastErrorType() >= CE_Failure)
        return fail(QuietErrors::last());
    return committed(replacement);
#endif
}

} // namespace MosaicProducts
