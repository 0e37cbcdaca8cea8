#pragma once
// The map documents' geodesy (PublicFunction.js): where a point lies after a
// distance on a bearing, and how many metres a degree spans, on the WGS84
// ellipsoid through Geodesic; the zoom that shows a span through WebMercator.
// Registered for QML as the singleton Geodesy (module Geodesy.module 1.0).

#include <QObject>
#include <QVariantMap>

class Geodesy : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // { latitude, longitude } `distance` metres from (latitude, longitude) on the
    // geodesic starting with `bearing` (degrees from true north); longitude in
    // [-180, 180).
    Q_INVOKABLE QVariantMap destination(double latitude, double longitude, double distance, double bearing) const;
    Q_INVOKABLE double metresPerDegreeLatitude(double latitude) const;
    Q_INVOKABLE double metresPerDegreeLongitude(double latitude) const;
    // The map's zoom level at which a pixel spans `metresPerPixel` at a latitude.
    Q_INVOKABLE double zoomFor(double latitude, double metresPerPixel) const;
};
