/*
 * Measures a contact from drags made on the sonar picture and saves it as a record. Each drag end
 * is stored as a seabed point, not a pixel, and every change to the drags runs measure(), which
 * recomputes all figures and announces them. fSaveContact() then takes the current figures, works
 * out the contact's place, has makeChip() cut a small image around it, and hands the record to the
 * manager. Length is the only drag required for saving.
 */
#include "showClass/ContactMeasureTool.h"

#include "showClass/ScanDisplayManager.h"

#include "geo/LocalGrid.h"
#include "processClass/DrawingEngine.h"
#include "survey/ContactChip.h"
#include "survey/ContactMeasure.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcMeasure, "oq.measure")

namespace {

// Every point of one contact is put on one metric grid: around the contact where
// its pings have positions, else the waterfall's own track (north along the
// path, starboard to the east), which is straight on the picture.
struct ContactGrid {
    bool positioned = false;
    LocalGrid grid{0.0};

    explicit ContactGrid(const std::vector<const SeabedPoint*>& points)
    {
        // All or nothing: one point without a position puts the whole set on the track grid,
        // because distances between points on two different grids would mean nothing. An empty set
        // counts as not positioned.
        positioned = !points.empty();
        for (const SeabedPoint* p : points)
            positioned = positioned && std::isfinite(p->row.latitude) && std::isfinite(p->row.longitude)
                         && std::isfinite(p->row.heading);
        if (positioned)
            grid = LocalGrid(points.front()->row.longitude);
    }

    ContactMeasure::PingPose pose(const ScanRow& row, double altitude) const
    {
        ContactMeasure::PingPose out;
        out.altitude = altitude;
        if (!positioned) {
            out.east = 0.0;
            out.north = row.pathOffset;
            out.heading = 0.0;
            return out;
        }
        // The heading is set only when the position could be converted; makeChip() tests the pose
        // for finite values before it uses it.
        if (grid.forward(row.latitude, row.longitude, out.east, out.north))
            out.heading = grid.gridHeading(row.latitude, row.longitude, row.heading);
        return out;
    }

    ContactMeasure::Pick pick(const SeabedPoint& p) const
    {
        ContactMeasure::Pick out;
        out.ping = pose(p.row, p.altitude);
        out.side = p.starboard() ? ContactMeasure::Side::Starboard : ContactMeasure::Side::Port;
        // The side is carried separately, so the range is a plain distance from the track.
        out.range = std::abs(p.across);
        out.rangeIsGround = p.groundView;
        return out;
    }
};

} // namespace

ContactMeasureTool::ContactMeasureTool(QObject* parent) : QObject(parent) {}

void ContactMeasureTool::setManager(ScanDisplayManager* manager)
{
    if (m_manager == manager)
        return;
    m_manager = manager;
    emit managerChanged();
}

// Returns false and leaves the earlier end in place when the pixel has no valid seabed point. An
// accepted end is measured at once, so the figures follow a drag in progress.
bool ContactMeasureTool::fSetEnd(int segment, int end, double x, double y)
{
    if (!m_manager || segment < 0 || segment >= SegmentCount || end < 0 || end > 1)
        return false;
    const SeabedPoint p = m_manager->seabedPointAt(x, y);
    if (!p.valid)
        return false;
    m_drags[size_t(segment)].end[end] = p;
    measure();
    return true;
}

bool ContactMeasureTool::fHasSegment(int segment) const
{
    return segment >= 0 && segment < SegmentCount && m_drags[size_t(segment)].complete();
}

// The pixel is asked from the manager on each call, since the stored point is on the seabed. A
// missing end gives (0, 0), which could also be a real pixel; fHasSegment() tells whether both
// ends are set.
QPointF ContactMeasureTool::fEndPixel(int segment, int end) const
{
    if (!m_manager || segment < 0 || segment >= SegmentCount || end < 0 || end > 1
        || !m_drags[size_t(segment)].has(end))
        return {};
    return m_manager->pixelOf(m_drags[size_t(segment)].end[end]);
}

void ContactMeasureTool::fClearSegment(int segment)
{
    if (segment < 0 || segment >= SegmentCount)
        return;
    m_drags[size_t(segment)] = Drag();
    measure();
}

void ContactMeasureTool::fClear()
{
    for (Drag& d : m_drags)
        d = Drag();
    // Measured once after all drags are emptied, so listeners get a single figuresChanged.
    measure();
}

void ContactMeasureTool::measure()
{
    // Only drags with both ends count, so a half-made one cannot influence which grid is chosen
    // for the others.
    std::vector<const SeabedPoint*> points;
    for (const Drag& d : m_drags)
        if (d.complete())
            points.insert(points.end(), {&d.end[0], &d.end[1]});
    const ContactGrid grid(points);
    ContactMeasure::Drag drags[SegmentCount];
    // A null entry tells ContactMeasure that this drag was not made. The others point into the
    // drags array, which has a fixed size and so never moves.
    const ContactMeasure::Drag* given[SegmentCount] = {};
    for (int s = Length; s < SegmentCount; ++s) {
        const Drag& d = m_drags[size_t(s)];
        if (!d.complete())
            continue;
        drags[s] = {grid.pick(d.end[0]), grid.pick(d.end[1])};
        given[s] = &drags[s];
    }
    const ContactMeasure::Measurement m = ContactMeasure::measure(given[Length], given[Width], given[Shadow]);
    // Same order as the segment numbers, because fSaveContact() reads the figures back by Length,
    // Width and Shadow.
    m_figures = {m.length, m.width, m.shadowLength};
    m_height = m.height;
    emit figuresChanged();
}

// Leaves the record untouched when no image can be made; the contact is then saved without one.
void ContactMeasureTool::makeChip(const SeabedPoint& centre, PoiRecord& poi) const
{
    DrawingEngine* engine = m_manager ? m_manager->engine() : nullptr;
    if (!engine || !centre.valid)
        return;
    const ContactChip::Options options;
    // Pings reaching the chip's corners, on either side of the contact.
    const double reach = 0.75 * std::max(options.width, options.height) * options.scale;
    // A square's corner lies about 0.71 of its side from the centre, so 0.75 of the longer side
    // covers the corners however the chip is turned.
    const std::vector<DrawingEngine::RawRow> rows
        = engine->rawRowsBetween(centre.row.pathOffset - reach, centre.row.pathOffset + reach, kChipMaxPings);
    // The centre alone decides the grid here, so a neighbouring ping without a position does not
    // push the whole chip onto the track grid; it is skipped below.
    std::vector<const SeabedPoint*> one{&centre};
    const ContactGrid grid(one);
    std::vector<ContactChip::Ping> pings;
    pings.reserve(rows.size());
    for (const DrawingEngine::RawRow& r : rows) {
        const ContactMeasure::PingPose pose = grid.pose(r.row, r.altitude);
        LineImage::Pose linePose;
        linePose.east = pose.east;
        linePose.north = pose.north;
        linePose.heading = pose.heading;
        ContactChip::Ping ping;
        // A ping with unknown altitude is still drawn, with altitude 0.
        if (std::isfinite(pose.east) && std::isfinite(pose.heading)
            && ContactChip::makePing(linePose, r.samples.data(), r.samples.size(), int(r.row.rowStride), 1,
                                     r.row.sampleCount, r.row.rangeResolution,
                                     std::isfinite(r.altitude) ? r.altitude : 0.0, options.scale, ping))
            pings.push_back(std::move(ping));
    }
    const ContactMeasure::GroundPoint at = ContactMeasure::groundPoint(grid.pick(centre));
    if (!at.known() || pings.empty())
        return;
    // The chip is oriented by the heading of the contact's own ping. Only that heading is read
    // from the pose, so the altitude passed is irrelevant.
    const ContactChip::Chip chip = ContactChip::render(pings, at.east, at.north, grid.pose(centre.row, 0).heading,
                                                       options);
    if (!chip.empty())
        ContactChip::store(chip, poi);
}

int ContactMeasureTool::fSaveContact()
{
    if (!m_manager)
        return -1;
    const Drag& length = m_drags[Length];
    if (!length.complete()) {
        emit sigRefused(tr("请先拖动测量目标的长度"));
        return -1;
    }
    // The contact sits in the middle of its length, on the image as it is now.
    const QPointF a = m_manager->pixelOf(length.end[0]);
    const QPointF b = m_manager->pixelOf(length.end[1]);
    const QPointF mid = (a + b) / 2.0;
    // The selection has to be placed before addSelectedAsContact() below, which turns it into the
    // contact.
    m_manager->fAddSelectPoi(mid.x(), mid.y());
    PoiRecord contact;
    contact.length = m_figures[Length];
    contact.width = m_figures[Width];
    contact.shadowLength = m_figures[Shadow];
    contact.height = m_height;
    contact.line = m_manager->lineName();
    const SeabedPoint centre = m_manager->seabedPointAt(mid.x(), mid.y());
    // If the middle of the drag falls on no valid point, the side of the drag's first end is used.
    contact.channel = (centre.valid ? centre.starboard() : length.end[0].starboard()) ? PoiRecord::Starboard
                                                                                     : PoiRecord::Port;
    // Its place: the middle of the length drag on the seabed (the selection's own
    // place stands when the pings have none).
    contact.latitude = contact.longitude = SeabedPoint::kUnknown;
    {
        // Built from the two length ends only, so a width or shadow drag on a ping without a
        // position does not cost the contact its place.
        std::vector<const SeabedPoint*> ends{&length.end[0], &length.end[1]};
        const ContactGrid grid(ends);
        const ContactMeasure::GroundPoint g
            = ContactMeasure::midpoint({grid.pick(length.end[0]), grid.pick(length.end[1])});
        // On the track grid, east and north are offsets along the path, and converting them back
        // would give a false latitude and longitude.
        if (grid.positioned && g.known())
            grid.grid.inverse(g.east, g.north, contact.latitude, contact.longitude);
    }
    makeChip(centre, contact);
    const int id = m_manager->addSelectedAsContact(contact);
    // The drags are kept on this failure, so the operator can try again without measuring anew.
    if (id < 0) {
        emit sigRefused(tr("目标不在图像上，未保存"));
        return -1;
    }
    qCInfo(lcMeasure) << "目标" << id << "长" << contact.length << "宽" << contact.width << "高" << contact.height;
    // Cleared only after the record is stored. Listeners therefore see the emptied figures before
    // sigSaved arrives.
    fClear();
    emit sigSaved(id);
    return id;
}
