#pragma once
// What the coverage layer's worker hands the map: finished images of the mosaic
// tiles that changed, already turned from the survey's grid to the map's (north
// up in Web Mercator), each placed by its rectangle in Web Mercator units, so
// the UI thread only swaps them in and places them.

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <vector>

struct CoverageTile {
    int64_t key = 0;               // the mosaic's tile, the same for the whole session
    // Grey with alpha (premultiplied ARGB32), north up on the map; transparent
    // outside the tile. A null image takes the tile away.
    QImage image;
    // Where the image lies, in normalised Web Mercator units (WebMercator::toUnit):
    // left may lie beyond 1 for a tile across the 180th meridian.
    QRectF unit;
};

struct CoverageBatch {
    std::vector<CoverageTile> tiles;
    bool cleared = false;          // every tile handed before this batch is gone
    // Wall-clock arrival (µs since 1970 UTC) of the oldest and newest ping whose
    // samples first show in this batch; 0 when none does.
    int64_t oldestArrivalUs = 0;
    int64_t newestArrivalUs = 0;
    uint64_t pings = 0;            // pings in the mosaic once this batch is shown
};
