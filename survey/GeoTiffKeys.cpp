/*
 * Turns a raster's placement and coordinate system into TIFF tags and GeoTIFF keys, reads them
 * back, and converts raster positions to model coordinates. The placement is stored in tags set
 * directly on the TIFF, while the model type, raster type and EPSG code pass through a libgeotiff
 * handle. rasterToModel() works only from the fields that northUpUtm() or a successful read() has
 * filled. Built without OQ_HAVE_GEOTIFF, write() reports failure and read() reports NoKeys.
 */
#include "survey/GeoTiffKeys.h"

#include "geo/Utm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#ifdef OQ_HAVE_GEOTIFF
#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <tiffio.h>
#endif

namespace {
bool allFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

#ifdef OQ_HAVE_GEOTIFF
// libgeotiff writes what it finds wrong in a file's keys to stderr; the reader
// says what matters to the operator (no keys, no coordinate system) itself.
void quietKeys(GTIF*, int, const char*, ...) {}
#endif
} // namespace

GeoTiffKeys GeoTiffKeys::northUpUtm(int epsg, double west, double north, double pixel)
{
    GeoTiffKeys k;
    k.model = Projected;
    k.projectedEpsg = epsg;
    k.tieX = west;
    k.tieY = north;
    k.scaleX = k.scaleY = pixel;
    return k;
}

void GeoTiffKeys::rasterToModel(double i, double j, double& x, double& y) const
{
    // A tie point on a pixel's centre moves the corners out by half a pixel.
    if (pixelIsPoint) {
        // With a tie at (0, 0) on x = 100 and a scale of 2, position 0 is the first pixel's outer
        // edge and gives x = 99, not 100.
        i -= 0.5;
        j -= 0.5;
    }
    if (matrix) {
        x = m[0] * i + m[1] * j + m[3];
        y = m[4] * i + m[5] * j + m[7];
    } else {
        x = tieX + (i - tieI) * scaleX;
        // Rows count downwards while y grows northwards, hence the minus: a tie at y = 6000 and a
        // scale of 0.5 put row 4 at y = 5998.
        y = tieY - (j - tieJ) * scaleY;
    }
}

#ifndef OQ_HAVE_GEOTIFF

bool GeoTiffKeys::write(TIFF*) const
{
    return false;
}

GeoTiffKeys::ReadResult GeoTiffKeys::read(TIFF*)
{
    return NoKeys;
}

#else

bool GeoTiffKeys::write(TIFF* tif) const
{
    // A matrix replaces the tie point and scale; read() likewise looks for the matrix first and
    // ignores the other two when it finds one.
    if (matrix) {
        TIFFSetField(tif, TIFFTAG_GEOTRANSMATRIX, 16, m);
    } else {
        const double scale[3] = {scaleX, scaleY, 0.0};
        const double tie[6] = {tieI, tieJ, 0.0, tieX, tieY, 0.0};
        TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
        TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    }
    GTIF* gtif = GTIFNew(tif);
    if (!gtif)
        return false;
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, model == Projected ? ModelTypeProjected : ModelTypeGeographic);
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, pixelIsPoint ? RasterPixelIsPoint : RasterPixelIsArea);
    if (model == Projected) {
        int zone = 0;
        bool south = false;
        // The citation is readable text only, such as "WGS 84 / UTM zone 32N" for EPSG 32632; a
        // code that is not one of these zones is still written as a number below.
        if (Utm::fromEpsg(projectedEpsg, zone, south)) {
            char citation[64];
            std::snprintf(citation, sizeof citation, "WGS 84 / UTM zone %d%c", zone, south ? 'S' : 'N');
            GTIFKeySet(gtif, GTCitationGeoKey, TYPE_ASCII, 0, citation);
        }
        GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, projectedEpsg);
        GTIFKeySet(gtif, ProjLinearUnitsGeoKey, TYPE_SHORT, 1, Linear_Meter);
    } else {
        GTIFKeySet(gtif, GeographicTypeGeoKey, TYPE_SHORT, 1, geographicEpsg ? geographicEpsg : 4326);
    }
    const bool ok = GTIFWriteKeys(gtif) != 0;
    GTIFFree(gtif);
    return ok;
}

// Placement is read before the keys, so a file lacking both reports NoPlacement. On a result other
// than Read, fields may already be partly filled.
GeoTiffKeys::ReadResult GeoTiffKeys::read(TIFF* tif)
{
    uint16_t count = 0;
    double* values = nullptr;
    if (TIFFGetField(tif, TIFFTAG_GEOTRANSMATRIX, &count, &values) && count >= 16 && values) {
        matrix = true;
        // The array belongs to libtiff, so the values are copied out.
        std::memcpy(m, values, sizeof m);
    } else {
        double* tie = nullptr;
        uint16_t tieCount = 0;
        double* scale = nullptr;
        uint16_t scaleCount = 0;
        if (!TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &tie) || tieCount < 6 || !tie
            || !TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) || scaleCount < 2 || !scale)
            return NoPlacement;
        tieI = tie[0];
        tieJ = tie[1];
        tieX = tie[3];
        tieY = tie[4];
        scaleX = scale[0];
        scaleY = scale[1];
        if (!allFinite({tieI, tieJ, tieX, tieY, scaleX, scaleY}) || scaleX <= 0 || scaleY <= 0)
            return BadPlacement;
    }

    GTIF* gtif = GTIFNewEx(tif, quietKeys, nullptr);
    if (!gtif)
        return NoKeys;
    // A key absent from the file leaves its starting value here: pixel-is-area for the raster
    // type, 0 for the rest.
    unsigned short modelType = 0, rasterType = RasterPixelIsArea, pcs = 0, gcs = 0;
    GTIFKeyGetSHORT(gtif, GTModelTypeGeoKey, &modelType, 0, 1);
    GTIFKeyGetSHORT(gtif, GTRasterTypeGeoKey, &rasterType, 0, 1);
    GTIFKeyGetSHORT(gtif, ProjectedCSTypeGeoKey, &pcs, 0, 1);
    GTIFKeyGetSHORT(gtif, GeographicTypeGeoKey, &gcs, 0, 1);
    GTIFFree(gtif);
    // Model types other than these two are kept as their raw number, so a caller can tell them
    // from NoModel.
    model = modelType == ModelTypeProjected ? Projected : modelType == ModelTypeGeographic ? Geographic
                                                                                          : int(modelType);
    pixelIsPoint = rasterType == RasterPixelIsPoint;
    projectedEpsg = pcs;
    geographicEpsg = gcs;
    return Read;
}

#endif
