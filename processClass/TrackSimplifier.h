#pragma once
// Line simplification for the track pipeline, plain C++. Distances are Euclidean in
// the (longitude, latitude) plane, in degrees: the track is only drawn, and at the
// scale of one batch the distortion of skipping a projection does not show.
#include "processClass/TrackPoint.h"

#include <cstddef>
#include <vector>

class TrackSimplifier
{
public:
    // Two points closer than this do not define a line.
    static constexpr double kShortestLine = 1e-6;

    static double distance(const TrackPoint& a, const TrackPoint& b);
    // Distance of p from the infinite line through a and b (a != b).
    static double perpendicularDistance(const TrackPoint& p, const TrackPoint& a, const TrackPoint& b);
    // Largest distance between any two points; 0 for fewer than two.
    static double diameter(const std::vector<TrackPoint>& points);

    // Opening window: grows a window from its first point while every inner point
    // stays within `tolerance` of the line first..last; when one does not, the
    // segment up to the previous point is emitted and a new window starts there.
    // Consecutive segments share their end and start points.
    static std::vector<TrackSegment> openingWindow(const std::vector<TrackPoint>& points, double tolerance);

    // Pair fit: a window stays one segment as long as some pair of its points
    // defines a line that every window point lies within `tolerance` of.
    static std::vector<TrackSegment> pairFit(const TrackPoint* points, size_t count, double tolerance);
};
