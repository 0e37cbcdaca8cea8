#pragma once
// The map's track from recorded positions, as the navigation model sees them: a
// position the model rejects (a spike, a jump at an impossible speed) never
// reaches the map, nor do the pings that still carry that fix after it. The
// positions let through are the recorded ones, unchanged. Plain C++.

#include "geo/NavigationModel.h"
#include "geo/RawNavigation.h"

#include <memory>

class TrackFilter
{
public:
    explicit TrackFilter(const NavigationSettings& settings = NavigationSettings());
    ~TrackFilter();

    // True when the ping's recorded position belongs on the track; `period` is
    // the ping period (the clock of pings without reception time).
    bool accept(const RawNavigation& ping, double period);
    // A new track (another sonar, another file, a cleared map).
    void reset();
    int64_t rejectedFixes() const;

private:
    NavigationSettings m_settings;
    std::unique_ptr<NavigationModel> m_model;
    bool m_haveRejected = false;
    double m_rejectedLatitude = 0.0, m_rejectedLongitude = 0.0;
};
