#pragma once
// The pixels of an open TIFF, read at the resolution a view needs: the smallest
// reduced-resolution directory (overview) that is still at least as sharp as
// asked, else the full image read row by row (strips) or tile by tile, keeping
// only the rows and columns that land on an output pixel. Memory besides the
// output is one scanline or one tile, never the whole image.
//
// Native layouts: 8- or 16-bit unsigned or signed integers, interleaved, grey
// (black or white is zero), palette or RGB, with or without an alpha sample.
// Anything else libtiff can render (YCbCr, CMYK, planes apart, other bit
// depths) is read through libtiff's RGBA strips or tiles, one at a time.
//
// Pixels without data are transparent: those whose colour samples all equal the
// file's no-data value (GDAL_NODATA, compared with the raw samples, so it works
// for 16-bit images too), those an alpha sample marks, and, in a grey or palette
// image with neither, those of value 0 (this program's line images leave 0
// where no ping reached). 16-bit colour values are stretched to 8 bits between
// two raw values (the Stretch), chosen from the image's own values on the first
// read and kept for later reads of the same file so that they match.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>

typedef struct tiff TIFF;

class GeoTiffPixels
{
public:
    struct Stretch {
        int low = 0;    // raw value shown black
        int high = 0;   // raw value shown white
        bool valid() const { return high > low; }
    };
    struct Result {
        QImage image;             // ARGB32 premultiplied; null on failure
        Stretch stretch;          // used for 16-bit colour values (else 0..255)
        QString error;            // on failure, for the operator
        int directory = 0;        // the TIFF directory read (0: full resolution)
        size_t workingBytes = 0;  // the largest buffer held besides the output
        bool stopped = false;     // `cancel` was set
    };

    // Reads `region` (pixels of the full-resolution image, directory 0) into an
    // image of `outSize` pixels, nearest sample. `stretch` fixes the 16-bit
    // mapping (an invalid one: chosen from the values read). `noDataText` is
    // the file's GDAL_NODATA text or null. The TIFF's current directory is left
    // at the one read.
    static Result read(TIFF* tif, const QRect& region, const QSize& outSize, const Stretch& stretch,
                       const char* noDataText, const std::atomic<bool>* cancel = nullptr);
};
