/*
 * Draws one chip per requested contact by streaming the recording twice. The first pass feeds
 * every frame's navigation into a model; the second goes back to the start, asks the model for
 * each frame's pose, and stores the pings that pass near a contact as profiles on that contact's
 * Target. The chips are drawn only once the second stream has ended without failure. A read
 * failure in either pass returns early with an error, ok still false and no chips.
 */
#include "survey/ContactChipFile.h"

#include "geo/LocalGrid.h"
#include "processClass/FrameReader.h"
#include "processClass/RowFromHeader.h"
#include "survey/BottomDetector.h"

#include <QCoreApplication>
#include <cmath>
#include <memory>

namespace ContactChipFile {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kTimeWindowUs = 300e6;   // pings within 5 min of the contact's own

QString tr(const char* text)
{
    return QCoreApplication::translate("ContactChipFile", text);
}

// One contact with the pings gathered for it. The grid is built on the contact's own longitude, so
// a ping has to be projected again for each Target and coordinates of two Targets can't be
// compared.
struct Target {
    LocalGrid grid;
    double east = 0.0, north = 0.0;
    int64_t timeUs = 0;
    bool usable = false;
    std::vector<ContactChip::Ping> pings;
    // Starts above any real distance, so the first ping kept always sets trackHeading.
    double nearest = 1e300;      // |along| of the nearest ping so far
    double trackHeading = 0.0;   // its grid heading: the chip's up when along-track

    explicit Target(const Request& r)
        : grid(r.longitude)
        , timeUs(r.pingTimeUs)
    {
        // A position that can't be projected only marks the Target unusable; it keeps its place so
        // that results still line up with requests.
        usable = grid.forward(r.latitude, r.longitude, east, north);
    }
};

} // namespace

Result render(const QString& path, const NavigationSettings& navigation, const std::vector<Request>& requests,
              const ContactChip::Options& options)
{
    Result result;
    // Pass 1: the navigation.
    FrameReader reader;
    if (!reader.open(path)) {
        result.error = path + QStringLiteral(": ") + reader.error();
        return result;
    }
    if (!reader.navigationError().isEmpty()) {
        result.error = path + QStringLiteral(": ") + reader.navigationError();
        return result;
    }
    NavigationModel model(navigation);
    FrameReader::Frame frame;
    qint64 frames = 0;
    while (reader.next(frame)) {
        ++frames;
        model.add(rawNavigationOf(frame.header), double(frame.header.workCycle));
    }
    if (reader.failed()) {
        result.error = path + QStringLiteral(": ") + reader.error();
        return result;
    }
    if (!reader.warning().isEmpty())
        result.warning = path + QStringLiteral(": ") + reader.warning();
    // A file that opens and reads without failure but holds no frames is an error too, not a row
    // of empty chips.
    if (frames == 0) {
        result.error = tr("%1: no sonar frames in the file").arg(path);
        return result;
    }

    std::vector<Target> targets;
    targets.reserve(requests.size());
    for (const Request& r : requests)
        targets.emplace_back(r);
    // Half the chip's diagonal on the ground plus maxGap: beyond half the diagonal a ping's line
    // misses the chip however it is turned. A 300 by 400 chip at scale 0.1 gives 500 * 0.1 / 2 =
    // 25, plus maxGap.
    const double reach = std::hypot(options.width, options.height) * options.scale / 2.0 + options.maxGap;

    // Pass 2: the samples of the pings near a contact. The bottom is tracked over
    // every usable frame, as the line image and the mosaic track it.
    FrameReader samples;
    if (!samples.open(path)) {
        result.error = path + QStringLiteral(": ") + samples.error();
        return result;
    }
    // The locate calls below begin again at the first frame, so the model has to go back there
    // too.
    model.rewind();
    Bottom::AltitudeSmoother bottom;
    // The tracked altitude goes to the model only for a towed fish with no depth entered but a
    // known water depth.
    const bool needsAltitude = navigation.towed && !(navigation.towfishDepth > 0.0) && navigation.waterDepth > 0.0;
    while (samples.next(frame)) {
        const LineImage::SampleLayout layout = LineImage::layoutOf(frame.header, frame.size);
        // Must run before the skips below, or the smoother would miss frames that have a usable
        // layout but no pose.
        const double altitude = layout.usable ? Bottom::trackedAltitude(frame.data, layout.stride, layout.bytesPerValue,
                                                                        layout.samples, layout.resolution, bottom)
                                              : 0.0;
        const RawNavigation raw = rawNavigationOf(frame.header);
        // An altitude of 0 here means none was found, so kNone is passed instead of a fish lying
        // on the seabed.
        const NavigationModel::Pose pose = model.locate(raw, double(frame.header.workCycle),
                                                        needsAltitude && altitude > 0.0 ? altitude : RawNavigation::kNone);
        if (!layout.usable || !pose.ok || !std::isfinite(pose.heading))
            continue;
        for (Target& t : targets) {
            if (!t.usable)
                continue;
            // The test applies only when both times are known. A ping 301 s from the contact's
            // gives 301e6, above 300e6, and is skipped.
            if (t.timeUs > 0 && raw.pingTimeUs > 0 && std::abs(double(raw.pingTimeUs - t.timeUs)) > kTimeWindowUs)
                continue;
            LineImage::Pose at;
            if (!t.grid.forward(pose.latitude, pose.longitude, at.east, at.north))
                continue;
            at.heading = t.grid.gridHeading(pose.latitude, pose.longitude, pose.heading);
            const double h = at.heading * kDegToRad;
            // The offset from ping to contact projected on the heading. With heading 90, a contact
            // 4 m east and 30 m north gives 4: distance to the side does not count, because the
            // ping's line runs that way.
            const double along = (t.east - at.east) * std::sin(h) + (t.north - at.north) * std::cos(h);
            if (std::abs(along) > reach)
                continue;
            ContactChip::Ping ping;
            if (!ContactChip::makePing(at, frame.data, frame.size, layout.stride, layout.bytesPerValue, layout.samples,
                                       layout.resolution, altitude, options.scale, ping))
                continue;
            // Comes after makePing has succeeded, so a rejected ping can't decide which way the
            // chip faces.
            if (std::abs(along) < t.nearest) {
                t.nearest = std::abs(along);
                t.trackHeading = at.heading;
            }
            t.pings.push_back(std::move(ping));
        }
    }
    if (samples.failed()) {
        result.error = path + QStringLiteral(": ") + samples.error();
        return result;
    }
    // An unusable Target still adds an empty chip and a count of 0, which keeps both lists
    // parallel to the requests.
    for (const Target& t : targets) {
        result.chips.push_back(t.usable ? ContactChip::render(t.pings, t.east, t.north, t.trackHeading, options)
                                        : ContactChip::Chip{});
        result.pings.push_back(int(t.pings.size()));
    }
    result.ok = true;
    return result;
}

} // namespace ContactChipFile
