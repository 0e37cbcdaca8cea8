/*
 * Measures how much of a survey area the mosaic covers and lists the uncovered patches in it. The
 * area's rings are projected to raster pixels and then scanned row by row: edge crossings tell
 * which pixels are inside, their coverage counts are tallied, and runs with count zero are joined
 * to those of the row above by union-find. After the scan each region's sums become a centre and a
 * ground area. A failure returns early with a text in `error`, a cancel with `stopped`; `ok` is
 * set only at the end.
 */
#include "survey/CoverageAnalysis.h"

#include "geo/Utm.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Edge {
    // Columns count from the raster's west edge and rows downwards from its north edge; pixel x
    // spans x to x + 1.
    double x0, y0, x1, y1;   // raster pixel coordinates
};

// Union-find over the runs of uncovered pixels, with what each region gathered.
struct Regions {
    // A label is a root when it is its own parent. `sums` has the same indices, and its totals are
    // complete only at the roots.
    std::vector<int32_t> parent;
    struct Sum {
        int64_t pixels = 0;
        double sumX = 0, sumY = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Sum> sums;

    // Starts a region of one run. Columns 10 to 14 (exclusive) in row 3 give 4 pixels, sumX 12 * 4
    // = 48 (10.5 + 11.5 + 12.5 + 13.5) and sumY 3.5 * 4 = 14.
    int32_t add(int y, int from, int to)
    {
        const auto id = int32_t(parent.size());
        parent.push_back(id);
        Sum s;
        s.pixels = to - from;
        // Pixel centres from + 0.5 .. to - 0.5.
        s.sumX = (double(from) + double(to)) * 0.5 * double(to - from);
        s.sumY = (y + 0.5) * double(to - from);
        s.x0 = from;
        s.x1 = to;
        s.y0 = y;
        s.y1 = y + 1;
        sums.push_back(s);
        return id;
    }
    int32_t root(int32_t a)
    {
        while (parent[size_t(a)] != a) {
            // Points the label at its grandparent on the way up, which keeps later searches short.
            parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
            a = parent[size_t(a)];
        }
        return a;
    }
    void join(int32_t a, int32_t b)
    {
        a = root(a);
        b = root(b);
        // Two runs can meet more than once through other rows. Adding the sums again would count
        // the region's pixels twice.
        if (a == b)
            return;
        if (a > b)
            std::swap(a, b);
        // The smaller label remains the root. The sums of b stay behind unused, so readers must
        // skip labels that are not roots.
        parent[size_t(b)] = a;
        Sum& into = sums[size_t(a)];
        const Sum& from = sums[size_t(b)];
        into.pixels += from.pixels;
        into.sumX += from.sumX;
        into.sumY += from.sumY;
        into.x0 = std::min(into.x0, from.x0);
        into.y0 = std::min(into.y0, from.y0);
        into.x1 = std::max(into.x1, from.x1);
        into.y1 = std::max(into.y1, from.y1);
    }
};

struct Run {
    int from, to;   // columns, to exclusive
    int32_t label;
};

} // namespace

CoverageAnalysis::Result CoverageAnalysis::analyse(const MosaicRaster& raster, const SurveyArea& area,
                                                   double minHolidayM2, const std::atomic<bool>* cancel)
{
    Result r;
    int zone = 0;
    bool south = false;
    if (!Utm::fromEpsg(raster.epsg(), zone, south)) {
        r.error = "the mosaic is not on a UTM grid";
        return r;
    }
    const Utm utm(zone, south);
    if (!utm.ok()) {
        r.error = "the projection is not available";
        return r;
    }
    if (area.empty()) {
        r.error = "no area to analyse";
        return r;
    }
    const double west = raster.west(), north = raster.north(), pixel = raster.pixel();
    // Written as a negation so that NaN is refused as well.
    if (!(pixel > 0)) {
        r.error = "the mosaic has no pixel size";
        return r;
    }

    // The area's rings in raster pixels.
    std::vector<Edge> edges;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const SurveyArea::Ring& ring : area.rings) {
        std::vector<std::pair<double, double>> p;
        for (const SurveyArea::LonLat& v : ring) {
            double e = 0, n = 0;
            if (!utm.forward(v.latitude, v.longitude, e, n)) {
                r.error = "the area lies outside the mosaic's grid";
                return r;
            }
            // With west 500000 and a pixel of 0.5 m, an easting of 500010 becomes column 20. The
            // northing is subtracted from north because rows run southwards.
            p.emplace_back((e - west) / pixel, (north - n) / pixel);
        }
        for (size_t i = 0; i < p.size(); ++i) {
            // The modulo closes the ring. If its last point repeats the first, the extra edge has
            // no height and is dropped by the next test.
            const auto& a = p[i];
            const auto& b = p[(i + 1) % p.size()];
            // A level edge adds no crossing, and its height of zero would be the divisor in the
            // interpolation below.
            if (a.second != b.second)
                edges.push_back({a.first, a.second, b.first, b.second});
            minX = std::min(minX, a.first);
            maxX = std::max(maxX, a.first);
            minY = std::min(minY, a.second);
            maxY = std::max(maxY, a.second);
        }
    }
    if (edges.empty()) {
        r.error = "the area has no extent";
        return r;
    }
    const double span = (maxX - minX) * (maxY - minY);
    // Limits the pixels of the bounding box, not of the area itself: at 0.1 m per pixel, 2e10
    // pixels are 200 square kilometres. The negated test also refuses NaN, before the conversions
    // to int.
    if (!(span < 2e10)) {
        r.error = "the area is too large for the mosaic's resolution";
        return r;
    }
    const int bx0 = int(std::floor(minX)), bx1 = int(std::ceil(maxX));
    const int by0 = int(std::floor(minY)), by1 = int(std::ceil(maxY));
    const int bw = bx1 - bx0;

    // The raster columns the box shares with the raster, read a band of rows at a time.
    const int cx0 = std::max(bx0, 0), cx1 = std::min(bx1, raster.width());
    const int cw = std::max(0, cx1 - cx0);
    constexpr int kBand = 256;
    std::vector<uint8_t> band(size_t(cw) * kBand);
    // No rows are held yet, so the first row within the raster triggers a read.
    int bandY = 0, bandRows = 0;

    Regions regions;
    std::vector<Run> previous, current;
    std::vector<double> crossings;
    std::vector<uint8_t> inside(static_cast<size_t>(bw));
    for (int y = by0; y < by1; ++y) {
        // Asked once in 64 rows, so a stop takes effect with a short delay.
        if (cancel && (y & 63) == 0 && cancel->load()) {
            r.stopped = true;
            return r;
        }
        // Which pixels of the row have their centre in the area (even-odd).
        const double cy = y + 0.5;
        crossings.clear();
        // A corner exactly on the row's centre counts for one of two edges passing through it:
        // with the centre at 5.5, the edge from 2 to 5.5 gives no crossing and the one from 5.5 to
        // 9 gives one. This keeps the crossings in pairs.
        for (const Edge& e : edges)
            if ((e.y0 <= cy) != (e.y1 <= cy))
                crossings.push_back(e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        std::sort(crossings.begin(), crossings.end());
        std::fill(inside.begin(), inside.end(), uint8_t(0));
        // Crossings of all rings are paired together, so a ring within another cuts a hole.
        // Crossings at 3.2 and 7.6 give from 3 and to 8: pixels 3 to 7, with centres 3.5 to 7.5.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = std::max(bx0, int(std::ceil(crossings[i] - 0.5)));
            const int to = std::min(bx1, int(std::ceil(crossings[i + 1] - 0.5)));
            for (int x = from; x < to; ++x)
                inside[size_t(x - bx0)] = 1;
        }
        // The counts of the row (none outside the raster).
        const uint8_t* counts = nullptr;
        if (y >= 0 && y < raster.height() && cw > 0) {
            // Rows only increase, so a new band starts at the current row and serves up to 256
            // rows.
            if (y < bandY || y >= bandY + bandRows) {
                bandY = y;
                bandRows = std::min(kBand, raster.height() - y);
                if (!raster.read(cx0, bandY, cw, bandRows, nullptr, nullptr, band.data())) {
                    r.error = "the mosaic's coverage cannot be read";
                    return r;
                }
            }
            counts = band.data() + size_t(y - bandY) * size_t(cw);
        }
        // Tally, and the runs of uncovered pixels inside the area.
        current.clear();
        int runFrom = 0;
        bool inRun = false;
        // Goes one column past the box on purpose: there `hole` is false, which closes a run that
        // reaches the right edge.
        for (int x = bx0; x <= bx1; ++x) {
            bool hole = false;
            if (x < bx1 && inside[size_t(x - bx0)]) {
                // A pixel of the area outside the raster has count 0 and so belongs to the
                // uncovered ones.
                const uint8_t c = (counts && x >= cx0 && x < cx1) ? counts[size_t(x - cx0)] : 0;
                ++r.pixelsInside;
                r.pixelsCovered1 += c >= 1;
                r.pixelsCovered2 += c >= 2;
                hole = c == 0;
            }
            if (hole && !inRun) {
                runFrom = x;
                inRun = true;
            } else if (!hole && inRun) {
                current.push_back({runFrom, x, regions.add(y, runFrom, x)});
                inRun = false;
            }
        }
        // Runs touching along an edge join one region.
        size_t p = 0;
        for (const Run& run : current) {
            while (p < previous.size() && previous[p].to <= run.from)
                ++p;
            for (size_t q = p; q < previous.size() && previous[q].from < run.to; ++q)
                regions.join(run.label, previous[q].label);
        }
        // Done for rows without runs too, so regions are not joined across a row between them.
        std::swap(previous, current);
    }

    // Sizes on the ground, at the scale factor of the grid where the region is.
    auto groundArea = [&](double pixels, double e, double n, double& lat, double& lon) {
        // The grid scales lengths by k and areas by its square: at k = 0.9996, 10000 square metres
        // on the grid are about 10008 on the ground. Without a usable factor k stays 1.
        lat = lon = NAN;
        double k = 1.0;
        if (utm.inverse(e, n, lat, lon)) {
            const double s = utm.scaleFactor(lat, lon);
            if (std::isfinite(s) && s > 0)
                k = s;
        }
        return pixels * pixel * pixel / (k * k);
    };
    {
        double lat = 0, lon = 0;
        // The whole area uses one factor, taken at the centre of its bounding box, while each
        // holiday below uses the one at its own centre.
        const double e = west + (minX + maxX) / 2 * pixel, n = north - (minY + maxY) / 2 * pixel;
        r.areaM2 = groundArea(double(r.pixelsInside), e, n, lat, lon);
    }
    // A sliver that contains no pixel centre leaves the percentages untouched instead of dividing
    // by zero.
    if (r.pixelsInside > 0) {
        r.covered1Percent = 100.0 * double(r.pixelsCovered1) / double(r.pixelsInside);
        r.covered2Percent = 100.0 * double(r.pixelsCovered2) / double(r.pixelsInside);
    }
    for (size_t i = 0; i < regions.parent.size(); ++i) {
        // Labels joined into another region are skipped, so each region is reported once, from its
        // root.
        if (regions.parent[i] != int32_t(i))
            continue;
        const Regions::Sum& s = regions.sums[i];
        Holiday h;
        h.pixels = s.pixels;
        // sumX is in raster columns already (runs hold raster columns).
        const double cx = s.sumX / double(s.pixels), cy = s.sumY / double(s.pixels);
        // The mean of the pixel centres; for a curved region this point can lie outside the
        // region.
        h.east = west + cx * pixel;
        h.north = north - cy * pixel;
        h.areaM2 = groundArea(double(s.pixels), h.east, h.north, h.latitude, h.longitude);
        h.x0 = s.x0;
        h.x1 = s.x1;
        h.y0 = s.y0;
        h.y1 = s.y1;
        // A region of exactly the minimum size is left out.
        if (h.areaM2 > minHolidayM2)
            r.holidays.push_back(h);
    }
    // Largest first.
    std::sort(r.holidays.begin(), r.holidays.end(),
              [](const Holiday& a, const Holiday& b) { return a.areaM2 > b.areaM2; });
    r.ok = true;
    return r;
}
