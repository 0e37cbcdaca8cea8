/*
 * Passes each positioned ping to a navigation model and watches the model's count of rejected
 * fixes to decide whether the ping may be drawn. The last rejected coordinates are remembered
 * until a different position comes.
 */
#include "geo/TrackFilter.h"

TrackFilter::TrackFilter(const NavigationSettings& settings)
    : m_settings(settings), m_model(std::make_unique<NavigationModel>(settings))
{
}

TrackFilter::~TrackFilter() = default;

bool TrackFilter::accept(const RawNavigation& ping, double period)
{
    if (!ping.hasPosition())
        return false;
    const int64_t before = m_model->counts().fixesRejected;
    m_model->add(ping, period);
    if (m_model->counts().fixesRejected > before) {
        m_haveRejected = true;
        m_rejectedLatitude = ping.latitude;
        m_rejectedLongitude = ping.longitude;
        return false;
    }
    // The receiver stamps the last fix into every packet until the next one.
    if (m_haveRejected && ping.latitude == m_rejectedLatitude && ping.longitude == m_rejectedLongitude)
        return false;
    m_haveRejected = false;
    return true;
}

void TrackFilter::reset()
{
    m_model = std::make_unique<NavigationModel>(m_settings);
    m_haveRejected = false;
}

int64_t TrackFilter::rejectedFixes() const
{
    return m_model->counts().fixesRejected;
}
