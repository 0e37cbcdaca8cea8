#include "survey/GeoTiffImage.h"

#include "geo/Utm.h"
#include "survey/GeoTiffKeys.h"

#include <QCoreApplication>
#include <QFile>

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
    GeoTiffImage out;
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return GeoTiffImage();
    };
#ifndef OQ_HAVE_GEOTIFF
    Q_UNUSED(maxSide);
    Q_UNUSED(path);
    return fail(tr("此版本不支持GeoTIFF文件"));
#else
    if (!QFile::exists(path))
        return fail(tr("文件不存在：%1").arg(path));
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
    if (width == 0 || height == 0 || width > 100000 || height > 100000
        || uint64_t(width) * height > uint64_t(100) * 1000 * 1000)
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
        if (!finite({out.corners[c].x(), out.corners[c].y()}) || std::fabs(out.corners[c].y()) > 90.0)
            return fail(tr("TIFF文件的地理参考超出地球范围：%1").arg(path));
    }

    // The pixels, as libtiff renders any photometric kind to RGBA.
    uint16_t samples = 1, bits = 8, photometric = PHOTOMETRIC_MINISBLACK, extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t.tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t.tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t.tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    // libtiff's ABGR words are R, G, B, A in memory: it renders straight into
    // the image's own pixels, so the file's pixels are held only once.
    QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || image.bytesPerLine() != qsizetype(width) * 4)
        return fail(tr("TIFF图像尺寸不支持（%1 × %2）").arg(width).arg(height));
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    if (!TIFFReadRGBAImageOriented(t.tif, width, height, raster, ORIENTATION_TOPLEFT, 0))
        return fail(tr("无法读取TIFF图像数据：%1").arg(path));

    // Which colour means "no data".
    bool haveNoData = false;
    uint32_t noDataColour = 0;
    const bool singleChannel = samples == 1 && bits == 8 && extra == 0;
    char* noDataText = nullptr;
    long noDataValue = -1;
    if (TIFFGetField(t.tif, kNoDataTag, &noDataText) && noDataText) {
        char* end = nullptr;
        const double v = std::strtod(noDataText, &end);
        if (end != noDataText && std::isfinite(v) && v >= 0 && v <= 255 && v == std::floor(v))
            noDataValue = long(v);
    } else if (singleChannel) {
        noDataValue = 0;
    }
    if (singleChannel && noDataValue >= 0) {
        uint8_t r = uint8_t(noDataValue), g = r, b = r;
        if (photometric == PHOTOMETRIC_PALETTE) {
            uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            if (TIFFGetField(t.tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
                r = uint8_t(red[noDataValue] >> 8);
                g = uint8_t(green[noDataValue] >> 8);
                b = uint8_t(blue[noDataValue] >> 8);
            }
        } else if (photometric == PHOTOMETRIC_MINISWHITE) {
            r = g = b = uint8_t(255 - noDataValue);
        }
        haveNoData = true;
        noDataColour = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    }

    if (haveNoData) {
        const size_t pixels = size_t(width) * height;
        for (size_t i = 0; i < pixels; ++i) {
            if ((raster[i] & 0xFFFFFFu) == noDataColour)
                raster[i] = 0;
        }
    }
    out.sourceWidth = int(width);
    out.sourceHeight = int(height);
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Painting is quickest from the native premultiplied format.
    out.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (error)
        error->clear();
    return out;
#endif
}
