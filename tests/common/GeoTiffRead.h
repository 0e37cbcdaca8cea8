#pragma once
// A GeoTIFF line image as libtiff and libgeotiff read it back, independent of the
// program's own reader: size, pixel scale, tie point, EPSG key and pixels.

#include <QFile>
#include <QRgb>
#include <QString>
#include <cmath>
#include <cstdint>
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <utility>
#include <vector>

namespace GeoTiffRead {

// A GeoTIFF as read back by libtiff and libgeotiff.
struct Image {
    int width = 0, height = 0, channels = 0;
    double scale[2] = {0, 0};
    double west = 0, north = 0;
    int epsg = 0;
    std::vector<uint8_t> pixels;

    // The pixel holding grid point (e, n): first channel and alpha; alpha -1 outside.
    std::pair<int, int> at(double e, double n) const
    {
        const int x = int(std::floor((e - west) / scale[0]));
        const int y = int(std::floor((north - n) / scale[1]));
        if (x < 0 || y < 0 || x >= width || y >= height)
            return {0, -1};
        const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
        return {p[0], p[channels - 1]};
    }
    QRgb rgb(double e, double n) const
    {
        const int x = int(std::floor((e - west) / scale[0]));
        const int y = int(std::floor((north - n) / scale[1]));
        const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(channels);
        return qRgb(p[0], p[1], p[2]);
    }
};

inline bool readImage(const QString& path, Image& img)
{
    TIFF* t = XTIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!t)
        return false;
    uint32_t w = 0, h = 0;
    uint16_t spp = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    img.width = int(w);
    img.height = int(h);
    img.channels = spp;
    uint16_t count = 0;
    double* values = nullptr;
    bool ok = TIFFGetField(t, TIFFTAG_GEOPIXELSCALE, &count, &values) && count >= 2;
    if (ok) {
        img.scale[0] = values[0];
        img.scale[1] = values[1];
    }
    ok = ok && TIFFGetField(t, TIFFTAG_GEOTIEPOINTS, &count, &values) && count >= 6 && values[0] == 0.0
         && values[1] == 0.0;
    if (ok) {
        img.west = values[3];
        img.north = values[4];
    }
    GTIF* g = GTIFNew(t);
    unsigned short epsg = 0;
    ok = ok && g && GTIFKeyGet(g, ProjectedCSTypeGeoKey, &epsg, 0, 1) == 1;
    img.epsg = epsg;
    if (g)
        GTIFFree(g);
    img.pixels.resize(size_t(w) * size_t(h) * spp);
    for (uint32_t y = 0; ok && y < h; ++y)
        ok = TIFFReadScanline(t, img.pixels.data() + size_t(y) * w * spp, y) == 1;
    XTIFFClose(t);
    return ok;
}

} // namespace GeoTiffRead
