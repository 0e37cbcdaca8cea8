#include "SimVesselTrack.h"

#include "geo/Geodesic.h"

#include <cmath>

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
} // namespace

SimVesselTrack::State SimVesselTrack::at(double seconds) const
{
    return atDistance(m_config.speed * (seconds > 0 ? seconds : 0.0));
}

double SimVesselTrack::Towfish::layback() const
{
    return cableOut > depth ? std::sqrt(cableOut * cableOut - depth * depth) : 0.0;
}

SimVesselTrack::State SimVesselTrack::towfishAt(double seconds, const Towfish& towfish) const
{
    State st = atDistance(m_config.speed * (seconds > 0 ? seconds : 0.0) - towfish.layback());
    st.speed = m_config.speed;
    st.velocityEast = st.speed * std::sin(st.heading * kPi / 180.0);
    st.velocityNorth = st.speed * std::cos(st.heading * kPi / 180.0);
    return st;
}

SimVesselTrack::State SimVesselTrack::atDistance(double s) const
{
    const Config& c = m_config;
    const double radius = c.lineSpacing / 2.0;
    const double cycle = c.lineLength + kPi * radius;
    const double legs = s > 0 ? std::floor(s / cycle) : 0.0;
    const double along = s - legs * cycle;
    const bool northward = std::fmod(legs, 2.0) == 0.0;
    const double baseX = legs * c.lineSpacing;

    double x, y, heading;
    if (along < c.lineLength) {
        x = baseX;
        y = northward ? along : c.lineLength - along;
        heading = northward ? 0.0 : 180.0;
    } else {
        const double a = (along - c.lineLength) / radius;   // 0..pi through the turn
        x = baseX + radius - radius * std::cos(a);
        y = northward ? c.lineLength + radius * std::sin(a) : -radius * std::sin(a);
        // Both turns swing eastwards: clockwise at the north end, anticlockwise at the south.
        heading = northward ? a * 180.0 / kPi : 180.0 - a * 180.0 / kPi;
    }

    State st;
    const Geodesic::Point p = Geodesic::offset(c.originLatitude, c.originLongitude, x, y);
    st.latitude = p.latitude;
    st.longitude = p.longitude;
    st.heading = std::fmod(heading, 360.0);
    st.speed = c.speed;
    st.velocityEast = c.speed * std::sin(st.heading * kPi / 180.0);
    st.velocityNorth = c.speed * std::cos(st.heading * kPi / 180.0);
    return st;
}

} // namespace sim
