#include "processClass/RowFromHeader.h"

#include <algorithm>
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
