#include "processClass/RowFromHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

ScanRow rowFromHeader(const ZkSideScanSDK::packageInfo& h, double speed)
{
    ScanRow row;
    row.frameNumber = h.frameSerialNum;
    row.rowStride = h.numPerRow;
    // A count beyond int32 would turn negative; the engine cuts it to the bytes present anyway.
    row.sampleCount = static_cast<int32_t>(
        std::min<uint32_t>(h.dataHeight, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())));
    row.range = h.maxDist;
    row.rangeResolution = h.distReso;
    // Written so that NaN also becomes the minimum.
    row.speed = speed >= kMinRowSpeed ? speed : kMinRowSpeed;
    row.longitude = h.longitude;
    row.latitude = h.latitude;
    row.heading = h.direction;
    row.yaw = h.yaw;
    row.pingPeriod = h.workCycle;
    return row;
}

double playbackSpeed(const ZkSideScanSDK::packageInfo& h)
{
    const double recorded = h.speed;
    return recorded >= kMinRowSpeed ? recorded : kDefaultOperatorSpeed;
}

RawNavigation rawNavigationOf(const ZkSideScanSDK::packageInfo& h)
{
    RawNavigation n;
    n.pingTimeUs = std::max<int64_t>(0, ZkSideScanSDK::receptionTimeUs(h));
    const ZkSideScanSDK::FixRecord record = ZkSideScanSDK::fixRecordOf(h);
    if (ZkSideScanSDK::hasPosition(h)) {
        n.source = (record.flags & ZkSideScanSDK::kFixSensorPosition) ? RawNavigation::Source::Sensor
                                                                       : RawNavigation::Source::Antenna;
        n.latitude = h.latitude;
        n.longitude = h.longitude;
        const int64_t arrival = ZkSideScanSDK::fixArrivalUs(h);
        const int64_t utc = ZkSideScanSDK::fixUtcUs(h);
        if (utc > 0 && (arrival == 0 || std::llabs(utc - arrival) <= kFixClockAgreementUs)) {
            // A file without arrival times (XTF) gives the fix's time in the
            // ping's clock; a fix some seconds after its ping is another clock.
            if (arrival != 0
                || (utc - n.pingTimeUs <= 2 * kFixClockAgreementUs && n.pingTimeUs - utc <= ZkSideScanSDK::kMaxFixAgeUs)) {
                n.fixTimeUs = utc;
                n.fixTime = RawNavigation::FixTime::Utc;
            }
        } else if (arrival > 0) {
            n.fixTimeUs = arrival;
            n.fixTime = RawNavigation::FixTime::Arrival;
        }
    }
    if (std::isfinite(h.yaw) && h.yaw != 0.0f)
        n.heading = h.yaw;
    if (std::isfinite(record.altitude) && record.altitude > 0.0f)
        n.altitude = record.altitude;
    if (std::isfinite(h.press) && h.press > 0.0f)
        n.sensorDepth = h.press / 100.0;
    return n;
}
