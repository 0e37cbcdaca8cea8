/*
 * Helpers for packet header fields that need interpretation: sample width, unterminated name,
 * reception time kept in reserve bytes, and position. One test decides whether a position exists,
 * and normalisation relies on it.
 */
#include "sdk/packageInfo.h"

#ifndef OQ_CORE_WITHOUT_QT
#include <QByteArray>
#endif
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZkSideScanSDK {

int packetSize = kDefaultPacketSize;

// Codes 16 to 19 take twice the bytes of codes 0 to 3. Check for 0 before dividing by the result.
int bytesPerSample(uint8_t dataWidth)
{
    switch (dataWidth) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 16: return 2;
    case 17: return 4;
    case 18: return 8;
    case 19: return 16;
    case 48: return 2;
    case 49: return 4;
    case 50: return 8;
    default: return 0;
    }
}

std::string deviceNameString(const packageInfo& info)
{
    const char* name = info.deviceName;
    // Without a NUL the search returns the field's end, so all 15 characters are kept.
    const auto end = std::find(name, name + sizeof(info.deviceName), '\0');
    return std::string(name, end);
}

#ifndef OQ_CORE_WITHOUT_QT
QByteArray deviceNameOf(const packageInfo& info)
{
    const std::string name = deviceNameString(info);
    return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}
#endif

int64_t receptionTimeUs(const packageInfo& info)
{
    int64_t us = 0;
    std::memcpy(&us, info.reserve4, sizeof us);
    return us;
}

void setReceptionTimeUs(packageInfo& info, int64_t us)
{
    std::memcpy(info.reserve4, &us, sizeof us);
}

bool hasPosition(double longitude, double latitude)
{
    if (!std::isfinite(longitude) || !std::isfinite(latitude))
        return false;
    // Only both zeros together mean no position; longitude 10, latitude 0 is a real point on the
    // equator.
    return !(longitude == 0.0 && latitude == 0.0);
}

bool hasPosition(const packageInfo& info)
{
    return hasPosition(info.longitude, info.latitude);
}

void normalizePosition(packageInfo& info)
{
    if (!hasPosition(info)) {
        // Both halves are replaced even if one was finite; repeating the call changes nothing.
        info.longitude = std::numeric_limits<double>::quiet_NaN();
        info.latitude = std::numeric_limits<double>::quiet_NaN();
    }
}

void registerPackageInfoMetaType()
{
    qRegisterMetaType<packageInfo>("packageInfo");
}

} // namespace ZkSideScanSDK
