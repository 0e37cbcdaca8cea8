#pragma once
// What the mosaic products are written from: a north-up raster on a UTM grid
// that hands out any window of its three planes (grey level, alpha, and the
// number of distinct lines that covered each pixel). The products read it
// window by window and never hold it whole. Plain C++, no Qt.

#include <cstdint>

class MosaicRaster
{
public:
    virtual ~MosaicRaster() = default;

    // Pixels of the raster.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Grid coordinates (metres) of the outer edge of the top-left pixel, the
    // pixel size (metres, square) and the grid (EPSG 326zz / 327zz).
    virtual double west() const = 0;
    virtual double north() const = 0;
    virtual double pixel() const = 0;
    virtual int epsg() const = 0;

    // Fills the window (x0, y0, w, h), row after row, w bytes a row, into each
    // plane given (a null plane is not wanted). Pixels no ping reached have
    // alpha 0 and count 0. False when the window cannot be read (the reason is
    // the raster's to tell).
    virtual bool read(int x0, int y0, int w, int h, uint8_t* grey, uint8_t* alpha, uint8_t* count) const = 0;
};
