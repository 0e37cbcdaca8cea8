/*
 * Turns a time or a distance along the track into a position, heading and speed. Times become
 * distances in at() and towfishAt(), and both end in atDistance(), which takes a point from
 * local() in a frame where the first line runs along y, rotates it to the survey heading and
 * converts it to latitude and longitude. The list of run lines built by the constructor picks the
 * path: empty means lines without end, otherwise a finite survey. The constructor checks nothing,
 * so problem() has to be asked beforehand.
 */
#include "SimVesselTrack.h"

#include "geo/Geodesic.h"

#include <cmath>
#include <limits>

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

SimVesselTrack::SimVesselTrack(const Config& config) : m_config(config)
{
    if (m_config.lines > 0) {
        for (int i = 1; i <= m_config.lines; ++i) {
            if (i != m_config.skipLine)
                m_runLines.push_back(i);
        }
    }
}

const char* SimVesselTrack::problem(const Config& c)
{
    // The range is tested in the negative so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(c.lineLength > 0.0 && c.lineLength <= 1.0e6))
        return "the line length must be more than 0 and at most 1000 km";
    if (!(c.lineSpacing > 0.0 && c.lineSpacing <= 1.0e5))
        return "the line spacing must be more than 0 and at most 100 km";
    if (c.lines < 0 || c.lines > 10000)
        return "the number of survey lines must be from 1 to 10000";
    if (!std::isfinite(c.heading))
        return "the survey heading must be a number of degrees";
    if (c.skipLine != 0 && (c.lines < 3 || c.skipLine < 2 || c.skipLine > c.lines - 1))
        return "the skipped line must lie between two lines that are run (2 to N-1 of N survey lines)";
    return "";
}

SimVesselTrack::State SimVesselTrack::at(double seconds) const
{
    return atDistance(m_config.speed * (seconds > 0 ? seconds : 0.0));
}

double SimVesselTrack::surveyLength() const
{
    if (m_runLines.empty())
        return std::numeric_limits<double>::infinity();
    double s = m_config.lineLength * double(m_runLines.size());
    // Each turn is a half circle whose diameter is the gap between the two lines. Lines {1, 3} of
    // 400 m, 40 m apart, give 800 + pi * 2 * 40 / 2, about 925.7 m.
    for (size_t j = 0; j + 1 < m_runLines.size(); ++j)
        s += kPi * (m_runLines[j + 1] - m_runLines[j]) * m_config.lineSpacing / 2.0;
    return s;
}

double SimVesselTrack::surveySeconds() const
{
    return m_config.speed > 0 ? surveyLength() / m_config.speed : std::numeric_limits<double>::infinity();
}

double SimVesselTrack::Towfish::layback() const
{
    // Pythagoras on a straight cable: 50 m out at 30 m depth trails 40 m behind. The comparison
    // keeps the square root from a negative argument.
    return cableOut > depth ? std::sqrt(cableOut * cableOut - depth * depth) : 0.0;
}

SimVesselTrack::State SimVesselTrack::towfishAt(double seconds, const Towfish& towfish) const
{
    // The fish stops where the vessel stops (at the end of a survey).
    const double run = std::min(m_config.speed * (seconds > 0 ? seconds : 0.0), surveyLength());
    return atDistance(run - towfish.layback());
}

SimVesselTrack::Local SimVesselTrack::localEndless(double s) const
{
    const Config& c = m_config;
    const double radius = c.lineSpacing / 2.0;
    const double cycle = c.lineLength + kPi * radius;
    const double legs = s > 0 ? std::floor(s / cycle) : 0.0;
    const double along = s - legs * cycle;
    const bool northward = std::fmod(legs, 2.0) == 0.0;
    const double baseX = legs * c.lineSpacing;
    if (along < c.lineLength)
        return {baseX, northward ? along : c.lineLength - along, northward ? 0.0 : 180.0, int(legs) + 1};
    const double a = (along - c.lineLength) / radius;   // 0..pi through the turn
    // Both turns swing to the right of the first line: clockwise at its far end,
    // anticlockwise at its near end.
    return {baseX + radius - radius * std::cos(a), northward ? c.lineLength + radius * std::sin(a) : -radius * std::sin(a),
            northward ? a * 180.0 / kPi : 180.0 - a * 180.0 / kPi, 0};
}

SimVesselTrack::Local SimVesselTrack::localSurvey(double s) const
{
    const Config& c = m_config;
    const double L = c.lineLength;
    double left = s;
    for (size_t j = 0; j < m_runLines.size(); ++j) {
        const bool forward = j % 2 == 0;
        const double x = (m_runLines[j] - 1) * c.lineSpacing;
        const bool last = j + 1 == m_runLines.size();
        if (left < L || last) {
            // Only the first line lets `left` go negative, for a point before the start. The upper
            // limit L holds the vessel at the end of the last line once the survey is over.
            const double along = std::min(std::max(left, j == 0 ? left : 0.0), L);
            return {x, forward ? along : L - along, forward ? 0.0 : 180.0, m_runLines[j]};
        }
        left -= L;
        // The radius grows with the gap, so a skipped line gives a turn twice as wide.
        const double radius = (m_runLines[j + 1] - m_runLines[j]) * c.lineSpacing / 2.0;
        if (left < kPi * radius) {
            const double a = left / radius;
            return {x + radius - radius * std::cos(a), forward ? L + radius * std::sin(a) : -radius * std::sin(a),
                    forward ? a * 180.0 / kPi : 180.0 - a * 180.0 / kPi, 0};
        }
        left -= kPi * radius;
    }
    return {0.0, 0.0, 0.0, 0};
}

SimVesselTrack::Local SimVesselTrack::local(double s) const
{
    return m_runLines.empty() ? localEndless(s) : localSurvey(s);
}

SimVesselTrack::State SimVesselTrack::atDistance(double s) const
{
    const Config& c = m_config;
    const Local p = local(s);
    const double h = c.heading * kPi / 180.0;
    State st;
    // Rotates clockwise by the heading: at 90 degrees a point 10 m along the line lies 10 m east,
    // and one 10 m to its right lies 10 m south.
    st.east = p.x * std::cos(h) + p.y * std::sin(h);
    st.north = -p.x * std::sin(h) + p.y * std::cos(h);
    st.line = p.line;
    const Geodesic::Point g = Geodesic::offset(c.originLatitude, c.originLongitude, st.east, st.north);
    st.latitude = g.latitude;
    st.longitude = g.longitude;
    // fmod keeps the sign of its argument, so 360 is added and the remainder taken again: -90
    // becomes 270.
    st.heading = std::fmod(std::fmod(p.heading + c.heading, 360.0) + 360.0, 360.0);
    st.speed = s < surveyLength() ? c.speed : 0.0;
    st.velocityEast = st.speed * std::sin(st.heading * kPi / 180.0);
    st.velocityNorth = st.speed * std::cos(st.heading * kPi / 180.0);
    return st;
}

} // namespace sim
