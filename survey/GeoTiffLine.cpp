#include "survey/GeoTiffLine.h"

#include "geo/Utm.h"
#include "survey/BottomDetector.h"
#include "survey/GeoTiffKeys.h"
#include "processClass/FrameReader.h"
#include "survey/LineImage.h"
#include "sdk/packageInfo.h"
#include "showClass/ColorTable.h"

#include <QRgb>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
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

} // namespace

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

// What a frame can give the image, read from its header.
struct PingInfo {
    bool usable = false;
    bool positioned = false;
    int stride = 0;          // channel values per range sample
    int bytesPerValue = 0;
    int samples = 0;         // range samples present
    double resolution = 0.0; // m per sample
};

PingInfo inspect(const FrameReader::Frame& f)
{
    PingInfo p;
    const auto& h = f.header;
    p.positioned = ZkSideScanSDK::hasPosition(h) && std::abs(h.latitude) <= 90.0 && std::abs(h.longitude) <= 180.0;
    p.bytesPerValue = ZkSideScanSDK::bytesPerSample(h.dataWidth);
    p.stride = h.numPerRow;
    p.resolution = double(h.distReso);
    if (p.stride < 2 || (p.bytesPerValue != 1 && p.bytesPerValue != 2) || !std::isfinite(p.resolution)
        || p.resolution <= 0.0 || p.resolution > 100.0)
        return p;
    const size_t rowBytes = size_t(p.stride) * size_t(p.bytesPerValue);
    p.samples = int(std::min<size_t>(h.dataHeight, f.size / rowBytes));
    p.usable = p.samples >= 2;
    return p;
}

// The first bottom return's slant range, m; 0 when none was found. The ping's
// own detection is used unless it strays from the median of the last pings by
// more than half a metre and a tenth (a fish or a burst taken for the seabed);
// the median stands in for a stray or missing detection. The median alone would
// lag a changing altitude and leave a strip of water at the track.
double firstReturn(const FrameReader::Frame& f, const PingInfo& p, Bottom::AltitudeSmoother& smoother)
{
    Bottom::Result own;
    if (p.bytesPerValue == 1) {
        own = Bottom::detect(f.data, size_t(p.stride), p.samples, p.resolution);
    } else {
        std::vector<uint16_t> wide(size_t(p.samples) * size_t(p.stride));
        std::memcpy(wide.data(), f.data, wide.size() * 2);
        own = Bottom::detect(wide.data(), size_t(p.stride), p.samples, p.resolution);
    }
    const Bottom::Result median = smoother.add(own, p.resolution);
    if (own.found() && (!median.found() || std::abs(own.altitude - median.altitude) <= 0.5 + 0.1 * median.altitude))
        return own.altitude;
    return median.found() ? median.altitude : 0.0;
}

struct TiffCloser {
    void operator()(TIFF* t) const { XTIFFClose(t); }
};

// Writes the raster as a deflated, stripped GeoTIFF.
QString writeTiff(const QString& path, const LineImage::Raster& raster, int epsg, int palette,
                  const std::atomic<bool>& keepGoing, const std::function<void(double)>& progress)
{
    std::unique_ptr<TIFF, TiffCloser> tif(XTIFFOpen(QFile::encodeName(path).constData(), "w"));
    if (!tif)
        return tr("cannot write %1").arg(path);
    TIFF* t = tif.get();
    const int w = raster.width(), h = raster.height();
    const int channels = palette >= 0 ? 4 : 2;
    const int rowsPerStrip = std::max(1, (256 * 1024) / std::max(1, w * channels));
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
        return tr("cannot write the georeference of %1").arg(path);

    QList<QRgb> colours;
    if (palette >= 0)
        colours = ColorTable::table(palette);
    std::vector<uint8_t> strip(size_t(rowsPerStrip) * size_t(w) * size_t(channels));
    for (int y0 = 0, s = 0; y0 < h; y0 += rowsPerStrip, ++s) {
        if (!keepGoing.load())
            return QString();
        const int rows = std::min(rowsPerStrip, h - y0);
        const size_t bytes = size_t(rows) * size_t(w) * size_t(channels);
        if (palette < 0) {
            for (int r = 0; r < rows; ++r)
                std::copy_n(raster.row(y0 + r), size_t(w) * 2, strip.data() + size_t(r) * size_t(w) * 2);
        } else {
            uint8_t* o = strip.data();
            for (int r = 0; r < rows; ++r) {
                const uint8_t* in = raster.row(y0 + r);
                for (int x = 0; x < w; ++x, in += 2, o += 4) {
                    if (in[1] == 0) {
                        o[0] = o[1] = o[2] = o[3] = 0;
                        continue;
                    }
                    const QRgb c = in[0] < colours.size() ? colours[in[0]] : qRgb(in[0], in[0], in[0]);
                    o[0] = uint8_t(qRed(c));
                    o[1] = uint8_t(qGreen(c));
                    o[2] = uint8_t(qBlue(c));
                    o[3] = 255;
                }
            }
        }
        if (TIFFWriteEncodedStrip(t, uint32_t(s), strip.data(), tmsize_t(bytes)) < 0)
            return tr("cannot write %1 (disk full?)").arg(path);
        if (progress)
            progress(double(y0 + rows) / double(h));
    }
    if (!TIFFFlush(t))
        return tr("cannot write %1 (disk full?)").arg(path);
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
    auto report01 = [&](double from, double span, double f) {
        if (progress)
            progress(std::clamp(from + span * f, 0.0, 1.0));
    };
    if (options.palette >= 0 && !ColorTable::isValid(options.palette)) {
        report.error = tr("palette must be 0 to 6");
        return report;
    }
    if (options.resolution < 0.0 || !std::isfinite(options.resolution)) {
        report.error = tr("the resolution must be a positive number of metres");
        return report;
    }

    // Pass 1: where every ping lies on the grid, and the extent of the image.
    FrameReader reader;
    if (!reader.open(inputPath)) {
        report.error = inputPath + QStringLiteral(": ") + reader.error();
        return report;
    }
    std::unique_ptr<Utm> utm;
    int zone = 0;
    bool south = false;
    std::vector<LineImage::Pose> poses;
    double pixel = options.resolution;
    double minE = 0, maxE = 0, minN = 0, maxN = 0;
    double lastHeading = 0.0;
    FrameReader::Frame frame;
    while (reader.next(frame)) {
        if (!keepGoing.load()) {
            report.stopped = true;
            return report;
        }
        ++report.frames;
        const PingInfo info = inspect(frame);
        if (!info.positioned) {
            ++report.pingsWithoutPosition;
        } else if (!info.usable) {
            ++report.pingsUnusable;
        } else {
            if (!utm) {
                zone = utmZone(frame.header.longitude);
                south = frame.header.latitude < 0.0;
                utm = std::make_unique<Utm>(zone, south);
                if (!utm->ok()) {
                    report.error = tr("the UTM projection is not available (PROJ refused it)");
                    return report;
                }
                if (pixel <= 0.0)
                    pixel = info.resolution;
            }
            LineImage::Pose p;
            if (!utm->forward(frame.header.latitude, frame.header.longitude, p.east, p.north)) {
                ++report.pingsUnusable;
            } else {
                const double heading = double(frame.header.direction);
                p.heading = std::isfinite(heading) ? heading : lastHeading;
                lastHeading = p.heading;
                p.swath = (info.samples - 1) * info.resolution;
                const double hr = p.heading * 3.14159265358979323846 / 180.0;
                const double de = std::abs(std::cos(hr)) * p.swath, dn = std::abs(std::sin(hr)) * p.swath;
                if (poses.empty()) {
                    minE = p.east - de;
                    maxE = p.east + de;
                    minN = p.north - dn;
                    maxN = p.north + dn;
                } else {
                    minE = std::min(minE, p.east - de);
                    maxE = std::max(maxE, p.east + de);
                    minN = std::min(minN, p.north - dn);
                    maxN = std::max(maxN, p.north + dn);
                }
                poses.push_back(p);
            }
        }
        report01(0.0, 0.25, reader.progress());
    }
    report.badRecords = reader.counts().badRecords;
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
    if (poses.empty()) {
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

    // The image on a grid of whole pixels, so neighbouring lines at one resolution
    // line up pixel for pixel.
    const double west = std::floor(minE / pixel) * pixel;
    const double north = std::ceil(maxN / pixel) * pixel;
    const double width = std::floor((maxE - west) / pixel) + 1.0;
    const double height = std::floor((north - minN) / pixel) + 1.0;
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
    while (index < poses.size() && samples.next(frame)) {
        if (!keepGoing.load()) {
            report.stopped = true;
            return report;
        }
        const PingInfo info = inspect(frame);
        if (!info.positioned || !info.usable)
            continue;
        LineImage::Pose& pose = poses[index];
        double altitude = 0.0;
        if (options.slantCorrect) {
            altitude = firstReturn(frame, info, smoother);
            if (altitude <= 0.0)
                ++report.bottomNotFound;
        }
        pose.swath = LineImage::buildProfile(frame.data, frame.size, info.stride, info.bytesPerValue, info.samples,
                                             info.resolution, altitude, pixel, profile);
        raster.drawPing(pose, index + 1 < poses.size() ? &poses[index + 1] : nullptr, profile, maxGap);
        ++index;
        ++report.pingsUsed;
        report01(0.25, 0.6, samples.progress());
    }
    if (samples.failed()) {
        report.error = inputPath + QStringLiteral(": ") + samples.error();
        return report;
    }
    if (index < poses.size()) {
        report.error = tr("%1: the file changed while it was read (%2 of %3 pings found again)")
                           .arg(inputPath)
                           .arg(index)
                           .arg(poses.size());
        return report;
    }

    const QString partial = outputPath + QStringLiteral(".part");
    const QString failed = writeTiff(partial, raster, Utm::epsgFor(zone, south), options.palette,
                                     keepGoing, [&](double f) { report01(0.85, 0.15, f); });
    if (!failed.isEmpty() || !keepGoing.load()) {
        QFile::remove(partial);
        report.error = failed;
        report.stopped = failed.isEmpty();
        return report;
    }
    QFile::remove(outputPath);
    if (!QFile::rename(partial, outputPath)) {
        QFile::remove(partial);
        report.error = tr("cannot write %1").arg(outputPath);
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
