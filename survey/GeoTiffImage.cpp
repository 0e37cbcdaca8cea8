#include "survey/GeoTiffImage.h"

#include "geo/TransverseMercator.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>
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
constexpr double kUtmScale = 0.9996;
constexpr double kUtmFalseNorthingSouth = 10000000.0;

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

// Model coordinates (x east or longitude, y north or latitude) of raster position (i, j).
struct Placement {
    bool matrix = false;
    double m[16] = {};
    double tieI = 0, tieJ = 0, tieX = 0, tieY = 0;
    double scaleX = 0, scaleY = 0;
    void apply(double i, double j, double& x, double& y) const
    {
        if (matrix) {
            x = m[0] * i + m[1] * j + m[3];
            y = m[4] * i + m[5] * j + m[7];
        } else {
            x = tieX + (i - tieI) * scaleX;
            y = tieY - (j - tieJ) * scaleY;
        }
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

    // Where the raster lies in model space.
    Placement place;
    uint16_t count = 0;
    double* values = nullptr;
    if (TIFFGetField(t.tif, TIFFTAG_GEOTRANSMATRIX, &count, &values) && count >= 16 && values) {
        place.matrix = true;
        std::memcpy(place.m, values, sizeof place.m);
    } else {
        double* tie = nullptr;
        uint16_t tieCount = 0;
        double* scale = nullptr;
        uint16_t scaleCount = 0;
        if (!TIFFGetField(t.tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &tie) || tieCount < 6 || !tie
            || !TIFFGetField(t.tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) || scaleCount < 2 || !scale)
            return fail(tr("TIFF文件没有地理参考（缺少控制点或像素尺寸），无法放到地图上：%1").arg(path));
        place.tieI = tie[0];
        place.tieJ = tie[1];
        place.tieX = tie[3];
        place.tieY = tie[4];
        place.scaleX = scale[0];
        place.scaleY = scale[1];
        if (!finite({place.tieI, place.tieJ, place.tieX, place.tieY, place.scaleX, place.scaleY})
            || place.scaleX <= 0 || place.scaleY <= 0)
            return fail(tr("TIFF文件的地理参考无效：%1").arg(path));
    }

    // The coordinate system.
    t.gtif = GTIFNew(t.tif);
    if (!t.gtif)
        return fail(tr("TIFF文件没有地理参考（缺少GeoTIFF键）：%1").arg(path));
    unsigned short modelType = 0, rasterType = RasterPixelIsArea, pcs = 0, gcs = 0;
    GTIFKeyGetSHORT(t.gtif, GTModelTypeGeoKey, &modelType, 0, 1);
    GTIFKeyGetSHORT(t.gtif, GTRasterTypeGeoKey, &rasterType, 0, 1);
    GTIFKeyGetSHORT(t.gtif, ProjectedCSTypeGeoKey, &pcs, 0, 1);
    GTIFKeyGetSHORT(t.gtif, GeographicTypeGeoKey, &gcs, 0, 1);
    int zone = 0;
    bool south = false;
    if (modelType == ModelTypeProjected && pcs >= 32601 && pcs <= 32660) {
        zone = pcs - 32600;
    } else if (modelType == ModelTypeProjected && pcs >= 32701 && pcs <= 32760) {
        zone = pcs - 32700;
        south = true;
    } else if (modelType == ModelTypeGeographic && (gcs == 4326 || gcs == 0)) {
        zone = 0;
    } else if (modelType == 0) {
        return fail(tr("TIFF文件没有坐标系：%1").arg(path));
    } else {
        const int code = modelType == ModelTypeProjected ? pcs : gcs;
        return fail(tr("不支持的坐标系 EPSG:%1（支持WGS84 UTM与经纬度）：%2").arg(code).arg(path));
    }
    out.epsg = zone > 0 ? (south ? 32700 : 32600) + zone : 4326;

    // Corners: the outer edges of the corner pixels (a tie point on a pixel's
    // centre moves them out by half a pixel).
    const double shift = rasterType == RasterPixelIsPoint ? -0.5 : 0.0;
    const double ij[4][2] = {{0, 0}, {double(width), 0}, {double(width), double(height)}, {0, double(height)}};
    const double cm = -183.0 + 6.0 * zone;
    for (int c = 0; c < 4; ++c) {
        double x = 0, y = 0;
        place.apply(ij[c][0] + shift, ij[c][1] + shift, x, y);
        if (!finite({x, y}))
            return fail(tr("TIFF文件的地理参考无效：%1").arg(path));
        if (zone > 0) {
            TransverseMercator::Grid g;
            g.easting = 500000.0 + (x - 500000.0) / kUtmScale;
            g.northing = (y - (south ? kUtmFalseNorthingSouth : 0.0)) / kUtmScale;
            const TransverseMercator::Geo geo = TransverseMercator::inverse(g, cm);
            out.corners[c] = QPointF(geo.longitude, geo.latitude);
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
