#pragma once
// Places the waterfall's rows through the navigation model as they arrive, live
// or played back: each row gets the sonar's position and heading at its own
// reception time (from the last two fixes until the next arrives, at most 2 s
// on), its reception time, and no position inside a gap. The rows' places feed
// the footprint on the map and the positions of targets marked on the image.
// Plain C++; the settings may be changed from another thread and take effect
// with the next row (the track begins afresh).

#include "geo/NavigationModel.h"
#include "processClass/ScanRow.h"
#include "sdk/packageInfo.h"

#include <atomic>
#include <memory>
#include <mutex>

class RowNavigation
{
public:
    RowNavigation();
    ~RowNavigation();

    // Fills the row's position, heading and reception time from the frame header.
    void place(ScanRow& row, const ZkSideScanSDK::packageInfo& header);
    // Forgets the fixes (a new file, a seek, a new connection).
    void reset();
    // Any thread.
    void setSettings(const NavigationSettings& settings);
    NavigationSettings settings() const;

private:
    mutable std::mutex m_lock;   // m_settings
    NavigationSettings m_settings;
    std::atomic<bool> m_renew{true};
    std::unique_ptr<NavigationModel> m_model;   // the worker's own
};
