#pragma once
// How well a survey covered the area it had to: of the grid pixels whose centres
// lie inside the area, the share covered by at least one line (1x) and by at
// least two (2x), and every holiday: a connected region (pixels sharing an edge)
// inside the area that no line covered, larger than a given size, with its
// centroid in WGS84 and its size on the ground.
//
// The count plane is read a band of rows at a time and never held whole; the
// area may reach beyond the raster (what lies outside it is uncovered). Sizes
// are ground square metres: grid area divided by the square of the grid's point
// scale factor at the region's centroid. Plain C++, no Qt: the command line and
// the map's live layer call it alike.

#include "survey/MosaicRaster.h"
#include "survey/SurveyArea.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CoverageAnalysis
{
public:
    struct Holiday {
        double latitude = 0, longitude = 0;   // centroid
        double east = 0, north = 0;           // centroid on the grid
        double areaM2 = 0;                    // on the ground
        int64_t pixels = 0;
        // Bounding box in raster pixels (may lie outside the raster).
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // x1, y1 exclusive
    };
    struct Result {
        bool ok = false;
        bool stopped = false;
        std::string error;
        int64_t pixelsInside = 0;      // grid pixels whose centre is in the area
        int64_t pixelsCovered1 = 0;    // of those, covered at least once
        int64_t pixelsCovered2 = 0;    // at least twice
        double areaM2 = 0;             // the area's size on the ground
        double covered1Percent = 0;
        double covered2Percent = 0;
        std::vector<Holiday> holidays; // largest first
    };

    // Analyses `raster`'s count plane inside `area`; holidays larger than
    // `minHolidayM2` are listed. `cancel`, when set, stops it soon (stopped).
    static Result analyse(const MosaicRaster& raster, const SurveyArea& area, double minHolidayM2 = 4.0,
                          const std::atomic<bool>* cancel = nullptr);
};
