#pragma once
// A MosaicRaster seen by GDAL as a read-only dataset, so GDAL's drivers (COG,
// KMZ super-overlay, polygonize) read the mosaic block by block straight from
// it and the raster is never copied whole. Only built with GDAL.
//
// Bands, by `Layout`:
//   Grey:     grey level, alpha, line count
//   Palette:  red, green, blue (the grey level through one of the program's
//             colour tables), alpha, line count
//   Coverage: one band, 1 where at least `minLines` distinct lines covered the
//             pixel, else 0 (what the coverage polygons are traced from)
// The line count band is the last band of the first two (colour
// interpretation "undefined", description "line count").

#include "survey/MosaicRaster.h"

#include <gdal_priv.h>

#include <cstdint>
#include <mutex>
#include <vector>

class MosaicDataset : public GDALDataset
{
public:
    enum class Layout { Grey, Palette, Coverage };
    static constexpr int kBlock = 512;

    // `palette` a ColorTable index for Layout::Palette; `minLines` for Layout::Coverage.
    MosaicDataset(const MosaicRaster& raster, Layout layout, int palette = 0, int minLines = 1);

    CPLErr GetGeoTransform(double* transform) override;
    const OGRSpatialReference* GetSpatialRef() const override { return &m_srs; }

    // Fills band `band`'s block (bx, by); false when the raster refused the window.
    bool block(int band, int bx, int by, uint8_t* out);

private:
    bool fetch(int bx, int by);

    const MosaicRaster& m_raster;
    Layout m_layout;
    int m_minLines;
    uint32_t m_colours[256] = {};
    OGRSpatialReference m_srs;
    std::mutex m_lock;
    int m_bx = -1, m_by = -1;   // the block held
    int m_bw = 0, m_bh = 0;     // its valid width and height
    std::vector<uint8_t> m_grey, m_alpha, m_count;
};
