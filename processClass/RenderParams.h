#pragma once
// View settings handed to the drawing engine ("in") and the geography of the
// rendered view that it hands back ("out"). One record is shared by the display
// manager and both image items; a private copy with its own buffers may be
// rendered into as well (thumbnails). The buffers are owned by whoever set them.

#include <cstdint>
#include <limits>

struct RenderParams {
    // out: the row at the top of the view
    uint32_t topFrameNumber = 0;
    double topLongitude = 0.0;
    double topLatitude = 0.0;
    // out: the newest and the oldest rows drawn in the sidescan view that have a
    // position (NaN when none has)
    double footprintTopLongitude = std::numeric_limits<double>::quiet_NaN();
    double footprintTopLatitude = std::numeric_limits<double>::quiet_NaN();
    double bottomLongitude = std::numeric_limits<double>::quiet_NaN();
    double bottomLatitude = std::numeric_limits<double>::quiet_NaN();
    // out: the middle row of the sidescan view (moved across-track by the pan)
    double centreLongitude = 0.0;
    double centreLatitude = 0.0;
    // out (renderAt only): the top row's reception time (µs since 1970 UTC, 0 =
    // unknown), whether the view shows ground range (slant correction on), and
    // else the row's altitude above the seabed (m; NaN when no bottom was found)
    int64_t topReceptionUs = 0;
    bool topGroundRange = false;
    double topAltitude = std::numeric_limits<double>::quiet_NaN();
    // out
    double topPath = 0.0;
    float topHeading = 0.0f;
    float centreHeading = 0.0f;

    // sidescan image: port left, starboard right, newest row at the top
    bool sidescanEnabled = true;
    int32_t sidescanWidth = 0;
    int32_t sidescanHeight = 0;
    float sidescanGamma = 1.0f;
    float sidescanScale = 0.05859375f;  // m per pixel, both directions (in/out)
    int8_t sidescanBrightnessStep = 0;  // gain = sqrt(2)^step
    uint8_t* sidescanBuffer = nullptr;  // sidescanWidth * sidescanHeight palette indices

    // downscan image: along-track horizontally, depth downwards
    bool downscanEnabled = true;
    int32_t downscanWidth = 0;
    int32_t downscanHeight = 0;
    float downscanGamma = 1.0f;
    float downscanDisplayDistance = 20.0f; // m of depth over the image height
    float downscanAlongScale = 0.0f;       // m of track per column (out)
    int8_t downscanBrightnessStep = 0;     // gain = sqrt(2)^step
    uint8_t* downscanBuffer = nullptr;     // downscanWidth * downscanHeight palette indices
};
