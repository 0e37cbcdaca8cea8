#pragma once
// One marker drawn over the sidescan image.

#include <QList>
#include <cstdint>

struct PoiMarker
{
    int32_t id = 0;
    double x = 0.0;    // item pixels
    double y = 0.0;
    int8_t state = 0;  // 0 nothing, 1 selection point, 2 point of interest, 3 active point of interest
};

using PoiMarkerList = QList<PoiMarker>;
