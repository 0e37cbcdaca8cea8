#include "survey/ThumbnailPng.h"

#include "showClass/ColorTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#ifdef OQ_HAVE_ZLIB
#include <zlib.h>
#else
#include <QBuffer>
#include <QImage>
#endif

namespace ThumbnailPng {

#ifdef OQ_HAVE_ZLIB
namespace {
constexpr qsizetype kBlock = 65535;   // the longest stored deflate block
} // namespace

qsizetype storedPngSize(const PoiRecord& p, qsizetype* raw, qsizetype* idat)
{
    return storedPngSize(p.thumbWidth(), p.thumbHeight(), raw, idat);
}

qsizetype storedPngSize(int width, int height, qsizetype* raw, qsizetype* idat)
{
    // The image data: every row after a filter byte 0 ("none").
    const qsizetype rawBytes = (qsizetype(width) + 1) * height;
    const qsizetype idatBytes = 2 + (rawBytes + kBlock - 1) / kBlock * 5 + rawBytes + 4;
    if (raw)
        *raw = rawBytes;
    if (idat)
        *idat = idatBytes;
    return 8 + (12 + 13) + (12 + 3 * 256) + (12 + idatBytes) + 12;
}

// The thumbnail as an 8-bit palette PNG whose image data is stored, not deflated:
// sonar speckle shrinks by a fifth at best under deflate, at ten times the time,
// and a report of a thousand targets must be quick. Any PNG reader opens it.
// The file is built in one buffer of its exact size, each pixel copied once.
void storedPng(const char* pixels, int w, int h, const QList<QRgb>& palette, QByteArray& png)
{
    qsizetype raw = 0;
    qsizetype idat = 0;
    const qsizetype total = storedPngSize(w, h, &raw, &idat);
    png.resize(total);   // a buffer reused from the last thumbnail keeps its pages
    char* o = png.data();
    const auto big32 = [&o](uint32_t v) {
        o[0] = char(v >> 24);
        o[1] = char(v >> 16);
        o[2] = char(v >> 8);
        o[3] = char(v);
        o += 4;
    };
    char* chunk = nullptr;
    const auto begin = [&](uint32_t size, const char* type) {
        big32(size);
        chunk = o;
        std::memcpy(o, type, 4);
        o += 4;
    };
    const auto end = [&] { big32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk), uInt(o - chunk)))); };

    std::memcpy(o, "\x89PNG\r\n\x1a\n", 8);
    o += 8;
    begin(13, "IHDR");
    big32(uint32_t(w));
    big32(uint32_t(h));
    std::memcpy(o, "\x08\x03\x00\x00\x00", 5);   // 8 bits, palette, deflate, adaptive filters, no interlace
    o += 5;
    end();
    begin(3 * 256, "PLTE");
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        *o++ = char(qRed(c));
        *o++ = char(qGreen(c));
        *o++ = char(qBlue(c));
    }
    end();
    begin(uint32_t(idat), "IDAT");
    *o++ = '\x78';   // zlib header: deflate, 32 KiB window, no dictionary
    *o++ = '\x01';
    qsizetype done = 0;   // image-data bytes written
    qsizetype left = 0;   // bytes still to go into the current block
    uLong adler = adler32(0, nullptr, 0);
    const auto put = [&](const char* src, qsizetype n) {
        while (n > 0) {
            if (left == 0) {
                left = std::min(kBlock, raw - done);
                *o++ = char(done + left == raw ? 1 : 0);   // last block flag, type "stored"
                *o++ = char(left & 0xff);
                *o++ = char(left >> 8);
                *o++ = char(~left & 0xff);
                *o++ = char((~left >> 8) & 0xff);
            }
            const qsizetype k = std::min(n, left);
            std::memcpy(o, src, size_t(k));
            adler = adler32(adler, reinterpret_cast<const Bytef*>(o), uInt(k));
            o += k;
            src += k;
            n -= k;
            left -= k;
            done += k;
        }
    };
    const char filterNone = 0;
    for (int y = 0; y < h; ++y) {
        put(&filterNone, 1);
        put(pixels + qsizetype(y) * w, w);
    }
    big32(uint32_t(adler));
    end();
    begin(0, "IEND");
    end();
    Q_ASSERT(o == png.constData() + total);
}
#else
// Without zlib the thumbnails go through Qt's PNG writer at its fastest level.
void storedPng(const char* pixels, int w, int h, const QList<QRgb>& palette, QByteArray& png)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(palette);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(img.scanLine(y), pixels + qsizetype(y) * img.width(), size_t(img.width()));
    png.clear();
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG", 100);
}
#endif

void storedPng(const PoiRecord& p, const QList<QRgb>& palette, QByteArray& png)
{
    storedPng(p.image.constData(), p.thumbWidth(), p.thumbHeight(), palette, png);
}

QByteArray chipPng(const PoiRecord& p, int palette)
{
    QByteArray bytes;
    if (p.hasChip())
        storedPng(p.chip.constData(), p.chipWidth, p.chipHeight, ColorTable::table(palette), bytes);
    return bytes;
}

QByteArray png(const PoiRecord& p, int palette)
{
    QByteArray bytes;
    if (p.hasPixels())
        storedPng(p, ColorTable::table(palette), bytes);
    return bytes;
}

// Makes the PNG of every point with pixels, on all cores (at 640 x 480 a thousand
// of them are the bulk of the work), and hands each to `sink(index, png)` on the
// thread that made it. A sink returning false stops the work.
void encodeThumbnails(const QList<PoiRecord>& pois, int palette, const Sink& sink)
{
    const QList<QRgb>& colours = ColorTable::table(palette);   // built before the workers share it
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        QByteArray png;
        for (qsizetype i; !stop && (i = next.fetch_add(1)) < pois.size();) {
            if (!pois[i].hasPixels())
                continue;
            storedPng(pois[i], colours, png);
            if (!sink(i, png))
                stop = true;
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = unsigned(std::min<qsizetype>(qsizetype(cores), pois.size() / 8 + 1)) - 1;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
}

} // namespace ThumbnailPng
