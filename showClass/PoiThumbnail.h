#pragma once
// A point of interest's thumbnail as a picture: needs Qt Gui only, so the
// command-line tool writes thumbnails without the window's libraries.

#include "showClass/PoiRecord.h"

#include <QImage>

namespace PoiThumbnail {
// The record's pixels as an 8-bit indexed image in a palette (0..7); a null image
// when the record holds no pixels.
QImage of(const PoiRecord& poi, int palette);
}
