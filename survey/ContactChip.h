#pragma once
// The image chip of a contact: the seabed around it at a fixed ground scale
// (default 0.05 m per pixel), north-up or along-track (the towfish's heading up),
// drawn from the pings around it with the line image's drawer (LineImage: each
// ping's ground-range profile laid as a swath segment up to the next ping).
// Plain C++; the window calls it with the rows it has, the command line with a
// file's pings.

#include "survey/LineImage.h"

#include <cstdint>
#include <vector>

struct PoiRecord;

namespace ContactChip {

enum class Orientation : uint8_t { NorthUp = 0, AlongTrack = 1 };

struct Options {
    double scale = 0.05;       // ground metres per pixel
    int width = 400;           // pixels (20 m at the default scale)
    int height = 400;
    Orientation orientation = Orientation::NorthUp;
    double maxGap = 5.0;       // m: pings further apart are not joined into one swath
};

// One ping as the chip draws it: where it was on the grid (LineImage::Pose; its
// swath is the ground range its profile covers) and its ground-range profile.
struct Ping {
    LineImage::Pose pose;
    LineImage::Profile profile;
};

// Makes a ping from its samples at the chip's scale (LineImage::buildProfile, the
// altitude bringing slant range to ground range; 0 for samples already in ground
// range). `pose.swath` is set from the profile. False when there is nothing to draw.
bool makePing(const LineImage::Pose& pose, const uint8_t* samples, size_t bytes, int stride, int bytesPerValue,
              int count, double resolution, double altitude, double scale, Ping& out);

struct Chip {
    int width = 0;
    int height = 0;
    double scale = 0.0;                  // m per pixel
    Orientation orientation = Orientation::NorthUp;
    double heading = 0.0;                // degrees from grid north of the chip's up
    double centreEast = 0.0;             // grid position of the chip's centre
    double centreNorth = 0.0;
    std::vector<uint8_t> pixels;         // width x height grey values, rows top to bottom
    int coveredPixels = 0;               // pixels some ping was drawn on (the rest stay 0)
    bool empty() const { return coveredPixels == 0; }
};

// Draws `pings` (in their order along the line) around the grid point (east,
// north). Along-track chips put `trackHeading` (degrees from grid north) up;
// north-up chips ignore it. Pings too far from the chip to reach it are passed over.
Chip render(const std::vector<Ping>& pings, double centreEast, double centreNorth, double trackHeading,
            const Options& options = {});

// Stores a chip in a contact (its pixels, scale, orientation, heading).
void store(const Chip& chip, PoiRecord& poi);

} // namespace ContactChip
