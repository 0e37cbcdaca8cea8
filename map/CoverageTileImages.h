#pragma once
// The coverage layer's tile images: a tile of the survey mosaic (grey and
// alpha, on the survey's UTM grid) made into an image for the map, `shrink` x
// `shrink` mosaic pixels to one, turned north up onto Web Mercator and placed
// by its rectangle there. Each tile's corners on the map are worked out once.
// Used on the coverage worker's thread only.

#include "map/CoverageTile.h"

#include <QPointF>

#include <array>
#include <cstdint>
#include <unordered_map>

class MosaicEngine;
class Utm;

class CoverageTileImages
{
public:
    explicit CoverageTileImages(int shrink);

    // Tile (tx, ty) of `engine` (grid `utm`) as it is now; a null image when it
    // could not be read or placed (the reason is logged).
    CoverageTile make(const MosaicEngine& engine, const Utm& utm, int64_t tx, int64_t ty);

private:
    int m_shrink;
    std::unordered_map<int64_t, std::array<QPointF, 4>> m_corners;
};
