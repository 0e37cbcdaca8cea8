/*
 * Makes one mosaic in a single call and tells the outcome in a Report. The options and the area
 * file are checked first; pass 1 over the recordings then gives the zone and extent the engine is
 * set up with, pass 2 feeds it the pings, and the products are written from the finished raster.
 * The GeoTIFF must come before the KMZ, which is made from it, and the area's figures before the
 * coverage file that carries them. keepGoing can end the job at several points, and ok is set only
 * at the very end.
 */
#include "survey/SurveyMosaic.h"

#include "processClass/FrameReader.h"
#include "processClass/SafeFile.h"
#include "survey/LineImage.h"
#include "survey/MosaicEngineRaster.h"
#include "survey/MosaicProducts.h"
#include "survey/SurveyArea.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SurveyMosaic", text);
}

// The largest side the products are written at; beyond it a coarser
// resolution is asked for.
constexpr int64_t kMaxSide = 400000;

} // namespace

namespace SurveyMosaic {

double finestResolution(const QStringList& files)
{
    double finest = 0.0;
    for (const QString& path : files) {
        FrameReader reader;
        if (!reader.open(path))
            continue;
        FrameReader::Frame frame;
        // The first usable pings tell the range step; a recording keeps its range
        // for long stretches, and more frames would only cost time.
        for (int n = 0, usable = 0; n < 2000 && usable < 50 && reader.next(frame); ++n) {
            const LineImage::SampleLayout layout = LineImage::layoutOf(frame.header, frame.size);
            // Frames without a usable layout count towards the 2000 but not towards the 50, so a
            // file that begins with other data is searched further, within a limit.
            if (!layout.usable)
                continue;
            ++usable;
            if (finest <= 0.0 || layout.resolution < finest)
                finest = layout.resolution;
        }
    }
    // Range steps of 0.02 and 0.08 m give 0.02, raised to kFinest, 0.05; steps of 0.08 and 0.12 m
    // give 0.08.
    return finest > 0.0 ? std::max(finest, kFinest) : 0.0;
}

Report run(const Options& options, const std::atomic<bool>& keepGoing, const Progress& progress)
{
    Report report;
    auto stage = [&](const char* name, double done) {
        // Progress is optional, and calling an empty std::function would throw.
        if (progress)
            progress(QLatin1String(name), done);
    };
    // Fills the shared report and returns a copy of it, so a caller can return the result at once
    // or, as finished does, drop it and return the report later.
    auto fail = [&](const QString& why, bool output) {
        report.error = why;
        report.outputFailed = output;
        return report;
    };
    if (options.files.isEmpty())
        return fail(tr("no recording given"), false);
    if (!MosaicProducts::available())
        return fail(tr("this build cannot write mosaics (no GDAL)"), true);
    // Refused before anything is read: an output that is an input, or two
    // outputs on one file.
    const QStringList outputs = QStringList{options.out, options.kmz, options.coverage};
    for (int i = 0; i < outputs.size(); ++i) {
        if (outputs[i].isEmpty())
            continue;
        for (const QString& input : options.files + QStringList{options.area})
            if (!input.isEmpty() && SafeFile::sameFile(input, outputs[i]))
                return fail(tr("%1 is one of the inputs: nothing written").arg(outputs[i]), false);
        // Looking only at earlier outputs compares each pair once.
        for (int j = 0; j < i; ++j)
            if (!outputs[j].isEmpty() && (outputs[i] == outputs[j] || SafeFile::sameFile(outputs[i], outputs[j])))
                return fail(tr("%1 is given for two products").arg(outputs[i]), false);
    }
    SurveyArea area;
    if (!options.area.isEmpty()) {
        std::string why;
        if (!SurveyArea::load(QFile::encodeName(options.area).toStdString(), area, why))
            return fail(QString::fromStdString(why), false);
    }

    MosaicSource::Options sourceOptions;
    sourceOptions.navigation = options.navigation;
    sourceOptions.slantCorrect = options.slantCorrect;
    MosaicSource source(sourceOptions);
    for (int i = 0; i < options.files.size(); ++i) {
        // A stopped job returns with neither ok nor an error set; stopped alone tells it from a
        // failure.
        if (!keepGoing.load()) {
            report.stopped = true;
            return report;
        }
        stage("navigation", double(i) / options.files.size());
        source.addFile(options.files[i]);
    }
    report.files = source.reports();
    bool anyUsable = false;
    for (const MosaicSource::FileReport& f : report.files) {
        if (!f.ok)
            report.warnings << f.error;
        if (!f.warning.isEmpty())
            report.warnings << f.warning;
        anyUsable = anyUsable || f.ok;
    }
    // One bad recording among several is only a warning. The job fails when none is usable, and a
    // single recording then gives its own, more exact error.
    if (!anyUsable)
        return fail(report.files.size() == 1 ? report.files.front().error
                                             : tr("no recording has a ping with a position"),
                    false);

    // Filled in after pass 1, because the zone and the bounds used below come from the positions
    // addFile gathered.
    MosaicOptions m;
    m.resolution = options.resolution > 0.0 ? options.resolution : finestResolution(options.files);
    if (!(m.resolution > 0.0))
        return fail(tr("no usable ping to take the resolution from"), false);
    m.blend = options.blend;
    m.normalize = options.normalize;
    m.epsg = source.epsg();
    m.tileFolder = options.tileFolder.toStdString();
    // Pings of 1,000 m across at the resolution asked for must fit the grid.
    const double spanM = std::max(source.maxLatitude() - source.minLatitude(),
                                  (source.maxLongitude() - source.minLongitude())
                                      * std::cos(std::min(89.0, std::fabs(source.minLatitude())) * M_PI / 180.0))
            * 111320.0
        + 2000.0;
    if (spanM / m.resolution > double(kMaxSide))
        return fail(tr("the mosaic would be more than %1 pixels across at %2 m; choose a coarser resolution")
                        .arg(kMaxSide)
                        .arg(m.resolution),
                    false);
    MosaicEngine engine(m);
    if (!engine.ok())
        return fail(QString::fromStdString(engine.lastError()), true);
    const bool fed = source.feed(engine, keepGoing, [&](double f) { stage("pings", f); });
    // Read again, since the copy taken after pass 1 knows nothing of pass 2.
    report.files = source.reports();
    // Tested before fed, so that a feed cut short on request is not reported as trouble with the
    // files.
    if (!keepGoing.load()) {
        report.stopped = true;
        return report;
    }
    if (!fed) {
        // Errors of pass 1 are among the warnings already and are not listed twice. The job goes
        // on with whatever pings were placed.
        for (const MosaicSource::FileReport& f : report.files)
            if (!f.error.isEmpty() && !report.warnings.contains(f.error))
                report.warnings << f.error;
    }
    for (const MosaicSource::FileReport& f : report.files) {
        report.pingsUsed += f.pingsUsed;
        report.pingsSkipped += f.pingsWithoutPosition + f.pingsUnusable;
        if (f.ok)
            report.lines += f.lines;
    }
    const MosaicEngine::Statistics stats = engine.statistics();
    report.pingsSkipped += stats.pingsSkippedBadPose + stats.pingsSkippedEmpty + stats.pingsSkippedOffGrid;
    const MosaicEngineRaster raster(engine);
    if (raster.empty())
        return fail(tr("no ping could be placed: nothing written"), false);
    // Taken from the raster rather than from the options, so the report describes the grid that is
    // written.
    report.width = raster.width();
    report.height = raster.height();
    report.resolution = raster.pixel();
    report.epsg = raster.epsg();
    report.west = raster.west();
    report.north = raster.north();

    MosaicProducts::Options productOptions;
    productOptions.palette = options.palette;
    productOptions.inputs = options.files;
    productOptions.keepGoing = &keepGoing;
    auto finished = [&](const MosaicProducts::Result& r) {
        if (r.stopped)
            report.stopped = true;
        else if (!r.ok)
            fail(r.error, r.outputFailed);
        return r.ok;
    };
    productOptions.progress = [&](double f) { stage("GeoTIFF", f); };
    if (!finished(MosaicProducts::writeGeoTiff(raster, options.out, productOptions)))
        return report;
    if (!area.empty()) {
        report.analysis = CoverageAnalysis::analyse(raster, area, 4.0, nullptr);
        // A failed analysis ends the job although the GeoTIFF is already on disk.
        if (!report.analysis.ok)
            return fail(QString::fromStdString(report.analysis.error), false);
        report.analysed = true;
    }
    if (!options.kmz.isEmpty()) {
        productOptions.progress = [&](double f) { stage("KMZ", f); };
        // Reads the GeoTIFF back from options.out, so it cannot move ahead of writeGeoTiff.
        if (!finished(MosaicProducts::writeKmz(options.out, options.kmz, productOptions)))
            return report;
    }
    if (!options.coverage.isEmpty()) {
        productOptions.progress = [&](double f) { stage("coverage", f); };
        // The area and its figures are passed only when analysed is set; otherwise both pointers
        // are null.
        if (!finished(MosaicProducts::writeCoverage(raster, options.coverage, productOptions,
                                                    report.analysed ? &area : nullptr,
                                                    report.analysed ? &report.analysis : nullptr)))
            return report;
    }
    report.ok = true;
    return report;
}

} // namespace SurveyMosaic
