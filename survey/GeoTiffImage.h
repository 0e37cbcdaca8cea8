#pragma once
// A georeferenced image read from a GeoTIFF file: its pixels, ready to paint,
// and where its corners lie on the earth (WGS84).
//
// Understood: images placed by a tie point and a pixel scale or by a model
// transformation, in UTM on WGS84 (EPSG 32601-32660 north, 32701-32760 south)
// or in WGS84 longitude/latitude (EPSG 4326). Pixels without data are
// transparent: those equal to the file's no-data value, those an alpha channel
// marks, and, in a grey or palette image without a no-data value, those of
// value 0 (this program's line images leave 0 where no ping reached).

#include <QImage>
#include <QPointF>
#include <QString>

struct GeoTiffImage
{
    QImage image;            // ARGB32 premultiplied, possibly scaled down (see maxSide)
                             // (files of up to 100 million pixels are read)
    int sourceWidth = 0;     // pixels of the file
    int sourceHeight = 0;
    int epsg = 0;            // the coordinate system the file is in
    // Corners of the raster in WGS84 as (longitude, latitude): the outer edges of
    // the top-left, top-right, bottom-right and bottom-left pixels.
    QPointF corners[4];

    bool isNull() const { return image.isNull(); }

    // Reads `path`. Images larger than maxSide pixels on a side are scaled down
    // to fit (the corners stay those of the file). On failure returns a null
    // image and writes a message for the operator to *error.
    static GeoTiffImage load(const QString& path, QString* error, int maxSide = 4096);
    // Whether this build can read GeoTIFF files at all.
    static bool supported();
};
