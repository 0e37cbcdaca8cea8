#pragma once
// A georeferenced image read from a GeoTIFF file: its pixels, ready to paint, at
// the resolution asked for, and where the file's corners lie on the earth (WGS84).
//
// Understood: images placed by a tie point and a pixel scale or by a model
// transformation, in UTM on WGS84 (EPSG 32601-32660 north, 32701-32760 south)
// or in WGS84 longitude/latitude (EPSG 4326). The pixels are read at reduced
// resolution (an overview of the file, else every n-th row and column) and
// never held whole: any size the line image export writes can be shown. Which
// pixels are transparent, and how 16-bit values are shown: GeoTiffPixels.h.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>

struct GeoTiffImage
{
    QImage image;            // ARGB32 premultiplied: `region` of the file, scaled down
    int sourceWidth = 0;     // pixels of the file
    int sourceHeight = 0;
    QRect region;            // the file's pixels the image shows
    int epsg = 0;            // the coordinate system the file is in
    // Corners of the whole raster in WGS84 as (longitude, latitude): the outer
    // edges of the top-left, top-right, bottom-right and bottom-left pixels. The
    // first lies in [-180, 180]; the others follow it without a jump, so an
    // image across the 180th meridian has longitudes a little beyond 180 (or
    // -180) there.
    QPointF corners[4];
    // 16-bit images: the raw values shown black and white (kept from the first
    // read for sharper reads of the same file).
    int stretchLow = 0;
    int stretchHigh = 0;
    int directory = 0;        // the TIFF directory read (0: full resolution, else an overview)
    size_t workingBytes = 0;  // the largest buffer the read held besides the image

    bool isNull() const { return image.isNull(); }

    struct Request {
        QRect region;                 // file pixels to read; empty: the whole image
        QSize maxSize{2048, 2048};    // the image is at most this large, aspect kept
        int stretchLow = 0, stretchHigh = 0;   // 16-bit mapping to keep (high > low)
        const std::atomic<bool>* cancel = nullptr;   // set: the read gives up soon (null image, no error)
    };

    // Reads `path`: the whole image scaled down to at most maxSide pixels on a
    // side (the corners stay those of the file). On failure returns a null
    // image and writes a message for the operator to *error.
    static GeoTiffImage load(const QString& path, QString* error, int maxSide = 2048);
    static GeoTiffImage load(const QString& path, QString* error, const Request& request);
    // Whether this build can read GeoTIFF files at all.
    static bool supported();
};
