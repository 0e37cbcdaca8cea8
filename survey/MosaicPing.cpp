/*
 * Turns one frame of raw samples and a navigation pose into a ping on the survey's UTM grid.
 * make() finds the altitude and hands it to makeAt(), which projects the position, turns the
 * heading to grid north and builds the ground-range profile. The smoother carries bottom history
 * between frames, so the order of calls affects the altitudes.
 */
#include "survey/MosaicPing.h"

#include "geo/Utm.h"

#include <cmath>

MosaicPingMaker::MosaicPingMaker(const Utm& utm, double pixel, bool slantCorrect)
    : m_utm(&utm)
    , m_pixel(pixel)
    , m_slantCorrect(slantCorrect)
{
}

double MosaicPingMaker::altitude(const uint8_t* samples, const LineImage::SampleLayout& layout)
{
    if (!layout.usable || !samples)
        return 0.0;
    return Bottom::trackedAltitude(samples, layout.stride, layout.bytesPerValue, layout.samples, layout.resolution,
                                   m_smoother);
}

MosaicPingMaker::Result MosaicPingMaker::make(const uint8_t* samples, size_t bytes,
                                              const LineImage::SampleLayout& layout,
                                              const NavigationModel::Pose& pose, int line, MosaicPing& out)
{
    // Tracked before makeAt() can refuse the pose, so frames in a navigation gap still feed the
    // smoother.
    const double a = m_slantCorrect ? altitude(samples, layout) : 0.0;
    return makeAt(samples, bytes, layout, a, pose, line, out);
}

// The fields of `out` are filled as the steps succeed, so it counts only after Made.
MosaicPingMaker::Result MosaicPingMaker::makeAt(const uint8_t* samples, size_t bytes,
                                                const LineImage::SampleLayout& layout, double altitude,
                                                const NavigationModel::Pose& pose, int line, MosaicPing& out)
{
    if (!layout.usable || !samples)
        return Result::Unusable;
    if (!pose.ok || !std::isfinite(pose.heading))
        return Result::NoPosition;
    // A heading of 2 degrees with a convergence of 3 is stored as -1, not wrapped to 359.
    const double convergence = m_utm->convergence(pose.latitude, pose.longitude);
    if (!m_utm->forward(pose.latitude, pose.longitude, out.east, out.north) || !std::isfinite(convergence))
        return Result::OffGrid;
    // The swath lies across the true heading; on the grid that is the heading
    // less the meridian convergence.
    out.heading = pose.heading - convergence;
    out.line = line;
    const double ground = LineImage::buildProfile(samples, bytes, layout.stride, layout.bytesPerValue, layout.samples,
                                                  layout.resolution, m_slantCorrect ? altitude : 0.0, m_pixel,
                                                  out.profile);
    return ground > 0.0 ? Result::Made : Result::Unusable;
}
