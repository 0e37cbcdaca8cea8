#pragma once
// One ping as the mosaic takes it: where the sonar was on the survey's UTM grid,
// which way the swath lies, and its echo per side as a function of ground range.
// MosaicPingMaker turns a frame's raw samples and the navigation model's pose
// into one, the way the line image does (LineImage::buildProfile; the water column
// removed with the bottom detection). Plain C++, no Qt.

#include "geo/NavigationModel.h"
#include "survey/BottomDetector.h"
#include "survey/LineImage.h"

#include <cstddef>
#include <cstdint>

class Utm;

struct MosaicPing {
    // Pings of one line are joined into a continuous swath; pings of different
    // lines never are (files, or stretches of navigation between gaps). Any number
    // the caller likes, as long as a line keeps it.
    int line = 0;
    double east = 0.0;      // the sonar on the grid, m
    double north = 0.0;
    // Degrees clockwise from grid north: the true heading less the meridian
    // convergence, the direction the swath is laid across.
    double heading = 0.0;
    // values[side][k] lies at ground range k * step from the track (0 port,
    // 1 starboard); the ground covered per side is (size - 1) * step.
    LineImage::Profile profile;
};

// Makes pings from frames. Keeps the bottom tracking across the pings of a line
// (a running median stands in for a stray or missing detection), so one maker
// serves one line (or one file) and is reset between lines.
class MosaicPingMaker
{
public:
    enum class Result {
        Made,
        NoPosition,   // the pose is not ok (a gap in the navigation) or has no heading
        Unusable,     // fewer than two channels, odd sample width, no range, nothing to draw
        OffGrid,      // the projection refused the position
    };

    // `utm` is the survey's grid (kept by pointer; it must outlive the maker);
    // `pixel` the mosaic's resolution in m. With `slantCorrect` the water column
    // is removed (slant range to ground range over the bottom detection).
    MosaicPingMaker(const Utm& utm, double pixel, bool slantCorrect = true);

    // One frame: `samples` channel-interleaved as `layout` says (LineImage::layoutOf).
    // With slant correction the bottom is tracked here; call it for every usable
    // frame of a line, placed or not, so that two passes over a file agree.
    Result make(const uint8_t* samples, size_t bytes, const LineImage::SampleLayout& layout,
                const NavigationModel::Pose& pose, int line, MosaicPing& out);
    // The same with the bottom already tracked (altitude(); 0: none), for a caller
    // that needs the altitude before the pose (a towfish whose depth comes from the
    // water depth).
    Result makeAt(const uint8_t* samples, size_t bytes, const LineImage::SampleLayout& layout, double altitude,
                  const NavigationModel::Pose& pose, int line, MosaicPing& out);

    // The first bottom return of a frame (m of slant range, 0 when none), tracked
    // across the frames given.
    double altitude(const uint8_t* samples, const LineImage::SampleLayout& layout);
    bool slantCorrect() const { return m_slantCorrect; }

    void reset() { m_smoother.reset(); }

private:
    const Utm* m_utm;
    double m_pixel;
    bool m_slantCorrect;
    Bottom::AltitudeSmoother m_smoother;
};
