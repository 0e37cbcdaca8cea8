/*
 * Renders a window of an 8-bit TIFF into a premultiplied ARGB image. A run of checks comes first,
 * and failing one returns with `handled` false, which makes GeoTiffImage::load turn to its libtiff
 * reader. Once `handled` is set that fallback is gone: errors and cancellation are reported inside
 * `pixels`, with the image left null. Output rows are then read in groups, one buffer per band,
 * and turned into colours.
 */
#include "survey/GdalPixels.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#ifdef OQ_HAVE_GDAL
#include "survey/GdalSetup.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace GdalPixels {

#ifndef OQ_HAVE_GDAL
Result read(const QString&, const QRect&, const QSize&, const std::atomic<bool>*)
{
    return Result();
}
#else

namespace {

// Looked up under the GeoTiffPixels context; another context name would miss the translations
// filed there.
QString tr(const char* text)
{
    return QCoreApplication::translate("GeoTiffPixels", text);
}

struct Closer {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};

// Bounds both the buffers and the wait for a cancel: 1000 pixels wide takes 128,000 bytes per
// band.
constexpr int kRowsAtATime = 128;

} // namespace

// `outSize` must not be empty, since both its sides are divisors below.
Result read(const QString& path, const QRect& region, const QSize& outSize, const std::atomic<bool>* cancel)
{
    Result out;
    GdalSetup::ensure();
    // A refused open is an ordinary answer here, so it is muted; the pop comes before the first
    // return to keep the handler stack balanced.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const char* const tiffOnly[] = {"GTiff", nullptr};
    std::unique_ptr<GDALDataset, Closer> ds(static_cast<GDALDataset*>(GDALOpenEx(
        QFile::encodeName(path).constData(), GDAL_OF_RASTER | GDAL_OF_READONLY, tiffOnly, nullptr, nullptr)));
    CPLPopErrorHandler();
    if (!ds || ds->GetRasterCount() < 1)
        return out;
    // The code below takes samples as straight, dark-to-light values: inverted greys would show as
    // a negative, and premultiplied colours would be multiplied by alpha twice.
    const char* whiteIsZero = ds->GetMetadataItem("MINISWHITE", "IMAGE_STRUCTURE");
    const char* alphaKind = ds->GetMetadataItem("ALPHA", "IMAGE_STRUCTURE");
    if ((whiteIsZero && EQUAL(whiteIsZero, "YES")) || (alphaKind && EQUAL(alphaKind, "PREMULTIPLIED")))
        return out;

    // Which band is what.
    int red = 0, green = 0, blue = 0, alpha = 0;
    // GDAL numbers bands from 1, so 0 means not found; the first band of each kind wins.
    for (int b = 1; b <= ds->GetRasterCount(); ++b) {
        switch (ds->GetRasterBand(b)->GetColorInterpretation()) {
        case GCI_RedBand: red = red ? red : b; break;
        case GCI_GreenBand: green = green ? green : b; break;
        case GCI_BlueBand: blue = blue ? blue : b; break;
        case GCI_AlphaBand: alpha = alpha ? alpha : b; break;
        default: break;
        }
    }
    GDALRasterBand* first = ds->GetRasterBand(1);
    const bool rgb = red && green && blue;
    const GDALColorTable* palette =
        !rgb && first->GetColorInterpretation() == GCI_PaletteIndex ? first->GetColorTable() : nullptr;
    std::vector<int> colourBands = rgb ? std::vector<int>{red, green, blue} : std::vector<int>{1};
    // Alpha goes last, which is why the pixel loop finds it at index `colourCount`.
    std::vector<int> bands = colourBands;
    if (alpha)
        bands.push_back(alpha);
    // Bands that are not drawn are not checked, so an extra 16-bit band does not rule the image
    // out.
    for (int b : bands)
        if (ds->GetRasterBand(b)->GetRasterDataType() != GDT_Byte)
            return out;

    const int fullW = ds->GetRasterXSize(), fullH = ds->GetRasterYSize();
    int blockW = 0, blockH = 0;
    first->GetBlockSize(&blockW, &blockH);
    // A strip's block spans the full width.
    const bool tiled = blockW < fullW;
    // The smallest overview still at least as sharp as asked.
    const double step = std::min(double(region.width()) / outSize.width(), double(region.height()) / outSize.height());
    int level = 0;   // 0: the full image, else overview level - 1
    double factor = 1.0;
    // A 4000 pixel wide window shown at 1000 gives step 4 (if the height agrees): of overviews
    // reduced 2, 4 and 8 times, 2 is taken, then replaced by 4, and 8 is refused as too coarse.
    // The 1.0001 forgives rounding in the ratio.
    for (int i = 0; i < first->GetOverviewCount(); ++i) {
        GDALRasterBand* o = first->GetOverview(i);
        if (!o || o->GetXSize() <= 0 || o->GetYSize() <= 0)
            continue;
        // bandAt uses one overview index for all the bands read, so each of them must have that
        // overview.
        bool everyBand = true;
        for (int b : bands)
            everyBand = everyBand && ds->GetRasterBand(b)->GetOverviewCount() > i;
        const double f = std::min(double(fullW) / o->GetXSize(), double(fullH) / o->GetYSize());
        if (everyBand && f <= step * 1.0001 && f > factor) {
            factor = f;
            level = i + 1;
        }
    }
    if (!tiled && level == 0)
        return out;   // plain strips: GeoTiffPixels keeps one strip in memory, GDAL's cache would keep many
    out.handled = true;
    GeoTiffPixels::Result& r = out.pixels;
    r.directory = level;
    r.stretch = GeoTiffPixels::Stretch{0, 255};
    auto bandAt = [&](int b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        return level ? band->GetOverview(level - 1) : band;
    };
    const int levelW = bandAt(1)->GetXSize(), levelH = bandAt(1)->GetYSize();
    // Taken from the real sizes because overview sides are rounded: 1001 pixels reduced to 501
    // scale by 0.5005, not 0.5.
    const double sx = double(levelW) / fullW, sy = double(levelH) / fullH;

    int hasNoData = 0;
    const double noData = first->GetNoDataValue(&hasNoData);
    // A no-data value such as -9999 or 12.5 can't equal a byte and counts as absent.
    const bool noDataUsable = hasNoData && noData >= 0 && noData <= 255 && noData == std::floor(noData);
    // -1 matches no sample, so then alpha alone decides what is transparent.
    const int empty = noDataUsable ? int(noData) : (!alpha && !rgb ? 0 : -1);

    const int ow = outSize.width(), oh = outSize.height();
    QImage image(ow, oh, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        r.error = tr("内存不足，无法显示图像");
        return out;
    }
    // Indices past the end of the palette fall back to grey, as do images without one.
    QRgb colours[256];
    for (int i = 0; i < 256; ++i) {
        const GDALColorEntry* e = palette && i < palette->GetColorEntryCount() ? palette->GetColorEntry(i) : nullptr;
        colours[i] = e ? qRgb(e->c1, e->c2, e->c3) : qRgb(i, i, i);
    }
    std::vector<std::vector<uint8_t>> buffers(bands.size());
    for (int o0 = 0; o0 < oh; o0 += kRowsAtATime) {
        if (cancel && cancel->load()) {
            // `r.image` is still null here, so a half-filled picture is not handed out.
            r.stopped = true;
            return out;
        }
        const int rows = std::min(kRowsAtATime, oh - o0);
        // The window of the level these output rows cover, to the fraction of a pixel.
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        // Nearest neighbour keeps samples unmixed: an average of two palette indices or of no-data
        // and data would be a false value.
        extra.eResampleAlg = GRIORA_NearestNeighbour;
        // Without the fractional window each group of rows would start on a whole pixel and the
        // groups would not join evenly.
        extra.bFloatingPointWindowValidity = TRUE;
        extra.dfXOff = region.x() * sx;
        extra.dfXSize = region.width() * sx;
        // With 1000 region rows from 0 shown in 300, the group at row 128 starts at 426.67, or
        // 213.33 on a half-size level.
        extra.dfYOff = (region.y() + double(o0) * region.height() / oh) * sy;
        extra.dfYSize = double(rows) * region.height() / oh * sy;
        // The whole-pixel window encloses the fractional one and is at least one pixel each way;
        // capping the start at size - 1 also keeps the later clamps' bounds in order.
        const int x0 = std::clamp(int(std::floor(extra.dfXOff)), 0, levelW - 1);
        const int y0 = std::clamp(int(std::floor(extra.dfYOff)), 0, levelH - 1);
        const int x1 = std::clamp(int(std::ceil(extra.dfXOff + extra.dfXSize)), x0 + 1, levelW);
        const int y1 = std::clamp(int(std::ceil(extra.dfYOff + extra.dfYSize)), y0 + 1, levelH);
        size_t held = 0;
        for (size_t i = 0; i < bands.size(); ++i) {
            buffers[i].resize(size_t(ow) * size_t(rows));
            held += buffers[i].capacity();
            if (bandAt(bands[i])->RasterIO(GF_Read, x0, y0, x1 - x0, y1 - y0, buffers[i].data(), ow, rows, GDT_Byte, 0,
                                           0, &extra)
                != CE_None) {
                r.error = tr("无法读取TIFF图像数据");
                return out;
            }
        }
        r.workingBytes = std::max(r.workingBytes, held);
        const size_t colourCount = colourBands.size();
        for (int y = 0; y < rows; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(o0 + y));
            const size_t at = size_t(y) * size_t(ow);
            for (int x = 0; x < ow; ++x) {
                const size_t i = at + size_t(x);
                const int a = alpha ? buffers[colourCount][i] : 255;
                // Starts true if there is an empty value and survives only while each colour
                // sample equals it: with 0, (0,0,0) is transparent but (0,0,5) is drawn.
                bool none = empty >= 0;
                for (size_t c = 0; c < colourCount && none; ++c)
                    none = buffers[c][i] == empty;
                if (none || a == 0) {
                    line[x] = 0;
                    continue;
                }
                const QRgb c = rgb ? qRgb(buffers[0][i], buffers[1][i], buffers[2][i]) : colours[buffers[0][i]];
                // The image format demands premultiplied colours: red 200 at alpha 128 is stored
                // as 100.
                line[x] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), a));
            }
        }
    }
    r.image = image;
    return out;
}

#endif

} // namespace GdalPixels
