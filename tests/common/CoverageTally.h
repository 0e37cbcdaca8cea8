#pragma once
// A coverage count made by a test, not by the product's analysis: the pixels of
// a written mosaic GeoTIFF whose centre GDAL's rasterizer puts inside an area
// file's polygons, and of those the ones its line count band (the last band)
// says at least one (two) lines covered.

#include <QFile>
#include <QString>

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <vector>

namespace CoverageTally {

struct Closer {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Owned = std::unique_ptr<GDALDataset, Closer>;

// Counted here, not by the analysis: pixels of the written GeoTIFF whose centre
// GDAL's rasterizer puts inside the area, and of those the ones its count band
// says at least one (two) lines covered.
struct Tally {
    qint64 inside = 0, covered1 = 0, covered2 = 0;
};
inline Tally tallyFromGeoTiff(const QString& tif, const QString& areaPath)
{
    Tally t;
    Owned raster(static_cast<GDALDataset*>(GDALOpen(QFile::encodeName(tif).constData(), GA_ReadOnly)));
    std::unique_ptr<GDALDataset> area(
        GDALDataset::Open(QFile::encodeName(areaPath).constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    if (!raster || !area)
        return t;
    const int w = raster->GetRasterXSize(), h = raster->GetRasterYSize();
    const int bands = raster->GetRasterCount();
    std::vector<uint8_t> count(size_t(w) * size_t(h));
    if (raster->GetRasterBand(bands)->RasterIO(GF_Read, 0, 0, w, h, count.data(), w, h, GDT_Byte, 0, 0) != CE_None)
        return t;
    // The area rasterized on the same grid, extended so nothing of it is cut off.
    const int margin = 200;
    Owned mask(GetGDALDriverManager()->GetDriverByName("MEM")->Create("", w + 2 * margin, h + 2 * margin, 1,
                                                                          GDT_Byte, nullptr));
    double gt[6];
    raster->GetGeoTransform(gt);
    gt[0] -= margin * gt[1];
    gt[3] -= margin * gt[5];
    mask->SetGeoTransform(gt);
    mask->SetSpatialRef(raster->GetSpatialRef());
    OGRLayer* layer = area->GetLayer(0);
    OGRLayerH layers[1] = {OGRLayer::ToHandle(layer)};
    int bandList[1] = {1};
    double burn[1] = {1};
    GDALRasterizeLayers(GDALDataset::ToHandle(mask.get()), 1, bandList, 1, layers, nullptr, nullptr, burn, nullptr,
                        nullptr, nullptr);
    const int mw = w + 2 * margin, mh = h + 2 * margin;
    std::vector<uint8_t> inside(size_t(mw) * size_t(mh));
    if (mask->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, mw, mh, inside.data(), mw, mh, GDT_Byte, 0, 0) != CE_None)
        return Tally();
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
            if (!inside[size_t(y) * size_t(mw) + size_t(x)])
                continue;
            ++t.inside;
            const int rx = x - margin, ry = y - margin;
            const int c = (rx >= 0 && ry >= 0 && rx < w && ry < h) ? count[size_t(ry) * size_t(w) + size_t(rx)] : 0;
            t.covered1 += c >= 1;
            t.covered2 += c >= 2;
        }
    return t;
}

} // namespace CoverageTally
