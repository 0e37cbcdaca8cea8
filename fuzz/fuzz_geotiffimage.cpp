// The map's GeoTIFF reader on arbitrary bytes written as a file: the whole image
// at a small size, then a part of it sharper with the 16-bit mapping kept, as
// the map layer asks: no crash, no read outside a buffer, and what it returns
// is either a message or an image of the size asked for. With OQ_FUZZ_VERBOSE
// set it prints what each input gave (to check that the seeds reach the pixels).
#include "FuzzDeep.h"
#include "FuzzFiles.h"
#include "survey/GeoTiffImage.h"

#include <QDebug>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool verbose = std::getenv("OQ_FUZZ_VERBOSE") != nullptr;
    const QString path = fuzzfiles::writeInput("fuzz_geotiffimage", "input.tif", data, size);
    if (path.isEmpty())
        return 0;
    QString error;
    GeoTiffImage::Request whole;
    whole.maxSize = QSize(32, 32);   // the 64 x 64 tiled seed then takes its overview
    const GeoTiffImage image = GeoTiffImage::load(path, &error, whole);
    if (verbose)
        std::fprintf(stderr, "%zu bytes: %s\n", size,
                     image.isNull() ? qPrintable(error)
                                    : qPrintable(QStringLiteral("%1 x %2 of %3 x %4, directory %5")
                                                     .arg(image.image.width())
                                                     .arg(image.image.height())
                                                     .arg(image.sourceWidth)
                                                     .arg(image.sourceHeight)
                                                     .arg(image.directory)));
    if (image.isNull()) {
        if (error.isEmpty())
            __builtin_trap();   // a refusal always says why
        return 0;
    }
    if (image.image.width() > 32 || image.image.height() > 32 || image.region.isEmpty())
        __builtin_trap();
    fuzzdeep::reached();   // an image read and placed: the sharper read follows
    // A sharper read of the middle, as when the map zooms in.
    GeoTiffImage::Request part;
    part.region = QRect(image.sourceWidth / 4, image.sourceHeight / 4, std::max(1, image.sourceWidth / 2),
                        std::max(1, image.sourceHeight / 2));
    part.maxSize = QSize(48, 48);
    part.stretchLow = image.stretchLow;
    part.stretchHigh = image.stretchHigh;
    const GeoTiffImage detail = GeoTiffImage::load(path, &error, part);
    if (!detail.isNull() && (detail.image.width() > 48 || detail.image.height() > 48))
        __builtin_trap();
    return 0;
}
