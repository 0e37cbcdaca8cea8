#pragma once
// The area a survey must cover, as the map's coverage layer shows it: the
// area's rings, and from the mosaic so far the shares of it covered once and
// twice and a box around every holiday (a part of it no line covered) larger
// than kMinHolidayM2, all in degrees. Worked out on the coverage worker's
// thread (CoverageAnalysis over the mosaic's line count), handed to the UI.

#include "survey/SurveyArea.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class MosaicEngine;
class Utm;

struct CoverageAreaReport {
    static constexpr double kMinHolidayM2 = 4.0;

    bool loaded = false;
    std::vector<std::vector<QPointF>> rings;        // (longitude, latitude)
    bool analysed = false;                          // the figures below hold
    uint64_t pings = 0;                             // pings in the mosaic they were worked out on
    double covered1Percent = 0.0;
    double covered2Percent = 0.0;
    std::vector<std::array<QPointF, 4>> holidays;   // box corners, (longitude, latitude)
    QString error;                                  // why the analysis failed
};

namespace CoverageArea {

// The area's own part of a report (rings, loaded).
CoverageAreaReport ofArea(const SurveyArea& area);
// The figures and holidays of `area` in `engine`'s mosaic (grid `utm`) into `report`.
void analyse(const SurveyArea& area, const MosaicEngine& engine, const Utm& utm, CoverageAreaReport& report);

} // namespace CoverageArea
