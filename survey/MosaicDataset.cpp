/*
 * Hands GDAL the mosaic in blocks of 512 by 512 pixels, working out each band on request. GDAL
 * calls a band's IReadBlock, which passes on to block(); that takes the lock, has fetch() read the
 * planes the layout needs for that window, and turns them into the bytes of one band. The bands
 * share the last window read, so asking for all bands of one block in turn reads the raster once.
 * The raster is held by reference and has to outlive the dataset.
 */
#ifdef OQ_HAVE_GDAL
#include "survey/MosaicDataset.h"

#include "showClass/ColorTable.h"

#include <algorithm>
#include <cstring>

namespace {

class MosaicBand : public GDALRasterBand
{
public:
    // The size is copied from the dataset, which has to set its own before it creates bands.
    MosaicBand(MosaicDataset* ds, int band, GDALColorInterp interp, const char* description) : m_interp(interp)
    {
        poDS = ds;
        nBand = band;
        eDataType = GDT_Byte;
        nBlockXSize = MosaicDataset::kBlock;
        nBlockYSize = MosaicDataset::kBlock;
        nRasterXSize = ds->GetRasterXSize();
        nRasterYSize = ds->GetRasterYSize();
        if (description)
            SetDescription(description);
    }
    GDALColorInterp GetColorInterpretation() override { return m_interp; }

protected:
    CPLErr IReadBlock(int bx, int by, void* data) override
    {
        if (static_cast<MosaicDataset*>(poDS)->block(nBand, bx, by, static_cast<uint8_t*>(data)))
            return CE_None;
        CPLError(CE_Failure, CPLE_FileIO, "the mosaic could not be read at block %d, %d", bx, by);
        return CE_Failure;
    }

private:
    GDALColorInterp m_interp;
};

} // namespace

// A `minLines` below 1 is raised to 1: a limit of 0 would also mark unpainted pixels, whose count
// is 0, as covered.
MosaicDataset::MosaicDataset(const MosaicRaster& raster, Layout layout, int palette, int minLines)
    : m_raster(raster), m_layout(layout), m_minLines(std::max(1, minLines))
{
    nRasterXSize = raster.width();
    nRasterYSize = raster.height();
    eAccess = GA_ReadOnly;
    m_srs.importFromEPSG(raster.epsg());
    // Keeps easting first, as in the geotransform, whatever axis order the EPSG definition gives.
    m_srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (layout == Layout::Palette) {
        const QList<ColorTable::Rgb>& table = ColorTable::table(palette);
        // A table shorter than 256 entries is filled up with opaque greys: level 128 becomes
        // 0xff808080.
        for (int i = 0; i < 256; ++i)
            m_colours[i] = i < table.size() ? table[i] : (0xff000000u | uint32_t(i) * 0x010101u);
    }
    // The dataset owns the bands from here on. Their order has to match the band arithmetic in
    // block().
    switch (layout) {
    case Layout::Grey:
        SetBand(1, new MosaicBand(this, 1, GCI_GrayIndex, "grey"));
        SetBand(2, new MosaicBand(this, 2, GCI_AlphaBand, "alpha"));
        SetBand(3, new MosaicBand(this, 3, GCI_Undefined, "line count"));
        break;
    case Layout::Palette:
        SetBand(1, new MosaicBand(this, 1, GCI_RedBand, "red"));
        SetBand(2, new MosaicBand(this, 2, GCI_GreenBand, "green"));
        SetBand(3, new MosaicBand(this, 3, GCI_BlueBand, "blue"));
        SetBand(4, new MosaicBand(this, 4, GCI_AlphaBand, "alpha"));
        SetBand(5, new MosaicBand(this, 5, GCI_Undefined, "line count"));
        break;
    case Layout::Coverage:
        SetBand(1, new MosaicBand(this, 1, GCI_GrayIndex, "covered"));
        break;
    }
}

CPLErr MosaicDataset::GetGeoTransform(double* t)
{
    t[0] = m_raster.west();
    t[1] = m_raster.pixel();
    t[2] = 0;
    t[3] = m_raster.north();
    t[4] = 0;
    t[5] = -m_raster.pixel();
    return CE_None;
}

bool MosaicDataset::fetch(int bx, int by)
{
    if (bx == m_bx && by == m_by)
        return true;
    const int x0 = bx * kBlock, y0 = by * kBlock;
    if (x0 < 0 || y0 < 0 || x0 >= nRasterXSize || y0 >= nRasterYSize)
        return false;
    // Blocks at the right and bottom edges may be smaller: a raster 1300 wide has 276 valid
    // columns in its third block.
    const int w = std::min(kBlock, nRasterXSize - x0), h = std::min(kBlock, nRasterYSize - y0);
    const size_t n = size_t(w) * size_t(h);
    m_grey.resize(n);
    m_alpha.resize(n);
    m_count.resize(n);
    const bool coverage = m_layout == Layout::Coverage;
    // Forgets the held block before its buffers are overwritten, so a failed read is not taken for
    // a hit next time.
    m_bx = m_by = -1;
    if (!m_raster.read(x0, y0, w, h, coverage ? nullptr : m_grey.data(), coverage ? nullptr : m_alpha.data(),
                       m_count.data()))
        return false;
    m_bx = bx;
    m_by = by;
    m_bw = w;
    m_bh = h;
    return true;
}

bool MosaicDataset::block(int band, int bx, int by, uint8_t* out)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!fetch(bx, by))
        return false;
    // GDAL expects a full block, so what lies beyond the valid part is 0.
    std::memset(out, 0, size_t(kBlock) * kBlock);
    const int bands = m_layout == Layout::Grey ? 3 : m_layout == Layout::Palette ? 5 : 1;
    for (int y = 0; y < m_bh; ++y) {
        const size_t at = size_t(y) * size_t(m_bw);
        const uint8_t* grey = m_grey.data() + at;
        const uint8_t* alpha = m_alpha.data() + at;
        const uint8_t* count = m_count.data() + at;
        uint8_t* o = out + size_t(y) * kBlock;
        if (m_layout == Layout::Coverage) {
            for (int x = 0; x < m_bw; ++x)
                o[x] = count[x] >= m_minLines ? 1 : 0;
        } else if (band == bands) {
            std::memcpy(o, count, size_t(m_bw));
        } else if (band == bands - 1) {
            std::memcpy(o, alpha, size_t(m_bw));
        } else if (m_layout == Layout::Grey) {
            for (int x = 0; x < m_bw; ++x)
                o[x] = alpha[x] ? grey[x] : 0;
        } else {
            // Red, green or blue of the colour table; nothing where no ping reached.
            const int shift = 16 - 8 * (band - 1);
            // The shift picks a byte of 0xAARRGGBB: 16 for band 1, 8 for band 2, 0 for band 3.
            for (int x = 0; x < m_bw; ++x)
                o[x] = alpha[x] ? uint8_t(m_colours[grey[x]] >> shift) : 0;
        }
    }
    return true;
}
#endif
