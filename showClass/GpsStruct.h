#pragma once
// One track point as the UI sees it: position, heading, speed and the range in use.

#include <QMetaType>
#include <QObject>

struct GpsStruct
{
    Q_GADGET
    Q_PROPERTY(double longitude MEMBER longitude)
    Q_PROPERTY(double latitude MEMBER latitude)
    Q_PROPERTY(double heading MEMBER heading)
    Q_PROPERTY(double speed MEMBER speed)
    Q_PROPERTY(double maxDist MEMBER maxDist)
public:
    double longitude = 0.0;   // degrees
    double latitude = 0.0;    // degrees
    double heading = 0.0;     // degrees
    double speed = 0.0;       // m/s
    double maxDist = 0.0;     // metres
};

Q_DECLARE_METATYPE(GpsStruct)
