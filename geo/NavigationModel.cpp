#include "geo/NavigationModel.h"

#include "geo/Geodesic.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Longitude difference b - a folded into -180..180, so a line across the
// antimeridian is short.
double lonDelta(double a, double b)
{
    double d = std::fmod(b - a, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

double wrapLon(double lon)
{
    if (lon > 180.0)
        lon -= 360.0;
    else if (lon < -180.0)
        lon += 360.0;
    return lon;
}

double wrap360(double deg)
{
    double d = std::fmod(deg, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

// East and north metres from a to b on the plane touching the earth half-way:
// for fixes and track pieces a few hundred metres long at most it is exact to
// far below a pixel.
void enu(double lat1, double lon1, double lat2, double lon2, double& east, double& north)
{
    const double mid = (lat1 + lat2) / 2.0;
    east = lonDelta(lon1, lon2) * Geodesic::metresPerDegreeLongitude(mid);
    north = (lat2 - lat1) * Geodesic::metresPerDegreeLatitude(mid);
}

// The point east/north metres from (lat, lon), on the same plane.
void moveBy(double& lat, double& lon, double east, double north)
{
    const double dLat = north / Geodesic::metresPerDegreeLatitude(lat);
    const double mid = lat + dLat / 2.0;
    const double perLon = Geodesic::metresPerDegreeLongitude(mid);
    lat += dLat;
    if (perLon > 1e-6)
        lon = wrapLon(lon + east / perLon);
}

} // namespace

double NavigationSettings::layback(double altitude) const
{
    if (!towed || !(cableOut > 0.0))
        return 0.0;
    double depth = towfishDepth;
    if (!(depth > 0.0)) {
        depth = waterDepth > 0.0 && std::isfinite(altitude) && altitude >= 0.0 ? waterDepth - altitude : 0.0;
        depth = std::max(0.0, depth);
    }
    return depth >= cableOut ? 0.0 : std::sqrt(cableOut * cableOut - depth * depth);
}

NavigationModel::NavigationModel(const NavigationSettings& settings) : m_settings(settings) {}

double NavigationModel::Clock::tick(const RawNavigation& ping, double period)
{
    if (ping.pingTimeUs != 0) {
        last = double(ping.pingTimeUs) * 1e-6;
    } else {
        // No reception time: count on from the last ping by the ping period.
        last = started ? last + (period > 0.0 && std::isfinite(period) ? period : 0.1) : 0.0;
    }
    started = true;
    return last;
}

void NavigationModel::add(const RawNavigation& ping, double period)
{
    const double t = m_addClock.tick(ping, period);
    ++m_counts.pings;
    if (std::isfinite(ping.heading))
        m_sawDeviceHeading = true;
    if (!ping.hasPosition())
        return;
    m_sawPosition = true;
    // A new fix is a new fix time, or (without fix times) a new position.
    const bool timed = ping.fixTime != RawNavigation::FixTime::Unknown && ping.fixTimeUs != 0;
    const bool repeated = m_haveLast
        && (timed ? ping.fixTimeUs == m_lastFixTimeUs
                  : ping.latitude == m_lastLatitude && ping.longitude == m_lastLongitude);
    if (repeated)
        return;
    m_haveLast = true;
    m_lastFixTimeUs = timed ? ping.fixTimeUs : 0;
    m_lastLatitude = ping.latitude;
    m_lastLongitude = ping.longitude;
    ++m_counts.fixes;
    Fix f;
    f.time = timed ? double(ping.fixTimeUs) * 1e-6 : t;
    f.latitude = ping.latitude;
    f.longitude = ping.longitude;
    offer(f);
}

bool NavigationModel::consistent(const Fix& a, const Fix& b) const
{
    const double dt = b.time - a.time;
    if (!(dt >= 0.0))
        return false;   // out of time order
    double e = 0.0, n = 0.0;
    enu(a.latitude, a.longitude, b.latitude, b.longitude, e, n);
    return std::hypot(e, n) <= m_settings.maxSpeed * dt + m_settings.fixTolerance;
}

void NavigationModel::offer(const Fix& fix)
{
    if (m_fixes.empty()) {
        accept(fix);
        return;
    }
    const Fix& last = m_fixes.back();
    if (fix.time <= last.time) {
        ++m_counts.fixesRejected;   // a fix older than one already used
        return;
    }
    if (consistent(last, fix)) {
        accept(fix);
        m_haveCandidate = false;
        return;
    }
    // The last fix may be the wrong one when it is alone in its stretch and the
    // fix rejected before agrees with this one: drop it for the two.
    const bool lone = !m_lastStretchConfirmed;
    if (lone && m_haveCandidate && consistent(m_candidate, fix)) {
        const Fix candidate = m_candidate;
        m_fixes.pop_back();
        if (m_counts.breaks > 0 && (m_fixes.empty() || m_fixes.back().stretch != last.stretch))
            --m_counts.breaks;
        m_haveCandidate = false;
        // The dropped fix stays counted as rejected in place of the candidate.
        if (m_fixes.empty() || candidate.time > m_fixes.back().time)
            accept(candidate);
        else
            ++m_counts.fixesRejected;
        accept(fix);
        return;
    }
    ++m_counts.fixesRejected;
    m_haveCandidate = true;
    m_candidate = fix;
}

void NavigationModel::accept(Fix fix)
{
    if (m_fixes.empty()) {
        fix.stretch = 0;
        fix.distance = 0.0;
        m_lastStretchConfirmed = false;
        m_fixes.push_back(fix);
        return;
    }
    const Fix& last = m_fixes.back();
    double e = 0.0, n = 0.0;
    enu(last.latitude, last.longitude, fix.latitude, fix.longitude, e, n);
    const double d = std::hypot(e, n);
    if (fix.time - last.time > m_settings.maxGapSeconds || d > m_settings.maxGapMetres) {
        fix.stretch = last.stretch + 1;
        fix.distance = 0.0;
        ++m_counts.breaks;
        m_lastStretchConfirmed = false;
    } else {
        fix.stretch = last.stretch;
        fix.distance = last.distance + d;
        m_lastStretchConfirmed = true;
    }
    m_fixes.push_back(fix);
}

double NavigationModel::trackLength() const
{
    double total = 0.0;
    for (size_t i = 0; i < m_fixes.size(); ++i)
        if (i + 1 == m_fixes.size() || m_fixes[i + 1].stretch != m_fixes[i].stretch)
            total += m_fixes[i].distance;   // the last fix of its stretch
    return total;
}

size_t NavigationModel::stretchBegin(int32_t stretch) const
{
    return size_t(std::lower_bound(m_fixes.begin(), m_fixes.end(), stretch,
                                   [](const Fix& f, int32_t s) { return f.stretch < s; })
                  - m_fixes.begin());
}

size_t NavigationModel::stretchEnd(int32_t stretch) const
{
    return size_t(std::upper_bound(m_fixes.begin(), m_fixes.end(), stretch,
                                   [](int32_t s, const Fix& f) { return s < f.stretch; })
                  - m_fixes.begin());
}

NavigationModel::Point NavigationModel::alongTrack(int32_t stretch, double distance) const
{
    const size_t b = stretchBegin(stretch), e = stretchEnd(stretch);
    const Fix* first = m_fixes.data() + b;
    const Fix* end = m_fixes.data() + e;
    if (e - b == 1)
        return {first->latitude, first->longitude};
    // The piece [i, i + 1] holding the distance; beyond the ends, the end piece.
    const Fix* hi = std::upper_bound(first, end, distance, [](double d, const Fix& f) { return d < f.distance; });
    const Fix* i = std::clamp(hi - 1, first, end - 2);
    // Repeated positions (a boat at rest) make pieces of no length: step to one that has some.
    const Fix* j = i + 1;
    while (j + 1 < end && !(j->distance > i->distance))
        ++j;
    while (i > first && !(j->distance > i->distance))
        --i;
    const double span = j->distance - i->distance;
    if (!(span > 0.0))
        return {i->latitude, i->longitude};
    const double u = (distance - i->distance) / span;
    return {i->latitude + u * (j->latitude - i->latitude), wrapLon(i->longitude + u * lonDelta(i->longitude, j->longitude))};
}

double NavigationModel::courseAt(int32_t stretch, double distance) const
{
    const double half = std::max(0.05, m_settings.courseBase / 2.0);
    const size_t b = stretchBegin(stretch), e = stretchEnd(stretch);
    const double length = m_fixes[e - 1].distance - m_fixes[b].distance;
    if (!(length > 0.0))
        return std::nan("");
    // Within the stretch the chord is centred on the point; near an end it is
    // shifted inwards rather than shortened, so the course stays as steady there.
    double from = distance - half, to = distance + half;
    if (length >= 2.0 * half) {
        if (from < 0.0) {
            to -= from;
            from = 0.0;
        } else if (to > length) {
            from -= to - length;
            to = length;
        }
    } else {
        from = 0.0;
        to = length;
    }
    const Point a = alongTrack(stretch, from), c = alongTrack(stretch, to);
    double east = 0.0, north = 0.0;
    enu(a.latitude, a.longitude, c.latitude, c.longitude, east, north);
    return wrap360(std::atan2(east, north) / kDeg);
}

bool NavigationModel::antennaAt(double time, Point& where, int32_t& stretch, double& distance,
                                bool& extrapolated) const
{
    if (m_fixes.empty() || !std::isfinite(time))
        return false;
    const auto hi = std::upper_bound(m_fixes.begin(), m_fixes.end(), time,
                                     [](double t, const Fix& f) { return t < f.time; });
    const size_t j = size_t(hi - m_fixes.begin());
    extrapolated = false;
    if (j > 0 && j < m_fixes.size() && m_fixes[j - 1].stretch == m_fixes[j].stretch) {
        const Fix& a = m_fixes[j - 1];
        const Fix& b = m_fixes[j];
        const double u = (time - a.time) / (b.time - a.time);
        stretch = a.stretch;
        distance = a.distance + u * (b.distance - a.distance);
        where = {a.latitude + u * (b.latitude - a.latitude), wrapLon(a.longitude + u * lonDelta(a.longitude, b.longitude))};
        return true;
    }
    // Outside a stretch: from its nearest end, by the speed of its end piece.
    const Fix* end = nullptr;
    const Fix* inner = nullptr;
    if (j > 0 && time - m_fixes[j - 1].time <= m_settings.maxExtrapolation) {
        end = &m_fixes[j - 1];
        if (j >= 2 && m_fixes[j - 2].stretch == end->stretch)
            inner = &m_fixes[j - 2];
    } else if (j < m_fixes.size() && m_fixes[j].time - time <= m_settings.maxExtrapolation) {
        end = &m_fixes[j];
        if (j + 1 < m_fixes.size() && m_fixes[j + 1].stretch == end->stretch)
            inner = &m_fixes[j + 1];
    }
    if (!end)
        return false;
    extrapolated = true;
    stretch = end->stretch;
    where = {end->latitude, end->longitude};
    distance = end->distance;
    if (inner && inner->time != end->time) {
        const double u = (time - end->time) / (end->time - inner->time);
        double e = 0.0, n = 0.0;
        enu(inner->latitude, inner->longitude, end->latitude, end->longitude, e, n);
        moveBy(where.latitude, where.longitude, e * u, n * u);
        distance += u * std::abs(end->distance - inner->distance);
    }
    return true;
}

NavigationModel::Pose NavigationModel::poseAt(double time, double deviceHeading, RawNavigation::Source source,
                                              double altitude) const
{
    Pose p;
    Point antenna{};
    int32_t stretch = -1;
    double distance = 0.0;
    if (!antennaAt(time, antenna, stretch, distance, p.extrapolated))
        return p;
    p.stretch = stretch;
    p.antennaLatitude = antenna.latitude;
    p.antennaLongitude = antenna.longitude;
    p.course = courseAt(stretch, distance);
    const bool device = std::isfinite(deviceHeading);
    const double heading = device ? wrap360(deviceHeading) : p.course;
    p.latitude = antenna.latitude;
    p.longitude = antenna.longitude;
    p.heading = heading;
    p.depth = m_settings.below;
    if (source == RawNavigation::Source::Sensor || !std::isfinite(heading)) {
        // The recording holds the sonar's own place; or a lone fix without a
        // heading, where no offset can be turned: the position only.
        p.ok = true;
        return p;
    }
    // Offsets are along the boat's heading at the place they are applied.
    auto offset = [&](double& lat, double& lon, double towards) {
        const double s = std::sin(towards * kDeg), c = std::cos(towards * kDeg);
        // forward is (sin, cos) in (east, north), starboard (cos, -sin).
        moveBy(lat, lon, m_settings.forward * s + m_settings.starboard * c,
               m_settings.forward * c - m_settings.starboard * s);
    };
    if (!m_settings.towed) {
        offset(p.latitude, p.longitude, heading);
        p.ok = true;
        return p;
    }
    // Towed: the tow point at the place the boat passed `layback` metres of track ago.
    p.layback = m_settings.layback(altitude);
    const double back = distance - p.layback;
    const Point past = p.layback > 0.0 ? alongTrack(stretch, back) : antenna;
    const double pastCourse = p.layback > 0.0 ? courseAt(stretch, back) : p.course;
    const double towHeading = std::isfinite(pastCourse) ? pastCourse : heading;
    p.latitude = past.latitude;
    p.longitude = past.longitude;
    offset(p.latitude, p.longitude, towHeading);
    if (!device)
        p.heading = towHeading;
    double depth = m_settings.towfishDepth;
    if (!(depth > 0.0) && m_settings.waterDepth > 0.0 && std::isfinite(altitude))
        depth = std::max(0.0, m_settings.waterDepth - altitude);
    p.depth = depth;
    p.ok = true;
    return p;
}

NavigationModel::Pose NavigationModel::locate(const RawNavigation& ping, double period, double altitude)
{
    const double t = m_locateClock.tick(ping, period);
    if (!std::isfinite(altitude))
        altitude = ping.altitude;
    return poseAt(t, ping.heading, ping.source, altitude);
}

NavigationModel::HeadingSource NavigationModel::headingSource() const
{
    if (m_sawDeviceHeading)
        return HeadingSource::Device;
    return m_sawPosition ? HeadingSource::Track : HeadingSource::None;
}

bool NavigationModel::fixBounds(double& minLatitude, double& maxLatitude, double& minLongitude,
                                double& maxLongitude) const
{
    if (m_fixes.empty())
        return false;
    const double first = m_fixes.front().longitude;
    minLatitude = maxLatitude = m_fixes.front().latitude;
    minLongitude = maxLongitude = first;
    for (const Fix& f : m_fixes) {
        double lon = f.longitude;
        while (lon - first > 180.0)
            lon -= 360.0;
        while (lon - first < -180.0)
            lon += 360.0;
        minLatitude = std::min(minLatitude, f.latitude);
        maxLatitude = std::max(maxLatitude, f.latitude);
        minLongitude = std::min(minLongitude, lon);
        maxLongitude = std::max(maxLongitude, lon);
    }
    return true;
}
