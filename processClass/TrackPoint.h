#pragma once
// One point of the vessel track as the track pipeline keeps it. Only longitude and
// latitude take part in the simplification; the rest travels along.
struct TrackPoint
{
    double longitude = 0.0;   // degrees
    double latitude = 0.0;    // degrees
    double altitude = 0.0;    // always 0
    double heading = 0.0;     // degrees
    double speed = 0.0;
    double maxDist = 0.0;
};

struct TrackSegment
{
    TrackPoint start;
    TrackPoint end;
};
