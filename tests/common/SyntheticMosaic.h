#pragma once
// A mosaic raster held in memory for the product tests: strips of seabed drawn
// by hand, each counting as one line where it lands, with a grey level of its own.

#include "survey/MosaicRaster.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The grid part of a test mosaic.
class SyntheticGrid : public MosaicRaster
{
public:
    SyntheticGrid(int width, int height, double west, double north, double pixel, int epsg)
        : m_width(width), m_height(height), m_west(west), m_north(north), m_pixel(pixel), m_epsg(epsg)
    {
    }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    double west() const override { return m_west; }
    double north() const override { return m_north; }
    double pixel() const override { return m_pixel; }
    int epsg() const override { return m_epsg; }

protected:
    int m_width, m_height;
    double m_west, m_north, m_pixel;
    int m_epsg;
};

class SyntheticMosaic : public SyntheticGrid
{
public:
    SyntheticMosaic(int width, int height, double west, double north, double pixel, int epsg)
        : SyntheticGrid(width, height, west, north, pixel, epsg), m_grey(size_t(width) * size_t(height)),
          m_alpha(m_grey.size()), m_count(m_grey.size())
    {
    }

    // One line's swath over the pixel rectangle [x0, x1) x [y0, y1), grey `level`.
    void paint(int x0, int y0, int x1, int y1, uint8_t level)
    {
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x) {
                const size_t i = size_t(y) * size_t(m_width) + size_t(x);
                m_grey[i] = level;
                m_alpha[i] = 255;
                m_count[i] = uint8_t(std::min(255, m_count[i] + 1));
            }
    }
    // Nothing drawn over [x0, x1) x [y0, y1) (a hole in the survey).
    void erase(int x0, int y0, int x1, int y1)
    {
        for (int y = std::max(0, y0); y < std::min(m_height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(m_width, x1); ++x) {
                const size_t i = size_t(y) * size_t(m_width) + size_t(x);
                m_grey[i] = m_alpha[i] = m_count[i] = 0;
            }
    }
    uint8_t countAt(int x, int y) const { return m_count[size_t(y) * size_t(m_width) + size_t(x)]; }
    uint8_t greyAt(int x, int y) const { return m_grey[size_t(y) * size_t(m_width) + size_t(x)]; }
    // Window reads fail from now on (a tile that cannot be read back).
    void breakReads() { m_broken = true; }

    bool read(int x0, int y0, int w, int h, uint8_t* grey, uint8_t* alpha, uint8_t* count) const override
    {
        if (m_broken || x0 < 0 || y0 < 0 || w < 0 || h < 0 || x0 + w > m_width || y0 + h > m_height)
            return false;
        for (int y = 0; y < h; ++y) {
            const size_t from = size_t(y0 + y) * size_t(m_width) + size_t(x0);
            const size_t to = size_t(y) * size_t(w);
            if (grey)
                std::copy_n(m_grey.data() + from, w, grey + to);
            if (alpha)
                std::copy_n(m_alpha.data() + from, w, alpha + to);
            if (count)
                std::copy_n(m_count.data() + from, w, count + to);
        }
        return true;
    }

private:
    std::vector<uint8_t> m_grey, m_alpha, m_count;
    bool m_broken = false;
};

// A large mosaic that costs no memory: the right half painted by one line at one
// grey level, the left half never reached.
class HalfPaintedMosaic : public SyntheticGrid
{
public:
    HalfPaintedMosaic(int width, int height, double west, double north, double pixel, int epsg, uint8_t level)
        : SyntheticGrid(width, height, west, north, pixel, epsg), m_level(level)
    {
    }
    bool read(int x0, int, int w, int h, uint8_t* grey, uint8_t* alpha, uint8_t* count) const override
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool painted = x0 + x >= m_width / 2;
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                if (grey)
                    grey[i] = painted ? m_level : 0;
                if (alpha)
                    alpha[i] = painted ? 255 : 0;
                if (count)
                    count[i] = painted ? 1 : 0;
            }
        return true;
    }

private:
    uint8_t m_level;
};
