/*
 * Reduces a vessel track to straight segments and measures how far a set of points spreads.
 * Longitude and latitude are treated as plane coordinates, so distances and tolerances are in
 * degrees. Both simplifiers grow a window point by point, ask allWithin whether a line still fits
 * it, and emit a segment when none does; they differ in the lines they try and in whether segments
 * join.
 */
#include "processClass/TrackSimplifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

double TrackSimplifier::distance(const TrackPoint& a, const TrackPoint& b)
{
    return std::hypot(b.longitude - a.longitude, b.latitude - a.latitude);
}

// Divides twice the area of the triangle a, b, p by its base a-b. For a (0,0), b (4,0) and p (2,3)
// that is 12 / 4 = 3. The points a and b must differ, or the division is by zero.
double TrackSimplifier::perpendicularDistance(const TrackPoint& p, const TrackPoint& a, const TrackPoint& b)
{
    const double x1 = a.longitude, y1 = a.latitude, x2 = b.longitude, y2 = b.latitude;
    const double num = std::fabs((y2 - y1) * p.longitude + (x1 - x2) * p.latitude + (x2 * y1 - x1 * y2));
    return num / distance(a, b);
}

double TrackSimplifier::diameter(const std::vector<TrackPoint>& points)
{
    // The farthest pair lies on the convex hull: build it (monotone chain), then
    // compare hull points only. A batch that grew while the next stage was busy
    // stays cheap this way; a track's hull has few points unless it circles.
    const size_t n = points.size();
    if (n < 2)
        return 0.0;
    std::vector<std::pair<double, double>> p;
    p.reserve(n);
    for (const TrackPoint& t : points)
        p.emplace_back(t.longitude, t.latitude);
    std::sort(p.begin(), p.end());
    // Repeated positions add nothing to the distance; with three or fewer left, comparing all
    // pairs needs no hull.
    p.erase(std::unique(p.begin(), p.end()), p.end());
    const auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                          const std::pair<double, double>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull;
    if (p.size() <= 3) {
        hull = p;
    } else {
        hull.resize(2 * p.size());
        size_t k = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            // Drops the last point unless it makes a strict left turn, so points along a straight
            // edge go too.
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
                --k;
            hull[k++] = p[i];
        }
        // Comes back from the second-last point for the upper side. The bound k + 1 keeps the
        // lower chain, including its last point, from being popped.
        for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
            while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
                --k;
            hull[k++] = p[i];
        }
        // The upper chain ends on the starting point again; that repeat is cut off.
        hull.resize(k - 1);
    }
    double best = 0.0;   // squared, the root is taken once at the end
    const size_t h = hull.size();
    for (size_t i = 0; i < h; ++i) {
        for (size_t j = i + 1; j < h; ++j) {
            const double dx = hull[j].first - hull[i].first, dy = hull[j].second - hull[i].second;
            best = std::max(best, dx * dx + dy * dy);
        }
    }
    return std::sqrt(best);
}

namespace {

// True when every point of window[from, to) lies within tolerance of the line a-b.
bool allWithin(const std::vector<TrackPoint>& window, size_t from, size_t to,
               const TrackPoint& a, const TrackPoint& b, double tolerance)
{
    // |cross| / len <= t  <=>  |cross| <= t * len: one division saved per point.
    const double len = TrackSimplifier::distance(a, b);
    // With a (0,0), b (4,0) and tolerance 0.5 the limit is 2: a point at height 0.4 gives 1.6 and
    // passes, one at 0.6 gives 2.4 and fails.
    const double limit = tolerance * len;
    const double x1 = a.longitude, y1 = a.latitude, x2 = b.longitude, y2 = b.latitude;
    const double ca = y2 - y1, cb = x1 - x2, cc = x2 * y1 - x1 * y2;
    for (size_t k = from; k < to; ++k) {
        if (std::fabs(ca * window[k].longitude + cb * window[k].latitude + cc) > limit)
            return false;
    }
    return true;
}

} // namespace

// Tests only the line from the window's first point to the newest. With tolerance 0.1 and a far
// smaller kShortestLine, (0,0), (1,0), (2,0), (2,1) breaks at the last point and yields
// (0,0)-(2,0) and (2,0)-(2,1).
std::vector<TrackSegment> TrackSimplifier::openingWindow(const std::vector<TrackPoint>& points, double tolerance)
{
    std::vector<TrackSegment> segments;
    std::vector<TrackPoint> window;
    window.reserve(points.size());
    for (const TrackPoint& p : points) {
        window.push_back(p);
        if (window.size() <= 2)
            continue;
        const TrackPoint& first = window.front();
        if (distance(first, p) < kShortestLine)
            continue;   // no usable line: every distance counts as 0
        if (allWithin(window, 1, window.size() - 1, first, p, tolerance))
            continue;
        // Copied because the window is cleared below; q ends this segment and starts the next, so
        // the segments join without gaps.
        const TrackPoint q = window[window.size() - 2];
        segments.push_back({first, q});
        window.clear();
        window.push_back(q);
        window.push_back(p);
    }
    if (window.size() > 1)
        segments.push_back({window.front(), window.back()});
    return segments;
}

std::vector<TrackSegment> TrackSimplifier::pairFit(const TrackPoint* points, size_t count, double tolerance)
{
    std::vector<TrackSegment> segments;
    if (count < 2)
        return segments;
    std::vector<TrackPoint> window;
    window.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TrackPoint& p = points[i];
        window.push_back(p);
        const size_t n = window.size();
        if (n < 3)
            continue;
        bool found = false;
        // Any pair in the window may supply the line, so an outlying first or last point need not
        // end it. The search stops at the first fit, but a failing window costs a test of every
        // pair.
        for (size_t a = 0; a < n && !found; ++a) {
            for (size_t b = a + 1; b < n && !found; ++b) {
                if (distance(window[a], window[b]) < kShortestLine)
                    continue;
                found = allWithin(window, 0, n, window[a], window[b], tolerance);
            }
        }
        if (found)
            continue;
        // The newest point broke the fit, so the segment spans the window without it. That point
        // alone opens the next window: segments do not share ends, and a single point left over at
        // the end yields none.
        window.pop_back();
        if (window.size() >= 2)
            segments.push_back({window.front(), window.back()});
        window.clear();
        window.push_back(p);
    }
    if (window.size() >= 2)
        segments.push_back({window.front(), window.back()});
    return segments;
}
