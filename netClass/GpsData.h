#pragma once

#include "sdk/CorePlatform.h"

#include <cstdint>

// One position fix from the GPS receiver. Latitude and longitude are decimal
// degrees (south and west negative), speed is metres per second over ground,
// heading is the course over ground in degrees as the receiver reports it.
// Times are UTC microseconds since 1970, 0 when unknown: utcTimeUs is the fix's
// own time as the sentence gives it (RMC time and date), arrivalUs the host's
// clock when the sentence reached this program.
struct GpsData
{
    double latitude = 0.0;
    double longitude = 0.0;
    double speed = 0.0;
    double heading = 0.0;
    int64_t utcTimeUs = 0;
    int64_t arrivalUs = 0;
};

Q_DECLARE_METATYPE(GpsData)

// Makes GpsData usable in queued connections (the UDP receive thread and the
// sonar data receiver live on other threads than the GPS front end).
inline void registerGpsDataMetaType()
{
    qRegisterMetaType<GpsData>("GpsData");
}
