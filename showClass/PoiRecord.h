#pragma once
// One point of interest: where it is on the earth and in the waterfall, the view
// it was marked in, and a thumbnail of palette indices around it.

#include <QByteArray>
#include <QString>
#include <cstdint>

struct PoiRecord
{
    uint8_t bound = 0;          // 1: marked in the current waterfall data and can be located there
    int32_t id = 0;
    double acrossTrack = 0.0;   // metres from the track, negative to port
    double pathOffset = 0.0;    // metres along the track (waterfall path scale)
    uint8_t state = 0;          // 1 selected, 2 stored
    double longitude = 0.0;
    double latitude = 0.0;
    double imageWidth = 0.0;    // thumbnail size, pixels
    double imageHeight = 0.0;
    QByteArray image;           // imageWidth x imageHeight palette indices, rows top to bottom; may be empty
    double viewTopPath = 0.0;   // sidescan view when the point was marked
    double viewPan = 0.0;
    double viewScale = 0.0;
    qint64 markedMs = 0;        // UTC milliseconds since 1970: the reception of the ping the point was
                                // marked on, else when it was marked; 0 = unknown
    QString notes;              // the operator's words about the target; may be empty

    int thumbWidth() const { return imageWidth > 0 && imageWidth < 1e6 ? int(imageWidth) : 0; }
    int thumbHeight() const { return imageHeight > 0 && imageHeight < 1e6 ? int(imageHeight) : 0; }
    // True when the record really holds width x height pixel bytes.
    bool hasPixels() const
    {
        const qint64 n = qint64(thumbWidth()) * thumbHeight();
        return n > 0 && image.size() >= n;
    }
};
