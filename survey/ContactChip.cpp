/*
 * Draws a small grey picture of the seabed around a point from a line's pings. makePing turns
 * samples into a profile and takes the swath from it, render moves the poses into the chip's frame
 * and rasters them, and store writes the result into a contact. No state is kept between calls;
 * makePing and render need the same scale.
 */
#include "survey/ContactChip.h"

#include "showClass/PoiRecord.h"

#include <algorithm>
#include <cmath>

namespace ContactChip {

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// At most 4096 x 4096 = 16,777,216 pixels, so the covered count fits an int.
constexpr int kMaxSide = 4096;
}

bool makePing(const LineImage::Pose& pose, const uint8_t* samples, size_t bytes, int stride, int bytesPerValue,
              int count, double resolution, double altitude, double scale, Ping& out)
{
    out.pose = pose;
    out.pose.swath = LineImage::buildProfile(samples, bytes, stride, bytesPerValue, count, resolution, altitude,
                                             scale, out.profile);
    return out.pose.swath > 0.0;
}

Chip render(const std::vector<Ping>& pings, double centreEast, double centreNorth, double trackHeading,
            const Options& options)
{
    Chip chip;
    if (!(options.scale > 0.0) || !std::isfinite(options.scale) || options.width <= 0 || options.height <= 0
        || options.width > kMaxSide || options.height > kMaxSide || !std::isfinite(centreEast)
        || !std::isfinite(centreNorth))
        return chip;
    // Without a finite heading the chip falls back to north-up, and its orientation field records
    // what was really drawn.
    const bool alongTrack = options.orientation == Orientation::AlongTrack && std::isfinite(trackHeading);
    chip.width = options.width;
    chip.height = options.height;
    chip.scale = options.scale;
    chip.orientation = alongTrack ? Orientation::AlongTrack : Orientation::NorthUp;
    chip.heading = alongTrack ? std::remainder(trackHeading, 360.0) : 0.0;
    chip.centreEast = centreEast;
    chip.centreNorth = centreNorth;

    // The chip's own frame: origin at its centre, y up the chip. Every pose is
    // turned into it, so one north-up raster draws either orientation.
    const double h = chip.heading * kDegToRad;
    const double ch = std::cos(h), sh = std::sin(h);
    const double halfW = chip.width * chip.scale / 2.0, halfH = chip.height * chip.scale / 2.0;
    // The gap is added because a ping outside the chip may still have a segment that runs into it.
    // Defaults: hypot(10, 10) + 5 = about 19.1 m.
    const double reach = std::hypot(halfW, halfH) + options.maxGap;
    std::vector<LineImage::Pose> local(pings.size());
    for (size_t i = 0; i < pings.size(); ++i) {
        const LineImage::Pose& p = pings[i].pose;
        const double de = p.east - centreEast, dn = p.north - centreNorth;
        local[i] = p;
        // Turns the offset so the chip's heading points up: at heading 90, a ping 10 m east lands
        // at (0, 10).
        local[i].east = de * ch - dn * sh;
        local[i].north = de * sh + dn * ch;
        local[i].heading = p.heading - chip.heading;
    }
    LineImage::Raster raster(-halfW, halfH, chip.width, chip.height, chip.scale);
    for (size_t i = 0; i < pings.size(); ++i) {
        const LineImage::Pose& p = local[i];
        if (!std::isfinite(p.east) || !std::isfinite(p.north) || !std::isfinite(p.heading))
            continue;
        // A ping whose across-track line misses the chip (it passes the centre
        // further along the track than the chip reaches) draws nothing.
        const double a = p.heading * kDegToRad;
        // How far ahead of the ping the centre lies: a ping at (0, -30) heading 0 gives 30, beyond
        // 19.1, so it is skipped.
        const double along = -(p.east * std::sin(a) + p.north * std::cos(a));
        if (std::abs(along) > reach)
            continue;
        raster.drawPing(p, i + 1 < pings.size() ? &local[i + 1] : nullptr, pings[i].profile, options.maxGap);
    }
    chip.pixels.resize(size_t(chip.width) * size_t(chip.height));
    for (int y = 0; y < chip.height; ++y)
        for (int x = 0; x < chip.width; ++x) {
            chip.pixels[size_t(y) * size_t(chip.width) + size_t(x)] = raster.value(x, y);
            chip.coveredPixels += raster.alpha(x, y) != 0;
        }
    return chip;
}

void store(const Chip& chip, PoiRecord& poi)
{
    // The empty chip render returns for bad options lands here and clears any earlier picture. The
    // size test also keeps the copy below within the pixels.
    if (chip.width <= 0 || chip.height <= 0 || chip.pixels.size() < size_t(chip.width) * size_t(chip.height)) {
        poi.chip.clear();
        poi.chipWidth = poi.chipHeight = 0;
        poi.chipScale = 0.0;
        return;
    }
    poi.chipWidth = chip.width;
    poi.chipHeight = chip.height;
    poi.chipScale = chip.scale;
    poi.chipOrientation = chip.orientation == Orientation::AlongTrack ? PoiRecord::AlongTrack : PoiRecord::NorthUp;
    poi.chipHeading = chip.heading;
    poi.chip = QByteArray(reinterpret_cast<const char*>(chip.pixels.data()), qsizetype(chip.width) * chip.height);
}

} // namespace ContactChip
