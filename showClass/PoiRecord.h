#pragma once
// One point of interest: where it is on the earth and in the waterfall, the view
// it was marked in, and a thumbnail of palette indices around it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <limits>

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

    // A contact: what was measured of the object on the seabed. Every figure is in
    // ground metres and NaN while it is unknown (never 0: 0 would be a measurement).
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    enum Channel : int8_t { NoChannel = -1, Port = 0, Starboard = 1 };
    enum ChipOrientation : uint8_t { NorthUp = 0, AlongTrack = 1 };
    double length = kUnknown;        // along the object's long axis
    double width = kUnknown;         // across it
    double height = kUnknown;        // above the seabed, from the shadow
    double shadowLength = kUnknown;  // ground length of the acoustic shadow
    QString line;                    // the recording it was seen on: its file name, or "live" and
                                     // the recording part ("live" alone when nothing was recorded)
    int8_t channel = NoChannel;      // the side it lies on
    // The image chip: the seabed around the contact at a fixed ground scale, grey
    // palette indices like the thumbnail, rows top to bottom. North-up, or along-track
    // (the top of the chip ahead of the towfish, `chipHeading` degrees from grid north).
    double chipScale = 0.0;          // metres per pixel; 0 = no chip
    uint8_t chipOrientation = NorthUp;
    double chipHeading = 0.0;        // degrees clockwise from grid north of the chip's up
    int32_t chipWidth = 0;           // pixels
    int32_t chipHeight = 0;
    QByteArray chip;                 // chipWidth x chipHeight bytes; may be empty
    // Which object the contact belongs to: 0 not decided, > 0 confirmed as one object
    // with every contact of the same id, < 0 split off by the operator (its own object,
    // never offered for merging again).
    int32_t groupId = 0;

    // True when any contact field holds something worth storing.
    bool isContact() const
    {
        return length == length || width == width || height == height || shadowLength == shadowLength
            || !line.isEmpty() || channel != NoChannel || hasChip() || groupId != 0;
    }
    bool hasChip() const
    {
        return chipWidth > 0 && chipHeight > 0 && chipScale > 0.0
            && chip.size() >= qint64(chipWidth) * qint64(chipHeight);
    }

    int thumbWidth() const { return imageWidth > 0 && imageWidth < 1e6 ? int(imageWidth) : 0; }
    int thumbHeight() const { return imageHeight > 0 && imageHeight < 1e6 ? int(imageHeight) : 0; }
    // True when the record really holds width x height pixel bytes.
    bool hasPixels() const
    {
        const qint64 n = qint64(thumbWidth()) * thumbHeight();
        return n > 0 && image.size() >= n;
    }
};
