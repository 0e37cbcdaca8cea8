#include "survey/GeoTiffImage.h"

#include "geo/Utm.h"
#include "survey/GeoTiffKeys.h"
#include "survey/GdalPixels.h"
#include "survey/GdalSetup.h"
#include "survey/GeoTiffPixels.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#ifdef OQ_HAVE_GEOTIFF
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <tiffio.h>
#endif

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("GeoTiffImage", text);
}

#ifdef OQ_HAVE_GEOTIFF

constexpr uint32_t kMaxSide = 1u << 30;
constexpr ttag_t kNoDataTag = 42113;   // the no-data value as text, as GIS programs write it

TIFFExtendProc s_parentExtender = nullptr;

void addNoDataTag(TIFF* tif)
{
    static const TIFFFieldInfo info[] = {
        {kNoDataTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")}};
    TIFFMergeFieldInfo(tif, info, 1);
    if (s_parentExtender)
        s_parentExtender(tif);
}

// libtiff warns on stderr about tags it does not know; the reader says what matters.
void quietHandler(const char*, const char*, va_list) {}

struct Tiff {
    TIFF* tif = nullptr;
    GTIF* gtif = nullptr;
    ~Tiff()
    {
        if (gtif)
            GTIFFree(gtif);
        if (tif)
            XTIFFClose(tif);
    }
};

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

#endif

} // namespace

bool GeoTiffImage::supported()
{
#ifdef OQ_HAVE_GEOTIFF
    return true;
#else
    return false;
#endif
}

GeoTiffImage GeoTiffImage::load(const QString& path, QString* error, int maxSide)
{
    Request request;
    if (maxSide > 0)
        request.maxSize = QSize(maxSide, maxSide);
    return load(path, error, request);
}

GeoTiffImage GeoTiffImage::load(const QString& path, QString* error, const Request& request)
{
    GeoTiffImage out;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return GeoTiffImage();
    };
#ifndef OQ_HAVE_GEOTIFF
    Q_UNUSED(request);
    Q_UNUSED(path);
    return fail(tr("此版本不支持GeoTIFF文件"));
#else
    if (!QFile::exists(path))
        return fail(tr("文件不存在：%1").arg(path));
    const GdalSetup::Quiet quiet;
    static std::once_flag once;
    std::call_once(once, [] {
        s_parentExtender = TIFFSetTagExtender(addNoDataTag);
        TIFFSetWarningHandler(quietHandler);
        TIFFSetErrorHandler(quietHandler);
    });

    Tiff t;
    t.tif = XTIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t.tif)
        return fail(tr("不是可读的TIFF文件：%1").arg(path));
    uint32_t width = 0, height = 0;
    TIFFGetField(t.tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t.tif, TIFFTAG_IMAGELENGTH, &height);
    // No cap on the pixel count: the pixels are never held whole.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail(tr("TIFF图像尺寸不支持（%1 × %2）").arg(width).arg(height));

    // Where the raster lies, and in which coordinate system.
    GeoTiffKeys keys;
    switch (keys.read(t.tif)) {
    case GeoTiffKeys::NoPlacement:
        return fail(tr("TIFF文件没有地理参考（缺少控制点或像素尺寸），无法放到地图上：%1").arg(path));
    case GeoTiffKeys::BadPlacement:
        return fail(tr("TIFF文件的地理参考无效：%1").arg(path));
    case GeoTiffKeys::NoKeys:
        return fail(tr("TIFF文件没有地理参考（缺少GeoTIFF键）：%1").arg(path));
    case GeoTiffKeys::Read:
        break;
    }
    int zone = 0;
    bool south = false;
    const bool onUtm = keys.model == GeoTiffKeys::Projected && Utm::fromEpsg(keys.projectedEpsg, zone, south);
    const bool onWgs84 =
        keys.model == GeoTiffKeys::Geographic && (keys.geographicEpsg == 4326 || keys.geographicEpsg == 0);
    if (keys.model == GeoTiffKeys::NoModel)
        return fail(tr("TIFF文件没有坐标系：%1").arg(path));
    if (!onUtm && !onWgs84) {
        const int code = keys.model == GeoTiffKeys::Projected ? keys.projectedEpsg : keys.geographicEpsg;
        return fail(tr("不支持的坐标系 EPSG:%1（支持WGS84 UTM与经纬度）：%2").arg(code).arg(path));
    }
    out.epsg = zone > 0 ? Utm::epsgFor(zone, south) : 4326;
    std::unique_ptr<Utm> utm;
    if (zone > 0) {
        utm = std::make_unique<Utm>(zone, south);
        if (!utm->ok())
            return fail(tr("不支持的坐标系 EPSG:%1（支持WGS84 UTM与经纬度）：%2").arg(out.epsg).arg(path));
    }

    // Corners: the outer edges of the corner pixels.
    const double ij[4][2] = {{0, 0}, {double(width), 0}, {double(width), double(height)}, {0, double(height)}};
    for (int c = 0; c < 4; ++c) {
        double x = 0, y = 0;
        keys.rasterToModel(ij[c][0], ij[c][1], x, y);
        if (!finite({x, y}))
            return fail(tr("TIFF文件的地理参考无效：%1").arg(path));
        if (utm) {
            double latitude = 0, longitude = 0;
            if (!utm->inverse(x, y, latitude, longitude))
                return fail(tr("TIFF文件的地理参考超出地球范围：%1").arg(path));
            out.corners[c] = QPointF(longitude, latitude);
        } else {
            out.corners[c] = QPointF(x, y);
        }
        if (!finite({out.corners[c].x(), out.corners[c].y()}) || std::fabs(out.corners[c].y()) > 90.0
            || std::fabs(out.corners[c].x()) > 1e6)
            return fail(tr("TIFF文件的地理参考超出地球范围：%1").arg(path));
    }
    // A corner just west of -180 (or east of 180), as a UTM zone 1 (60) image
    // near the meridian has: the first corner is brought into [-180, 180] and
    // the others follow it by whole turns, so the image stays in one piece.
    const double first = out.corners[0].x();
    const double wrapped = first - 360.0 * std::floor((first + 180.0) / 360.0);
    for (int c = 0; c < 4; ++c) {
        double lon = out.corners[c].x() + (wrapped - first);
        lon -= 360.0 * std::round((lon - wrapped) / 360.0);
        out.corners[c].setX(lon);
    }

    // The pixels, at the size asked for.
    const QRect whole(0, 0, int(width), int(height));
    const QRect region = request.region.isEmpty() ? whole : request.region.intersected(whole);
    if (region.isEmpty())
        return fail(tr("TIFF图像尺寸不支持（%1 × %2）").arg(width).arg(height));
    const QSize limit = request.maxSize.isValid() && !request.maxSize.isEmpty() ? request.maxSize : region.size();
    const double shrink = std::max({1.0, double(region.width()) / limit.width(),
                                    double(region.height()) / limit.height()});
    const QSize size(std::clamp(int(std::lround(region.width() / shrink)), 1, region.width()),
                     std::clamp(int(std::lround(region.height() / shrink)), 1, region.height()));
    // The no-data text is copied: it lives only as long as the directory it is in.
    QByteArray noData;
    char* noDataText = nullptr;
    const bool haveNoData = TIFFGetField(t.tif, kNoDataTag, &noDataText) && noDataText;
    if (haveNoData)
        noData = QByteArray(noDataText);
    // Tiled and pyramid 8-bit images (the survey mosaic among them) through
    // GDAL, which reads only the overview and the tiles under the window; the
    // rest (strips, 16-bit) through libtiff, one strip or tile at a time.
    // (Plain strips without overviews never reach GDAL at all.)
    const bool pyramidOrTiles = TIFFIsTiled(t.tif) || TIFFNumberOfDirectories(t.tif) > 1;
    GdalPixels::Result viaGdal;
    if (pyramidOrTiles)
        viaGdal = GdalPixels::read(path, region, size, request.cancel);
    const GeoTiffPixels::Result pixels = viaGdal.handled
        ? viaGdal.pixels
        : GeoTiffPixels::read(t.tif, region, size, GeoTiffPixels::Stretch{request.stretchLow, request.stretchHigh},
                              haveNoData ? noData.constData() : nullptr, request.cancel);
    if (pixels.stopped) {
        if (error)
            error->clear();
        return GeoTiffImage();
    }
    if (pixels.image.isNull())
        return fail(pixels.error.isEmpty() ? tr("无法读取TIFF图像数据：%1").arg(path)
                                           : pixels.error + QStringLiteral("：") + path);
    out.image = pixels.image;
    out.sourceWidth = int(width);
    out.sourceHeight = int(height);
    out.region = region;
    out.stretchLow = pixels.stretch.low;
    out.stretchHigh = pixels.stretch.high;
    out.directory = pixels.directory;
    out.workingBytes = pixels.workingBytes;
    if (error)
        error->clear();
    return out;
#endif
}
