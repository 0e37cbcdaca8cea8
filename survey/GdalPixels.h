#pragma once
// The pixels of a tiled or pyramid GeoTIFF read through GDAL at the resolution
// a view needs: the smallest overview still at least as sharp as asked, and of
// it only the window asked for, a band of output rows at a time (GDAL reads
// only the tiles under it). Bands are told apart by their colour
// interpretation, so any number of extra bands after alpha (the survey
// mosaic's line count) is left alone.
//
// Taken: 8-bit grey, palette or RGB, with or without alpha, tiled or with
// overviews. Anything else (16-bit values, white-is-zero, premultiplied alpha,
// plain strips without overviews, which GeoTiffPixels reads one strip at a
// time) is left to GeoTiffPixels: `handled` is false.
//
// Transparency as GeoTiffPixels has it: alpha 0, every colour sample equal to
// the no-data value, and in a grey or palette image with neither, value 0.

#include "survey/GeoTiffPixels.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>

namespace GdalPixels {

struct Result {
    bool handled = false;          // false: not a layout read here (nothing was read)
    GeoTiffPixels::Result pixels;  // when handled
};

// `region` in pixels of the full-resolution image, into `outSize` pixels.
Result read(const QString& path, const QRect& region, const QSize& outSize, const std::atomic<bool>* cancel);

} // namespace GdalPixels
