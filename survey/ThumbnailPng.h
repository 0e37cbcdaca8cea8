#pragma once
// A point's thumbnail as a PNG file: 8-bit palette indices coloured by one of the
// colour tables. Shared by every report that carries thumbnails (KML, KMZ,
// GeoJSON beside files; HTML and PDF inside the page).

#include "showClass/PoiRecord.h"

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <functional>

namespace ThumbnailPng {

// The exact size of the PNG that `storedPng` makes of `p` (with zlib), and the
// sizes of its raw image data and its IDAT chunk.
qsizetype storedPngSize(const PoiRecord& p, qsizetype* raw = nullptr, qsizetype* idat = nullptr);
qsizetype storedPngSize(int width, int height, qsizetype* raw = nullptr, qsizetype* idat = nullptr);

// `width` x `height` palette indices (rows top to bottom) in `palette` as a PNG.
void storedPng(const char* pixels, int width, int height, const QList<QRgb>& palette, QByteArray& png);

// The thumbnail of `p` in `palette` as a PNG, into `png` (resized; its buffer is
// reused). Only for a point with pixels (`PoiRecord::hasPixels`).
void storedPng(const PoiRecord& p, const QList<QRgb>& palette, QByteArray& png);

// The same, in colour table `palette` (0-7); empty for a point without pixels.
QByteArray png(const PoiRecord& p, int palette);
// The contact's image chip (fixed ground scale) in `palette`; empty without one.
QByteArray chipPng(const PoiRecord& p, int palette);

using Sink = std::function<bool(qsizetype index, const QByteArray& png)>;
// Makes the PNG of every point with pixels on all cores and hands each to `sink`
// on the thread that made it; a sink returning false stops the work.
void encodeThumbnails(const QList<PoiRecord>& pois, int palette, const Sink& sink);

} // namespace ThumbnailPng
