/*
 * Turns a survey area and the mosaic drawn so far into a report in degrees. ofArea() starts the
 * report with the rings; analyse() then fills in the coverage figures and converts each uncovered
 * region from raster cells to grid metres and on to longitude and latitude.
 */
#include "map/CoverageArea.h"

#include "geo/Utm.h"
#include "survey/CoverageAnalysis.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicEngineRaster.h"

namespace CoverageArea {

CoverageAreaReport ofArea(const SurveyArea& area)
{
    CoverageAreaReport r;
    r.loaded = !area.empty();
    for (const SurveyArea::Ring& ring : area.rings) {
        std::vector<QPointF> out;
        out.reserve(ring.size());
        for (const SurveyArea::LonLat& p : ring)
            out.emplace_back(p.longitude, p.latitude);
        r.rings.push_back(std::move(out));
    }
    return r;
}

void analyse(const SurveyArea& area, const MosaicEngine& engine, const Utm& utm, CoverageAreaReport& report)
{
    const MosaicEngineRaster raster(engine);
    const CoverageAnalysis::Result result = CoverageAnalysis::analyse(raster, area, CoverageAreaReport::kMinHolidayM2);
    report.holidays.clear();
    report.analysed = result.ok;
    report.error = result.ok ? QString() : QString::fromStdString(result.error);
    // On failure the percentages keep their earlier values, so they count only while `analysed` is
    // true.
    if (!result.ok)
        return;
    report.covered1Percent = result.covered1Percent;
    report.covered2Percent = result.covered2Percent;
    const double pixel = raster.pixel();
    for (const CoverageAnalysis::Holiday& h : result.holidays) {
        // Columns run east and rows run south from the raster's north-west corner: with north at
        // 1000 and 0.5 m pixels, row 10 lies at 995.
        const double west = raster.west() + h.x0 * pixel, east = raster.west() + h.x1 * pixel;
        const double north = raster.north() - h.y0 * pixel, south = raster.north() - h.y1 * pixel;
        const double grid[4][2] = {{west, north}, {east, north}, {east, south}, {west, south}};
        std::array<QPointF, 4> box;
        bool placed = true;
        for (int c = 0; c < 4 && placed; ++c) {
            double lat = 0, lon = 0;
            placed = utm.inverse(grid[c][0], grid[c][1], lat, lon);
            box[size_t(c)] = QPointF(lon, lat);
        }
        // A box with a corner that cannot be converted is left out whole.
        if (placed)
            report.holidays.push_back(box);
    }
}

} // namespace CoverageArea
