/*
 * Turns a region of an open TIFF into a premultiplied ARGB image of the requested size. The entry
 * point picks a directory, then computes two lookup tables that say which directory row and column
 * each output row and column takes. Layouts whose samples can be used directly go through a
 * sampler that collects raw values and colours them band by band, or all at once when a 16-bit
 * stretch must first be chosen from them. Other layouts go through libtiff's RGBA conversion. Both
 * readers rely on the lookup tables never decreasing, and on the TIFF staying at the chosen
 * directory while the palette pointers are in use. Cancelling ends a reader with an empty error
 * text, so the caller tests the flag itself.
 */
#include "survey/GeoTiffPixels.h"

#include <QCoreApplication>
#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef OQ_HAVE_GEOTIFF
#include <tiffio.h>
#endif

namespace {

// Looks texts up under the context "GeoTiffImage", which differs from the class name here;
// translations filed under another context would not be found.
QString tr(const char* text)
{
    return QCoreApplication::translate("GeoTiffImage", text);
}

} // namespace

#ifndef OQ_HAVE_GEOTIFF

// Without libtiff the signature stays the same, so callers need no conditional code: they get a
// null image and an error text.
GeoTiffPixels::Result GeoTiffPixels::read(TIFF*, const QRect&, const QSize&, const Stretch&, const char*,
                                          const std::atomic<bool>*)
{
    Result r;
    r.error = tr("此版本不支持GeoTIFF文件");
    return r;
}

#else

namespace {

// A strip, tile or scanline larger than this is refused rather than allocated.
constexpr uint64_t kMaxBuffer = uint64_t(256) << 20;
// Overviews looked at, at most (a file can chain any number of directories).
constexpr int kMaxDirectories = 64;

// The tags of one directory that decide how its pixels are read. The initial values stand when a
// tag is absent. The palette pointers belong to libtiff and hold only while that directory is
// current, so a Layout must not be used for colouring after a directory change.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t format = SAMPLEFORMAT_UINT;
    bool tiled = false;
    uint32_t tileWidth = 0, tileHeight = 0;
    int colours = 1;        // colour samples: 1 (grey, palette) or 3 (RGB)
    int alpha = -1;         // index of the alpha sample, -1 for none
    bool associated = false; // the colours are premultiplied by alpha
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;   // palette

    // True if the raw samples can be picked straight out of a scanline or tile. Passing this test
    // is what lets the sampler assume one or two bytes per sample, all samples of a pixel side by
    // side, and a complete palette where one is needed.
    bool native() const
    {
        if (bits != 8 && bits != 16)
            return false;
        if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT)
            return false;
        if (samples > 1 && planar != PLANARCONFIG_CONTIG)
            return false;
        if (photometric == PHOTOMETRIC_PALETTE && (!red || !green || !blue))
            return false;
        return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE
                || photometric == PHOTOMETRIC_PALETTE || photometric == PHOTOMETRIC_RGB)
            && samples >= colours;
    }
};

// Describes the TIFF's current directory, so the caller must have set the directory first.
Layout layoutOf(TIFF* tif)
{
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    // A file without the photometric tag is taken as RGB from three samples up, otherwise as grey
    // with black at zero.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    l.tiled = TIFFIsTiled(tif) != 0;
    if (l.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.tileHeight);
    }
    l.colours = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    uint16_t extra = 0;
    uint16_t* types = nullptr;
    // Alpha is accepted only as the first extra sample directly after the colours: RGB with 4
    // samples and 1 extra gives 4 - 1 = 3, so alpha is at index 3. With any other count the extra
    // samples are ignored.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &types) && extra > 0 && types
        && (types[0] == EXTRASAMPLE_ASSOCALPHA || types[0] == EXTRASAMPLE_UNASSALPHA)
        && int(l.samples) - int(extra) == l.colours) {
        l.alpha = l.colours;
        l.associated = types[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    if (l.photometric == PHOTOMETRIC_PALETTE)
        TIFFGetField(tif, TIFFTAG_COLORMAP, &l.red, &l.green, &l.blue);
    return l;
}

// The reduced-resolution directory whose pixels are the fewest while still no
// coarser than `step` full-resolution pixels each; 0 (the full image) if none.
int chooseDirectory(TIFF* tif, const Layout& full, double step)
{
    int best = 0;
    double bestFactor = 1.0;
    // The walk ends at the first directory that cannot be set, which is how the end of the chain
    // shows.
    for (int d = 1; d < kMaxDirectories && TIFFSetDirectory(tif, tdir_t(d)); ++d) {
        uint32_t kind = 0;
        TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &kind);
        const Layout l = layoutOf(tif);
        // A different sample count or photometric would change what the raw values mean, and with
        // them the no-data rule and the stretch, so such a directory is passed over.
        if (!(kind & FILETYPE_REDUCEDIMAGE) || l.width == 0 || l.height == 0 || l.width > full.width
            || l.height > full.height || l.samples != full.samples || l.photometric != full.photometric)
            continue;
        // The less reduced axis gives the factor. With a step of 5 and overviews reduced 2, 4 and
        // 8 times, 4 is chosen: 8 is too coarse and 2 has more pixels than needed. The small
        // tolerance admits overviews whose size was rounded, such as 100000 / 49999 for a step of
        // 2.
        const double factor = std::min(double(full.width) / l.width, double(full.height) / l.height);
        if (factor <= step * 1.0001 && factor > bestFactor) {
            best = d;
            bestFactor = factor;
        }
    }
    // The walk has moved the TIFF to some other directory; the reads that follow work on the
    // current one, so it must be set to the chosen one.
    TIFFSetDirectory(tif, tdir_t(best));
    return best;
}

// Which row (or column) of the directory each output row (column) takes:
// output pixel o covers full-resolution [from + o * span / n, from + (o + 1) * span / n).
std::vector<uint32_t> sampleMap(int from, int span, int n, uint32_t full, uint32_t directory)
{
    // Needs n and both sizes above zero. The result never decreases, which the strip and tile
    // loops depend on to group neighbouring output rows and columns.
    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (int o = 0; o < n; ++o) {
        // The centre of the output pixel is used. For 1000 full-resolution pixels shown as 100
        // from a directory of 500, output 0 has its centre at 5 and takes 2, and output 99 has it
        // at 995 and takes 497.
        const double u = from + (o + 0.5) * double(span) / n;   // full-resolution position
        const double d = std::floor(u * double(directory) / double(full));
        out[size_t(o)] = uint32_t(std::clamp(d, 0.0, double(directory) - 1.0));
    }
    return out;
}

// Samples of one pixel as unsigned values (signed ones moved up by half the range).
inline uint16_t sampleAt(const uint8_t* p, int index, int bits, bool isSigned)
{
    // Signed 8-bit values -128, 0 and 127 become 0, 128 and 255, so their order is kept and they
    // can index the lookup table.
    if (bits == 8)
        return isSigned ? uint16_t(int(reinterpret_cast<const int8_t*>(p)[index]) + 128) : p[index];
    uint16_t v;
    std::memcpy(&v, p + 2 * index, 2);
    return isSigned ? uint16_t(int(int16_t(v)) + 32768) : v;
}

bool stopped(const std::atomic<bool>* cancel)
{
    // Relaxed order is enough because only the flag itself is read, no data published with it. A
    // null pointer means the read cannot be cancelled.
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The raw value a GDAL_NODATA text names, in the samples' unsigned domain; -1 for none.
int noDataValue(const char* text, const Layout& l)
{
    if (!text)
        return -1;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Text that is not a number, infinities, NaN and fractions cannot equal an integer sample, so
    // they count as no value given.
    if (end == text || !std::isfinite(v) || v != std::floor(v))
        return -1;
    // Moves the value the same way sampleAt moves the samples, so the two can be compared. "-9999"
    // in a signed 16-bit file gives 22769; in an unsigned one it is out of range and gives -1.
    const double offset = l.format == SAMPLEFORMAT_INT ? (l.bits == 8 ? 128.0 : 32768.0) : 0.0;
    const double raw = v + offset, top = l.bits == 8 ? 255.0 : 65535.0;
    return raw >= 0 && raw <= top ? int(raw) : -1;
}

// The chosen samples of a native layout, coloured into the output as rows come
// in; a 16-bit image whose stretch is still to be chosen keeps every output
// row's raw samples until all are in.
struct Sampler {
    // Layout and image are held by reference and must outlive the sampler; the row and column
    // tables are copies.
    const Layout& l;
    std::vector<uint32_t> rows, cols;
    QImage& image;
    int channels = 1;                 // colour samples + alpha
    int ow = 0;
    int empty = -1;                   // the raw value of no data, -1 for none
    bool keepAll = false;
    std::vector<uint16_t> values;     // keepAll: every output row; else rows [first, ...)
    int first = 0;
    GeoTiffPixels::Stretch stretch;
    std::vector<uint8_t> lut;         // raw value -> 8 bits, for grey and RGB

    uint16_t* rowValues(int o)
    {
        // With keepAll, row o lies at its own place in the whole image; otherwise the buffer holds
        // the current band, so the position counts from its first row.
        return values.data() + size_t(keepAll ? o : o - first) * size_t(ow) * size_t(channels);
    }
    // Output rows [o0, o1) are about to be read.
    void begin(int o0, int o1)
    {
        if (keepAll)
            return;
        // Must run before take for these rows, since it sets the band's origin and makes room for
        // it.
        first = o0;
        values.resize(size_t(o1 - o0) * size_t(ow) * size_t(channels));
    }
    // Copies the chosen columns [oxFrom, oxTo) of one directory row from `pixels`
    // (pixel `firstColumn` at its start) into output row `o`.
    void take(int o, const uint8_t* pixels, uint32_t firstColumn, size_t pixelBytes, int oxFrom, int oxTo)
    {
        const bool isSigned = l.format == SAMPLEFORMAT_INT;
        uint16_t* out = rowValues(o);
        for (int ox = oxFrom; ox < oxTo; ++ox) {
            // The chosen column must not lie before firstColumn, or the unsigned subtraction would
            // wrap; the callers pass column ranges that start within the tile or line.
            const uint8_t* px = pixels + size_t(cols[size_t(ox)] - firstColumn) * pixelBytes;
            uint16_t* v = out + size_t(ox) * size_t(channels);
            for (int c = 0; c < l.colours; ++c)
                v[c] = sampleAt(px, c, l.bits, isSigned);
            // Alpha is stored right behind the colours, whatever other samples the file's pixel
            // has, so the code below finds it at index l.colours.
            if (l.alpha >= 0)
                v[l.colours] = sampleAt(px, l.alpha, l.bits, isSigned);
        }
    }
    // Output rows [o0, o1) are in.
    void done(int o0, int o1)
    {
        // Until the stretch is known there is no table to colour with, so with keepAll the rows
        // just stay in the buffer.
        if (!keepAll)
            colour(o0, o1);
    }

    void setStretch(const GeoTiffPixels::Stretch& st)
    {
        stretch = st;
        // One entry per possible raw value, so colouring a sample is a single lookup. It must be
        // filled before colour() runs on grey or RGB data.
        lut.resize(l.bits == 8 ? 256 : 65536);
        for (size_t v = 0; v < lut.size(); ++v) {
            if (l.bits == 8) {
                lut[v] = uint8_t(v);
            } else {
                // Needs high above low, or this divides by zero. With low 1000 and high 3000, raw
                // 2000 gives 0.5 and so 128; values outside the range end at 0 or 255.
                const double t = (double(v) - st.low) / double(st.high - st.low);
                lut[v] = uint8_t(std::lround(std::clamp(t, 0.0, 1.0) * 255.0));
            }
        }
    }

    bool noData(const uint16_t* v) const
    {
        // All colour samples must match: with a no-data value of 0, an RGB pixel 0, 0, 5 still has
        // data. An alpha of zero makes the pixel empty whatever its colours.
        bool none = empty >= 0;
        for (int c = 0; c < l.colours && none; ++c)
            none = v[c] == empty;
        return none || (l.alpha >= 0 && v[l.colours] == 0);
    }

    // 16-bit colour values: black and white at the 0.1 % and 99.9 % points of
    // the values with data, so a few hot pixels do not flatten the picture.
    GeoTiffPixels::Stretch chooseStretch() const
    {
        std::vector<uint32_t> histogram(65536, 0);
        uint64_t total = 0;
        const size_t pixels = values.size() / size_t(channels);
        for (size_t i = 0; i < pixels; ++i) {
            const uint16_t* v = values.data() + i * size_t(channels);
            if (noData(v))
                continue;
            // The channels share one histogram and so one stretch, which keeps the balance between
            // red, green and blue.
            for (int c = 0; c < l.colours; ++c)
                ++histogram[v[c]];
            total += uint64_t(l.colours);
        }
        GeoTiffPixels::Stretch st{0, 65535};
        if (total == 0)
            return st;
        // For 10000 values the limits are 10 and 9990: low is where the running count first passes
        // 10, high where it reaches 9990. Below 1000 values the division gives 0, and the plain
        // minimum and maximum result.
        const uint64_t lowCount = total / 1000, highCount = total - total / 1000;
        uint64_t seen = 0;
        // -1 marks that the low point has not been found yet; 0 could not, being a possible raw
        // value.
        st.low = -1;
        for (int v = 0; v < 65536; ++v) {
            seen += histogram[size_t(v)];
            if (st.low < 0 && seen > lowCount)
                st.low = v;
            if (seen >= highCount) {
                st.high = v;
                break;
            }
        }
        // An image of one single value would give an empty range; widening it by one keeps the
        // stretch valid and its division defined.
        if (st.high <= st.low)
            st.high = st.low + 1;
        return st;
    }

    void colour(int o0, int o1)
    {
        const int alphaShift = l.bits == 16 ? 8 : 0;
        for (int y = o0; y < o1; ++y) {
            auto* o = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint16_t* v = rowValues(y);
            for (int x = 0; x < ow; ++x, v += channels) {
                const int a = l.alpha >= 0 ? v[l.colours] >> alphaShift : 255;
                // A 16-bit alpha from 1 to 255 is not zero as a raw value but becomes 0 after the
                // shift, so the reduced alpha is tested as well.
                if (noData(v) || a == 0) {
                    o[x] = 0;
                    continue;
                }
                int r, g, b;
                if (l.photometric == PHOTOMETRIC_PALETTE) {
                    // TIFF palette entries are 16 bits wide; the high byte is the 8-bit colour.
                    r = l.red[v[0]] >> 8;
                    g = l.green[v[0]] >> 8;
                    b = l.blue[v[0]] >> 8;
                } else if (l.colours == 3) {
                    r = lut[v[0]];
                    g = lut[v[1]];
                    b = lut[v[2]];
                } else {
                    // White-is-zero images are inverted after the stretch, so low and high still
                    // refer to raw values.
                    r = g = b = l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - lut[v[0]] : lut[v[0]];
                }
                // The output format needs each colour no larger than alpha. Associated colours are
                // already multiplied, so they are only capped, which matters when the stretch has
                // raised them; others are multiplied here.
                o[x] = l.associated ? qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a)
                                    : qPremultiply(qRgba(r, g, b, a));
            }
        }
    }
};

// Reads the chosen samples of a native layout: scanline by scanline, or tile by tile.
QString readNative(TIFF* tif, Sampler& s, size_t& workingBytes, const std::atomic<bool>* cancel)
{
    const Layout& l = s.l;
    const size_t pixelBytes = size_t(l.samples) * size_t(l.bits / 8);
    const int oh = int(s.rows.size());
    if (!l.tiled) {
        const uint64_t size = uint64_t(TIFFScanlineSize64(tif));
        // The line must hold the full width of pixels, because take() indexes into it without
        // further checks.
        if (size == 0 || size > kMaxBuffer || size < uint64_t(l.width) * pixelBytes)
            return tr("TIFF图像的扫描行大小无效");
        std::vector<uint8_t> line(static_cast<size_t>(size));
        workingBytes = line.size();
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // A missing tag defaults to a huge number, meaning one strip for the whole image, hence
        // the cap at the height; at least 1 keeps the division below defined.
        rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, l.height));
        // Most codecs decode a strip only from its start: the rows of a strip up
        // to the one needed are decoded in turn, strips without one are skipped.
        int64_t next = -1;   // the row the decoder stands before
        for (int o = 0; o < oh; ++o) {
            // An empty text is also what success returns; read() tells the two apart by the flag.
            if (stopped(cancel))
                return QString();
            const uint32_t row = s.rows[size_t(o)];
            // When enlarging, several output rows take the same directory row; it is then below
            // next and still in the line buffer, so nothing is decoded.
            if (int64_t(row) >= next) {
                const uint32_t stripTop = row / rowsPerStrip * rowsPerStrip;
                // With 16 rows per strip and the decoder before row 5, row 40 is reached by
                // decoding 32 to 40, skipping the strip at 16. With the decoder before row 35,
                // decoding goes on from there.
                for (uint32_t r = next >= int64_t(stripTop) ? uint32_t(next) : stripTop; r <= row; ++r) {
                    if (TIFFReadScanline(tif, line.data(), r, 0) < 0)
                        return tr("无法读取TIFF图像数据（第%1行）").arg(r);
                }
                next = int64_t(row) + 1;
            }
            s.begin(o, o + 1);
            s.take(o, line.data(), 0, pixelBytes, 0, s.ow);
            s.done(o, o + 1);
        }
        return QString();
    }
    if (l.tileWidth == 0 || l.tileHeight == 0)
        return tr("TIFF图像的图块大小无效");
    const uint64_t size = uint64_t(TIFFTileSize64(tif));
    if (size == 0 || size > kMaxBuffer || size < uint64_t(l.tileWidth) * l.tileHeight * pixelBytes)
        return tr("TIFF图像的图块大小无效");
    std::vector<uint8_t> tile(static_cast<size_t>(size));
    workingBytes = tile.size();
    int o0 = 0;
    while (o0 < oh) {
        // The top of the tile row that holds this output row. With tiles 256 high and chosen rows
        // 0, 100, 200 and 300, the first band has top 0 and takes three output rows; the next
        // starts at 256.
        const uint32_t bandTop = s.rows[size_t(o0)] / l.tileHeight * l.tileHeight;
        int o1 = o0;
        while (o1 < oh && s.rows[size_t(o1)] < bandTop + l.tileHeight)
            ++o1;
        s.begin(o0, o1);
        int ox0 = 0;
        while (ox0 < s.ow) {
            if (stopped(cancel))
                return QString();
            const uint32_t left = s.cols[size_t(ox0)] / l.tileWidth * l.tileWidth;
            int ox1 = ox0;
            // The column at ox0 lies in this tile by the choice of left, so ox1 moves on at least
            // once and the loop ends. Tiles without a chosen column are not read.
            while (ox1 < s.ow && s.cols[size_t(ox1)] < left + l.tileWidth)
                ++ox1;
            if (TIFFReadTile(tif, tile.data(), left, bandTop, 0, 0) < 0)
                return tr("无法读取TIFF图像数据（图块 %1, %2）").arg(left).arg(bandTop);
            for (int o = o0; o < o1; ++o) {
                // Tile rows lie tileWidth pixels apart, also in tiles that stick out over the
                // image edge.
                const uint8_t* row = tile.data() + size_t(s.rows[size_t(o)] - bandTop) * l.tileWidth * pixelBytes;
                s.take(o, row, left, pixelBytes, ox0, ox1);
            }
            ox0 = ox1;
        }
        // Colouring waits until all tiles across the band are in, because each one fills just its
        // part of the output rows.
        s.done(o0, o1);
        o0 = o1;
    }
    return QString();
}

// Any other layout through libtiff's RGBA rendering, one strip or tile at a time
// (rows bottom-up within it). 8-bit grey and palette images keep their no-data rule.
QString readRgba(TIFF* tif, const Layout& l, const std::vector<uint32_t>& rows, const std::vector<uint32_t>& cols,
                 int noData, QImage& image, size_t& workingBytes, const std::atomic<bool>* cancel)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return tr("不支持的TIFF像素格式（%1）").arg(QString::fromLocal8Bit(message));
    const int ow = int(cols.size()), oh = int(rows.size());
    image = QImage(ow, oh, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return tr("内存不足，无法显示图像");
    uint32_t blockW = l.width, blockH = 0;
    if (l.tiled) {
        blockW = l.tileWidth;
        blockH = l.tileHeight;
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockH);
        blockH = std::min(blockH, l.height);
    }
    // Four bytes per pixel, computed in 64 bits so that large dimensions cannot wrap before the
    // comparison.
    if (blockW == 0 || blockH == 0 || uint64_t(blockW) * blockH * 4 > kMaxBuffer)
        return tr("TIFF图像的条带或图块过大");
    std::vector<uint32_t> block(size_t(blockW) * blockH);
    workingBytes = block.size() * 4;
    // The colour no-data stands for, as libtiff renders it.
    int64_t emptyColour = -1;
    // After libtiff's conversion the raw value is gone, so no data must be recognised by its
    // colour; that is worked out here for single 8-bit samples alone.
    const bool single = l.samples == 1 && l.bits == 8;
    const int empty = noData >= 0 ? noData : (single ? 0 : -1);
    if (single && empty >= 0) {
        uint8_t r = uint8_t(empty), g = r, b = r;
        if (l.photometric == PHOTOMETRIC_PALETTE && l.red) {
            r = uint8_t(l.red[empty] >> 8);
            g = uint8_t(l.green[empty] >> 8);
            b = uint8_t(l.blue[empty] >> 8);
        } else if (l.photometric == PHOTOMETRIC_MINISWHITE) {
            r = g = b = uint8_t(255 - empty);
        }
        // Packed with red in the lowest byte, as in libtiff's words, so it compares directly with
        // their low 24 bits. -1 cannot match and switches the test off.
        emptyColour = int64_t(r) | int64_t(g) << 8 | int64_t(b) << 16;
    }
    int o0 = 0;
    while (o0 < oh) {
        const uint32_t top = rows[size_t(o0)] / blockH * blockH;
        // The last strip may be shorter, while a tile has its full height even at the edge. The
        // flip below needs the real count: in an image 100 high with strips of 64, the second
        // strip has 36 rows, and row 70 is at 36 - 1 - 6 = 29.
        const uint32_t rowsHere = l.tiled ? blockH : std::min(blockH, l.height - top);
        int o1 = o0;
        while (o1 < oh && rows[size_t(o1)] < top + blockH)
            ++o1;
        int ox0 = 0;
        while (ox0 < ow) {
            if (stopped(cancel))
                return QString();
            // A strip spans the whole width, so the column loop then runs once with left at 0.
            const uint32_t left = l.tiled ? cols[size_t(ox0)] / blockW * blockW : 0;
            int ox1 = ox0;
            while (ox1 < ow && cols[size_t(ox1)] < left + blockW)
                ++ox1;
            const int ok = l.tiled ? TIFFReadRGBATile(tif, left, top, block.data())
                                   : TIFFReadRGBAStrip(tif, top, block.data());
            if (!ok)
                return tr("无法读取TIFF图像数据（第%1行）").arg(top);
            for (int o = o0; o < o1; ++o) {
                const uint32_t* src = block.data() + size_t(rowsHere - 1 - (rows[size_t(o)] - top)) * blockW;
                auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(o));
                for (int ox = ox0; ox < ox1; ++ox) {
                    // libtiff's words hold R, G, B, A from the low byte up, premultiplied.
                    const uint32_t p = src[cols[size_t(ox)] - left];
                    // Colours are already multiplied by alpha; qRgba just puts the channels into
                    // Qt's order.
                    dst[ox] = emptyColour >= 0 && int64_t(p & 0xFFFFFFu) == emptyColour
                        ? 0u
                        : qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
                }
            }
            ox0 = ox1;
        }
        o0 = o1;
    }
    return QString();
}

} // namespace

GeoTiffPixels::Result GeoTiffPixels::read(TIFF* tif, const QRect& region, const QSize& outSize,
                                          const Stretch& stretch, const char* noDataText,
                                          const std::atomic<bool>* cancel)
{
    Result result;
    // The region is given in full-resolution pixels, so the first directory must be current when
    // its size is read.
    TIFFSetDirectory(tif, 0);
    const Layout full = layoutOf(tif);
    const int ow = outSize.width(), oh = outSize.height();
    // The signs are tested before the casts to unsigned. QRect's right and bottom are the last
    // pixels inside, hence >=. Passing also proves that the full image is not empty, which
    // sampleMap needs.
    if (ow <= 0 || oh <= 0 || region.isEmpty() || region.left() < 0 || region.top() < 0
        || uint32_t(region.right()) >= full.width || uint32_t(region.bottom()) >= full.height) {
        result.error = tr("TIFF图像尺寸不支持（%1 × %2）").arg(full.width).arg(full.height);
        return result;
    }
    // The axis that needs more detail decides: 4000 × 2000 pixels shown at 1000 × 1000 gives steps
    // of 4 and 2, so 2 is used.
    const double step = std::min(double(region.width()) / ow, double(region.height()) / oh);
    result.directory = chooseDirectory(tif, full, step);
    // Read again even for directory 0: walking the directories freed the
    // tables (the palette) `full` points into.
    const Layout l = layoutOf(tif);
    const std::vector<uint32_t> rows = sampleMap(region.top(), region.height(), oh, full.height, l.height);
    const std::vector<uint32_t> cols = sampleMap(region.left(), region.width(), ow, full.width, l.width);
    const int noData = noDataValue(noDataText, l);

    QImage image;
    if (l.native()) {
        image = QImage(ow, oh, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            result.error = tr("内存不足，无法显示图像");
            return result;
        }
        // The values are matched to the members by position, so a new or moved member in Sampler
        // needs a change here too.
        Sampler s{l, rows, cols, image, 1, 0, -1, false, {}, 0, {}, {}};
        s.channels = l.colours + (l.alpha >= 0 ? 1 : 0);
        s.ow = ow;
        const bool zeroIsEmpty = noData < 0 && l.alpha < 0 && l.colours == 1;
        // A signed zero is stored moved up, so the empty value is 128 or 32768 there. RGB without
        // a no-data value gets -1, so black pixels stay visible.
        s.empty = zeroIsEmpty ? (l.format == SAMPLEFORMAT_INT ? (l.bits == 8 ? 128 : 32768) : 0) : noData;
        const bool stretched = l.bits == 16 && l.photometric != PHOTOMETRIC_PALETTE;
        // Raw values of the whole output are kept only when a 16-bit stretch must still be chosen;
        // a valid one from an earlier read lets rows be coloured as they arrive.
        s.keepAll = stretched && !stretch.valid();
        if (s.keepAll)
            s.values.resize(size_t(ow) * size_t(oh) * size_t(s.channels));
        else
            s.setStretch(stretched ? stretch : Stretch{0, 255});
        result.error = readNative(tif, s, result.workingBytes, cancel);
        // Capacity is used because bands differ in height and the buffer does not shrink when a
        // smaller one follows, so this reflects the largest.
        result.workingBytes += s.values.capacity() * sizeof(uint16_t);
        if (result.error.isEmpty() && !stopped(cancel) && s.keepAll) {
            s.setStretch(s.chooseStretch());
            s.colour(0, oh);
        }
        // If the read failed or was stopped before a stretch was chosen, this is still 0..0, which
        // valid() rejects, so passing it to a later read makes that read choose one.
        result.stretch = s.stretch;
    } else {
        result.error = readRgba(tif, l, rows, cols, noData, image, result.workingBytes, cancel);
        result.stretch = Stretch{0, 255};
    }
    // Tested before the error, so a cancelled read reports neither an error nor an image, even if
    // the flag was set after the last row came in.
    if (stopped(cancel)) {
        result.stopped = true;
        result.error.clear();
        return result;
    }
    // Leaves the result's image null, so a partly filled picture is not handed out.
    if (!result.error.isEmpty())
        return result;
    result.image = image;
    return result;
}

#endif
