#pragma once
// The painted part of a MosaicEngine as a MosaicRaster, for the products and the
// coverage analysis: the extent is taken once, when this is made, so a writer
// running while pings still arrive sees one fixed window of the grid (what is
// drawn later outside it waits for the next product). Plain C++, no Qt.

#include "survey/MosaicEngine.h"
#include "survey/MosaicRaster.h"

class MosaicEngineRaster : public MosaicRaster
{
public:
    explicit MosaicEngineRaster(const MosaicEngine& engine) : m_engine(engine), m_extent(engine.extent()) {}

    bool empty() const { return m_extent.empty || m_extent.width <= 0 || m_extent.height <= 0; }
    int width() const override { return empty() ? 0 : int(m_extent.width); }
    int height() const override { return empty() ? 0 : int(m_extent.height); }
    double west() const override { return m_extent.west; }
    double north() const override { return m_extent.north; }
    double pixel() const override { return m_engine.resolution(); }
    int epsg() const override { return m_engine.options().epsg; }
    bool read(int x0, int y0, int w, int h, uint8_t* grey, uint8_t* alpha, uint8_t* count) const override
    {
        return m_engine.read(m_extent.x0 + x0, m_extent.y0 + y0, w, h, grey, alpha, count);
    }

private:
    const MosaicEngine& m_engine;
    MosaicEngine::Extent m_extent;
};
