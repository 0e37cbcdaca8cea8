#pragma once
// The survey mosaic as GIS products, written through GDAL from a MosaicRaster
// window by window (never the whole raster in memory):
//  - a Cloud-Optimized GeoTIFF on the mosaic's UTM grid: 512-pixel deflated
//    tiles with overviews (averaged) ahead of the data, bands grey + alpha +
//    line count (photometric grey, the alpha its first extra sample), or with a
//    colour table red, green, blue + alpha + line count (photometric RGB);
//  - a KMZ super-overlay for Google Earth, made from that GeoTIFF, reprojected
//    to WGS84 longitude/latitude (PNG tiles where they have transparent pixels,
//    JPEG elsewhere);
//  - the coverage as GeoJSON in WGS84 longitude/latitude (RFC 7946): one
//    multipolygon feature for at least 1 line and one for at least 2, traced
//    from the line count on the grid; with an area to survey, its coverage
//    figures and every holiday (CoverageAnalysis) as point features.
// Every product is written beside its target under a hidden name and renamed
// over it only when complete (SafeFile); an output that is one of the inputs is
// refused; stopping (keepGoing cleared) leaves the old file whole.

#include "survey/CoverageAnalysis.h"
#include "survey/MosaicRaster.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace MosaicProducts {

struct Options {
    int palette = -1;                         // a ColorTable index: colour table, else grey
    QStringList inputs;                       // files the product must not overwrite
    const std::atomic<bool>* keepGoing = nullptr;
    std::function<void(double)> progress;     // 0..1
};

struct Result {
    bool ok = false;
    bool stopped = false;       // keepGoing was cleared: nothing written
    bool outputFailed = false;  // the output could not be written (else: refused or input failed)
    QString error;
};

// Whether this build has GDAL (else every writer fails with a reason).
bool available();

Result writeGeoTiff(const MosaicRaster& raster, const QString& path, const Options& options);
// From a GeoTIFF written by writeGeoTiff (its colour bands and alpha).
Result writeKmz(const QString& geoTiff, const QString& path, const Options& options);
// With `area` and its `analysis` (both may be null): the area as a polygon
// feature carrying the covered percentages, and every holiday as a point.
Result writeCoverage(const MosaicRaster& raster, const QString& path, const Options& options,
                     const SurveyArea* area = nullptr, const CoverageAnalysis::Result* analysis = nullptr);

} // namespace MosaicProducts
