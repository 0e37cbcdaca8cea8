#include "showClass/PoiThumbnail.h"

#include "showClass/ColorTable.h"

#include <cstring>

QImage PoiThumbnail::of(const PoiRecord& poi, int palette)
{
    if (!poi.hasPixels())
        return {};
    const int w = poi.thumbWidth();
    const int h = poi.thumbHeight();
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(ColorTable::table(palette));
    // QImage rows are 32-bit aligned; copy row by row from the packed thumbnail.
    const uchar* src = reinterpret_cast<const uchar*>(poi.image.constData());
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), src + qsizetype(y) * w, size_t(w));
    return img;
}
