/*
 * Draws a sonar recording into a north-up UTM raster and saves it as a GeoTIFF. run() first
 * collects a Ping for each usable frame while feeding the navigation model, then turns these into
 * grid poses whose swaths give the image's extent, and finally reads the file again to draw the
 * samples. The vectors pings, poses and stretches share one index, so both passes must pick the
 * same frames in the same order. The finished raster goes to writeTiff(), which fills a temporary
 * file that replaces the target only on success. Each early return hands back the report as filled
 * so far.
 */
#include "survey/GeoTiffLine.h"

#include "geo/NavigationModel.h"
#include "geo/Utm.h"
#include "survey/BottomDetector.h"
#include "survey/GeoTiffKeys.h"
#include "processClass/FrameReader.h"
#include "processClass/RowFromHeader.h"
#include "survey/LineImage.h"
#include "sdk/packageInfo.h"
#include "processClass/SafeFile.h"
#include "showClass/ColorTable.h"

#include <QLoggingCategory>
#include <QRgb>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if OQ_HAVE_GEOTIFF
#include <geotiff/geo_normalize.h>
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#endif

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("GeoTiffLine", text);
}

Q_LOGGING_CATEGORY(lcGeoTiff, "oq.geotiff")

} // namespace

// The image on a grid of whole pixels, so neighbouring lines at one resolution
// line up pixel for pixel.
bool GeoTiffLine::imageSize(const Report& extent, double pixel, double& width, double& height)
{
    width = height = 0.0;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(pixel > 0.0) || !std::isfinite(pixel))
        return false;
    // The edges snap outwards to multiples of the pixel size. For easting 100.3 to 102.0 at 0.5 m,
    // west becomes 100.0 and the width floor(2.0 / 0.5) + 1 = 5; the extra pixel holds a point
    // lying exactly on the last edge.
    const double west = std::floor(extent.minEast / pixel) * pixel;
    const double north = std::ceil(extent.maxNorth / pixel) * pixel;
    width = std::floor((extent.maxEast - west) / pixel) + 1.0;
    height = std::floor((north - extent.minNorth) / pixel) + 1.0;
    return std::isfinite(width) && std::isfinite(height);
}

int GeoTiffLine::utmZone(double longitude)
{
    return Utm::zoneFor(longitude);
}

#if !OQ_HAVE_GEOTIFF

bool GeoTiffLine::available()
{
    return false;
}

GeoTiffLine::Report GeoTiffLine::run(const QString&, const QString&, const Options&, const std::atomic<bool>&,
                                     const Progress&)
{
    Report r;
    r.error = tr("this build cannot write GeoTIFF files");
    return r;
}

#else

namespace {

using PingInfo = LineImage::SampleLayout;

// Both passes decide through this function whether a frame is usable, which keeps their ping
// indices in step.
PingInfo inspect(const FrameReader::Frame& f)
{
    return LineImage::layoutOf(f.header, f.size);
}

// The smoother is passed in because it carries over from ping to ping; each pass owns a separate
// one and must feed it in file order.
double firstReturn(const FrameReader::Frame& f, const PingInfo& p, Bottom::AltitudeSmoother& smoother)
{
    return Bottom::trackedAltitude(f.data, p.stride, p.bytesPerValue, p.samples, p.resolution, smoother);
}

// Lets unique_ptr close the TIFF on each return path of writeTiff(), including failures half-way
// through.
struct TiffCloser {
    void operator()(TIFF* t) const { XTIFFClose(t); }
};

// Writes the raster as a deflated, stripped GeoTIFF to `path` (reasons name
// `shownAs`, the file the operator asked for).
QString writeTiff(const QString& path, const QString& shownAs, const LineImage::Raster& raster, int epsg, int palette,
                  const std::atomic<bool>& keepGoing, const std::function<void(double)>& progress)
{
    // The system's reason for the failed write, taken before anything else runs.
    const auto failedWrite = [&shownAs] { return tr("cannot write %1: %2").arg(shownAs, SafeFile::reason(errno)); };
    // Cleared before each library call that may fail, so that failedWrite() does not report a
    // stale errno from earlier work.
    errno = 0;
    std::unique_ptr<TIFF, TiffCloser> tif(XTIFFOpen(QFile::encodeName(path).constData(), "w"));
    if (!tif)
        return failedWrite();
    TIFF* t = tif.get();
    const int w = raster.width(), h = raster.height();
    const int channels = palette >= 0 ? 4 : 2;
    // Strips hold about 256 KiB uncompressed. A grey image 1000 pixels wide has 2000 bytes per row
    // and gets 131 rows per strip; a row larger than the whole budget would give 0, so at least
    // one row is kept.
    const int rowsPerStrip = std::max(1, (256 * 1024) / std::max(1, w * channels));
    // Unassociated alpha: the colour values are stored as they are, not multiplied by the alpha.
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, palette >= 0 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The fastest deflate level: the image is mostly flat outside the swath, where
    // a higher level gains little.
    TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
    TIFFSetField(t, TIFFTAG_SOFTWARE, "OrlenquisterSideScan");

    if (!GeoTiffKeys::northUpUtm(epsg, raster.west(), raster.north(), raster.pixel()).write(t))
        return tr("cannot write the georeference of %1").arg(shownAs);

    QList<QRgb> colours;
    if (palette >= 0)
        colours = ColorTable::table(palette);
    std::vector<uint8_t> strip(size_t(rowsPerStrip) * size_t(w) * size_t(channels));
    // The strip number s advances together with y0, since libtiff addresses strips by number and
    // not by row.
    for (int y0 = 0, s = 0; y0 < h; y0 += rowsPerStrip, ++s) {
        // An interruption returns the same empty string as success; run() tells them apart by
        // testing keepGoing again.
        if (!keepGoing.load())
            return QString();
        // The last strip may be shorter: 300 rows at 131 per strip are written as 131, 131 and 38.
        const int rows = std::min(rowsPerStrip, h - y0);
        const size_t bytes = size_t(rows) * size_t(w) * size_t(channels);
        if (palette < 0) {
            // The raster already stores grey and alpha as byte pairs, so without a palette its
            // rows are copied unchanged.
            for (int r = 0; r < rows; ++r)
                std::copy_n(raster.row(y0 + r), size_t(w) * 2, strip.data() + size_t(r) * size_t(w) * 2);
        } else {
            uint8_t* o = strip.data();
            for (int r = 0; r < rows; ++r) {
                const uint8_t* in = raster.row(y0 + r);
                for (int x = 0; x < w; ++x, in += 2, o += 4) {
                    // Alpha 0 marks ground that no swath reached. It must be tested before the
                    // colour lookup, or empty ground would be painted opaque in the palette's
                    // first colour.
                    if (in[1] == 0) {
                        o[0] = o[1] = o[2] = o[3] = 0;
                        continue;
                    }
                    // A grey value beyond the end of the colour table stays grey instead of
                    // reading past the table.
                    const QRgb c = in[0] < colours.size() ? colours[in[0]] : qRgb(in[0], in[0], in[0]);
                    o[0] = uint8_t(qRed(c));
                    o[1] = uint8_t(qGreen(c));
                    o[2] = uint8_t(qBlue(c));
                    o[3] = 255;
                }
            }
        }
        errno = 0;
        if (TIFFWriteEncodedStrip(t, uint32_t(s), strip.data(), tmsize_t(bytes)) < 0)
            return failedWrite();
        if (progress)
            progress(double(y0 + rows) / double(h));
    }
    errno = 0;
    // Closing the file returns no result, so buffered data is flushed here, where a failure such
    // as a full disk can still be reported.
    if (!TIFFFlush(t))
        return failedWrite();
    return QString();
}

} // namespace

bool GeoTiffLine::available()
{
    return true;
}

GeoTiffLine::Report GeoTiffLine::run(const QString& inputPath, const QString& outputPath, const Options& options,
                                     const std::atomic<bool>& keepGoing, const Progress& progress)
{
    Report report;
    // Maps a phase's own 0 to 1 onto its share of the whole: reading navigation takes 0 to 0.25,
    // drawing 0.25 to 0.85 and writing 0.85 to 1. Drawing that is half done reports 0.25 + 0.6 *
    // 0.5 = 0.55.
    auto report01 = [&](double from, double span, double f) {
        if (progress)
            progress(std::clamp(from + span * f, 0.0, 1.0));
    };
    if (options.palette >= 0 && !ColorTable::isValid(options.palette)) {
        report.error = tr("palette must be 0 to %1").arg(ColorTable::kCount - 1);
        return report;
    }
    // Exactly 0 passes, because it asks for the recording's own range resolution.
    if (options.resolution < 0.0 || !std::isfinite(options.resolution)) {
        report.error = tr("the resolution must be a positive number of metres");
        return report;
    }
    // Measuring writes nothing, so the output path does not matter then.
    if (!options.measureOnly && SafeFile::sameFile(inputPath, outputPath)) {
        report.error = tr("the output %1 is the input file: choose another name").arg(outputPath);
        report.outputFailed = true;
        return report;
    }

    // Pass 1: the navigation of every ping, and what each usable one can draw.
    FrameReader reader;
    if (!reader.open(inputPath)) {
        report.error = inputPath + QStringLiteral(": ") + reader.error();
        return report;
    }
    // Coordinates the reader cannot place (a projected XTF without its zone) are
    // refused with their reason, not as a file without positions.
    if (!reader.navigationError().isEmpty()) {
        report.error = inputPath + QStringLiteral(": ") + reader.navigationError();
        return report;
    }
    NavigationModel model(options.navigation);
    // Towed with the towfish depth taken from the water depth: the layback needs
    // every ping's altitude, found now rather than only with slant correction.
    const bool needsAltitude = options.navigation.towed && !(options.navigation.towfishDepth > 0.0)
                               && options.navigation.waterDepth > 0.0;
    Bottom::AltitudeSmoother firstSmoother;
    struct Ping {
        RawNavigation nav;
        double period = 0.0;
        double swath = 0.0;
        double altitude = RawNavigation::kNone;
    };
    std::vector<Ping> pings;
    double pixel = options.resolution;
    FrameReader::Frame frame;
    while (reader.next(frame)) {
        if (!keepGoing.load()) {
            report.stopped = true;
            return report;
        }
        ++report.frames;
        const PingInfo info = inspect(frame);
        const RawNavigation nav = rawNavigationOf(frame.header);
        const double period = double(frame.header.workCycle);
        // Fed before the usable test: a frame whose samples cannot be drawn still contributes its
        // navigation. The model must have seen the whole file before locate() is asked for a pose
        // below.
        model.add(nav, period);
        if (info.usable) {
            Ping p;
            p.nav = nav;
            p.period = period;
            // The distance to the last sample, the first lying at range 0: 1000 samples at 0.05 m
            // reach 49.95 m. It only sizes the image; the drawing pass replaces it with the swath
            // of the profile built.
            p.swath = (info.samples - 1) * info.resolution;
            if (needsAltitude) {
                const double a = firstReturn(frame, info, firstSmoother);
                // A bottom that was not found is passed on as no value, not as an altitude of
                // zero.
                p.altitude = a > 0.0 ? a : RawNavigation::kNone;
            }
            // Recorded even when the caller chose a resolution, so that a measured report can
            // offer the default.
            if (report.defaultResolution <= 0.0)
                report.defaultResolution = info.resolution;
            if (pixel <= 0.0)
                pixel = info.resolution;
            pings.push_back(p);
        } else {
            ++report.pingsUnusable;
        }
        report01(0.0, 0.25, reader.progress());
    }
    report.badRecords = reader.counts().badRecords;
    // A read failure ends the run, whereas a warning is only noted and the frames read up to there
    // are still drawn.
    if (reader.failed()) {
        report.error = inputPath + QStringLiteral(": ") + reader.error();
        return report;
    }
    if (!reader.warning().isEmpty())
        report.warning = inputPath + QStringLiteral(": ") + reader.warning();
    if (report.frames == 0) {
        report.error = tr("%1: no sonar frames in the file").arg(inputPath);
        return report;
    }
    report.fixesRejected = model.counts().fixesRejected;
    report.lineBreaks = model.counts().breaks;
    report.headingSource = model.headingSource();
    if (report.headingSource != NavigationModel::HeadingSource::None)
        qCInfo(lcGeoTiff).noquote() << inputPath << (report.headingSource == NavigationModel::HeadingSource::Device
                                                         ? "heading: the sonar's own heading field"
                                                         : "heading: course over ground of the interpolated track");

    // Where every usable ping's sonar lies on the grid of the first placed one.
    std::unique_ptr<Utm> utm;
    int zone = 0;
    bool south = false;
    // Pings that cannot be placed keep their slot with stretch -1. Removing them would shift the
    // indices that the second pass counts by.
    std::vector<LineImage::Pose> poses(pings.size());
    std::vector<int32_t> stretches(pings.size(), -1);   // -1: not drawn
    double minE = 0, maxE = 0, minN = 0, maxN = 0;
    bool any = false;
    for (size_t i = 0; i < pings.size(); ++i) {
        const Ping& ping = pings[i];
        const NavigationModel::Pose at = model.locate(ping.nav, ping.period, ping.altitude);
        if (!at.ok || !std::isfinite(at.heading)) {
            ++report.pingsWithoutPosition;
            continue;
        }
        if (!utm) {
            // The first placed ping fixes zone and hemisphere for the entire image. A line
            // starting at longitude 11.9 stays in zone 32 even after it crosses 12, because one
            // raster can have only one grid.
            zone = utmZone(at.longitude);
            south = at.latitude < 0.0;
            utm = std::make_unique<Utm>(zone, south);
            if (!utm->ok()) {
                report.error = tr("the UTM projection is not available (PROJ refused it)");
                return report;
            }
        }
        LineImage::Pose& p = poses[i];
        const double convergence = utm->convergence(at.latitude, at.longitude);
        if (!utm->forward(at.latitude, at.longitude, p.east, p.north) || !std::isfinite(convergence)) {
            ++report.pingsUnusable;
            continue;
        }
        // The swath lies across the true heading; on the grid that is the heading
        // less the meridian convergence.
        p.heading = at.heading - convergence;
        p.swath = ping.swath;
        stretches[i] = at.stretch;
        const double hr = p.heading * 3.14159265358979323846 / 180.0;
        // The swath lies at right angles to the heading, so its easting part follows the cosine
        // and its northing part the sine. With heading 30 and a 50 m swath, the box grows by 43.3
        // m east and west and by 25 m north and south.
        const double de = std::abs(std::cos(hr)) * p.swath, dn = std::abs(std::sin(hr)) * p.swath;
        // The first placed ping sets the box outright; merging it with the initial zeros would
        // stretch the image to the grid's origin.
        if (!any) {
            minE = p.east - de;
            maxE = p.east + de;
            minN = p.north - dn;
            maxN = p.north + dn;
            any = true;
        } else {
            minE = std::min(minE, p.east - de);
            maxE = std::max(maxE, p.east + de);
            minN = std::min(minN, p.north - dn);
            maxN = std::max(maxN, p.north + dn);
        }
    }
    if (!any) {
        report.error = tr("%1: no ping with a position (%2 without position, %3 unusable)")
                           .arg(inputPath)
                           .arg(report.pingsWithoutPosition)
                           .arg(report.pingsUnusable);
        return report;
    }
    if (!(pixel > 0.0)) {
        report.error = tr("the resolution must be a positive number of metres");
        return report;
    }

    // The extent has to be in the report before imageSize() is called, which reads it from there.
    report.minEast = minE;
    report.maxEast = maxE;
    report.minNorth = minN;
    report.maxNorth = maxN;
    report.epsg = Utm::epsgFor(zone, south);
    double width = 0, height = 0;
    imageSize(report, pixel, width, height);
    // The same rounding as in imageSize(); if the two differed, the raster's origin would no
    // longer match its width and height.
    const double west = std::floor(minE / pixel) * pixel;
    const double north = std::ceil(maxN / pixel) * pixel;
    if (options.measureOnly) {
        report.ok = true;
        // Capped because a fine resolution can give a size beyond the range of int, and converting
        // such a double is undefined. The pixel limit below does not apply to measuring.
        report.width = int(std::min(width, 2e9));
        report.height = int(std::min(height, 2e9));
        report.resolution = pixel;
        report.west = west;
        report.north = north;
        return report;
    }
    // Computed in doubles and tested before the casts to int and before the raster is created.
    // Exactly 20000 x 20000 is still accepted.
    if (width * height > kMaxPixels) {
        report.error = tr("the image would be %1 x %2 pixels at %3 m; choose a coarser resolution")
                           .arg(width, 0, 'f', 0)
                           .arg(height, 0, 'f', 0)
                           .arg(pixel);
        return report;
    }
    LineImage::Raster raster(west, north, int(width), int(height), pixel);

    // Pass 2: the samples, ping by ping, in the same order.
    FrameReader samples;
    if (!samples.open(inputPath)) {
        report.error = inputPath + QStringLiteral(": ") + samples.error();
        return report;
    }
    // Pings further apart than this are not joined (a gap in the recording).
    const double maxGap = std::max(10.0, 20.0 * pixel);
    LineImage::Profile profile;
    Bottom::AltitudeSmoother smoother;
    size_t index = 0;
    // Stops once each collected ping has been found again, without reading any frames that follow.
    while (index < pings.size() && samples.next(frame)) {
        if (!keepGoing.load()) {
            report.stopped = true;
            return report;
        }
        const PingInfo info = inspect(frame);
        if (!info.usable)
            continue;
        // Counts usable frames only and advances before the skip below, so that undrawn pings also
        // use up their index.
        const size_t i = index++;
        double altitude = 0.0;
        if (options.slantCorrect) {
            // Every usable ping goes through the smoother, drawn or not, as in pass 1.
            altitude = firstReturn(frame, info, smoother);
            // Only pings that will be drawn are counted; they go on with no positive altitude.
            if (altitude <= 0.0 && stretches[i] >= 0)
                ++report.bottomNotFound;
        }
        if (stretches[i] < 0)
            continue;
        LineImage::Pose& pose = poses[i];
        // Without slant correction the altitude handed over is 0. The swath measured in the first
        // pass is overwritten with the one belonging to this profile.
        pose.swath = LineImage::buildProfile(frame.data, frame.size, info.stride, info.bytesPerValue, info.samples,
                                             info.resolution, altitude, pixel, profile);
        // Up to the next drawn ping, when it belongs to the same stretch of line.
        size_t j = i + 1;
        // Looks past undrawn pings: stretches 0, -1, 0 join the first ping to the third, while 0,
        // -1, 1 leave the first unjoined because the line breaks between them.
        while (j < pings.size() && stretches[j] < 0)
            ++j;
        const bool joined = j < pings.size() && stretches[j] == stretches[i];
        raster.drawPing(pose, joined ? &poses[j] : nullptr, profile, maxGap);
        ++report.pingsUsed;
        report01(0.25, 0.6, samples.progress());
    }
    if (samples.failed()) {
        report.error = inputPath + QStringLiteral(": ") + samples.error();
        return report;
    }
    // Fewer usable pings than before means that the poses may no longer belong to the samples
    // drawn, so the raster is dropped.
    if (index < pings.size()) {
        report.error = tr("%1: the file changed while it was read (%2 of %3 pings found again)")
                           .arg(inputPath)
                           .arg(index)
                           .arg(pings.size());
        return report;
    }

    // Written beside the target under a name of its own and put in its place
    // only when complete: a failure or an interruption leaves the old file whole.
    SafeFile::Replacement replacement(outputPath);
    QString why;
    if (!replacement.open(&why)) {
        report.error = why;
        report.outputFailed = true;
        return report;
    }
    // Only the reserved name is needed from here on: writeTiff() opens that path itself through
    // libtiff, so this handle is closed first.
    replacement.file().close();
    const QString failed = writeTiff(replacement.temporaryPath(), outputPath, raster, Utm::epsgFor(zone, south),
                                     options.palette, keepGoing, [&](double f) { report01(0.85, 0.15, f); });
    // An empty reason with keepGoing cleared means interrupted. A stop that arrives after the last
    // strip also discards the file, and a real write error takes precedence over a stop.
    if (!failed.isEmpty() || !keepGoing.load()) {
        replacement.discard();
        report.error = failed;
        report.outputFailed = !failed.isEmpty();
        report.stopped = failed.isEmpty();
        return report;
    }
    // By now writeTiff() has returned and its TIFF handle is closed, so the temporary file is
    // complete before it takes the target's place.
    if (!replacement.commit(&why)) {
        report.error = why;
        report.outputFailed = true;
        return report;
    }
    report.ok = true;
    report.width = raster.width();
    report.height = raster.height();
    report.epsg = Utm::epsgFor(zone, south);
    report.resolution = pixel;
    report.west = west;
    report.north = north;
    if (progress)
        progress(1.0);
    return report;
}

#endif
