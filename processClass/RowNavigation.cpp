/*
 * Turns each frame header into a raw fix, feeds it to the navigation model and writes the returned
 * pose into the row. Settings and resets only raise m_renew; the next place() builds a fresh
 * model, so the model itself needs no lock.
 */
#include "processClass/RowNavigation.h"

#include "processClass/RowFromHeader.h"

#include <cmath>
#include <limits>

RowNavigation::RowNavigation() = default;
RowNavigation::~RowNavigation() = default;

void RowNavigation::setSettings(const NavigationSettings& settings)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_settings = settings;
    m_renew.store(true);
}

NavigationSettings RowNavigation::settings() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_settings;
}

void RowNavigation::reset()
{
    m_renew.store(true);
}

void RowNavigation::place(ScanRow& row, const ZkSideScanSDK::packageInfo& header)
{
    // The flag starts true, so the first row creates the model. It is cleared before the settings
    // are read: a change landing in between raises it again.
    if (m_renew.exchange(false))
        m_model = std::make_unique<NavigationModel>(settings());
    const RawNavigation raw = rawNavigationOf(header);
    row.receptionUs = raw.pingTimeUs;
    m_model->add(raw, row.pingPeriod);
    const NavigationModel::Pose pose = m_model->locate(raw, row.pingPeriod);
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    row.latitude = pose.ok ? pose.latitude : kNone;
    row.longitude = pose.ok ? pose.longitude : kNone;
    // Unlike the position, which turns NaN, the heading keeps its earlier value when the model has
    // none.
    if (pose.ok && std::isfinite(pose.heading))
        row.heading = pose.heading;
}
