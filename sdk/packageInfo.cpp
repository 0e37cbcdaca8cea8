/*
 * Turns the raw bytes of a sonar packet header into usable values and back. Times and the fix
 * record are copied in and out of reserved bytes with memcpy and no checks; fixArrivalUs and
 * fixUtcUs build on those raw readers and return 0 for times that do not fit the packet's
 * reception time. A writer must therefore store the reception time along with the fix record, or
 * both checked readers report unknown. Apart from packetSize nothing here keeps state.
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
    // A name that fills all 15 bytes has no NUL; find then returns the end of the field and the
    // whole field is the name.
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

namespace {
constexpr size_t kFixArrival = 0, kFixUtc = 8, kFixFlags = 16, kFixLayback = 20, kFixCable = 24, kFixAltitude = 28;
static_assert(sizeof(packageInfo::reserve8) == 32);
constexpr int64_t kDayUs = 86400LL * 1000000;
} // namespace

FixRecord fixRecordOf(const packageInfo& info)
{
    const uint8_t* p = info.reserve8;
    FixRecord f;
    std::memcpy(&f.arrivalUs, p + kFixArrival, sizeof f.arrivalUs);
    std::memcpy(&f.fixUtcUs, p + kFixUtc, sizeof f.fixUtcUs);
    f.flags = p[kFixFlags];
    std::memcpy(&f.layback, p + kFixLayback, sizeof f.layback);
    std::memcpy(&f.cableOut, p + kFixCable, sizeof f.cableOut);
    std::memcpy(&f.altitude, p + kFixAltitude, sizeof f.altitude);
    return f;
}

void setFixRecord(packageInfo& info, const FixRecord& f)
{
    uint8_t* p = info.reserve8;
    // Clears the gap at bytes 17 to 19 as well, so nothing of an earlier record survives between
    // the flags and layback.
    std::memset(p, 0, sizeof info.reserve8);
    std::memcpy(p + kFixArrival, &f.arrivalUs, sizeof f.arrivalUs);
    std::memcpy(p + kFixUtc, &f.fixUtcUs, sizeof f.fixUtcUs);
    p[kFixFlags] = f.flags;
    std::memcpy(p + kFixLayback, &f.layback, sizeof f.layback);
    std::memcpy(p + kFixCable, &f.cableOut, sizeof f.cableOut);
    std::memcpy(p + kFixAltitude, &f.altitude, sizeof f.altitude);
}

int64_t fixArrivalUs(const packageInfo& info)
{
    const int64_t ping = receptionTimeUs(info);
    const int64_t fix = fixRecordOf(info).arrivalUs;
    // With the ping at 100 s, a fix at 45 s is returned, while 39 s (61 s old) and 101 s (after
    // the ping) both give 0. Exactly 60 s old still counts.
    if (fix <= 0 || ping <= 0 || fix > ping || ping - fix > kMaxFixAgeUs)
        return 0;
    return fix;
}

int64_t fixUtcUs(const packageInfo& info)
{
    const int64_t ping = receptionTimeUs(info);
    const int64_t fix = fixRecordOf(info).fixUtcUs;
    if (fix <= 0 || ping <= 0)
        return 0;
    const int64_t apart = fix - ping;   // both positive: no overflow
    if (apart > kDayUs || apart < -kDayUs)
        return 0;
    return fix;
}

bool hasPosition(double longitude, double latitude)
{
    if (!std::isfinite(longitude) || !std::isfinite(latitude))
        return false;
    // Only the pair means no position: longitude 0 with latitude 30 is a real place.
    return !(longitude == 0.0 && latitude == 0.0);
}

bool hasPosition(const packageInfo& info)
{
    return hasPosition(info.longitude, info.latitude);
}

void normalizePosition(packageInfo& info)
{
    if (!hasPosition(info)) {
        info.longitude = std::numeric_limits<double>::quiet_NaN();
        info.latitude = std::numeric_limits<double>::quiet_NaN();
    }
}

void registerPackageInfoMetaType()
{
    qRegisterMetaType<packageInfo>("packageInfo");
}

} // namespace ZkSideScanSDK
