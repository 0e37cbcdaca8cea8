#pragma once
// A georeferenced image (a GeoTIFF line image) drawn over a TileMapItem, its
// parent, at its place on the earth: the image's four corners are put on their
// map positions, so a north-up UTM raster lands turned and scaled as it should.
// Pixels without data are transparent (GeoTiffImage.h).

#include "survey/GeoTiffImage.h"
#include "map/MapOverlayItem.h"

#include <QGeoCoordinate>
#include <QVariantList>

class TileMapItem;

class MapImageItem : public MapOverlayItem
{
    Q_OBJECT
    // The file shown (a local path; file: URLs are accepted when set), empty for none.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
    // Why the last open failed, for the operator; empty after a success.
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorChanged)
    // The image's centre, to bring it into view.
    Q_PROPERTY(QGeoCoordinate center READ center NOTIFY sourceChanged)

public:
    explicit MapImageItem(QQuickItem* parent = nullptr);

    QString source() const { return m_source; }
    bool loaded() const { return !m_image.isNull(); }
    QString errorString() const { return m_error; }
    QGeoCoordinate center() const;

    // Opens a GeoTIFF file (path or file: URL). On failure the image shown so far
    // stays, errorString says why and false is returned.
    Q_INVOKABLE bool open(const QString& pathOrUrl);
    Q_INVOKABLE void clear();
    // Corners (top-left, top-right, bottom-right, bottom-left) as coordinates and
    // in the map item's pixels (for tests and tools).
    Q_INVOKABLE QVariantList cornerCoordinates() const;
    Q_INVOKABLE QVariantList screenCorners();
    // The zoom level at which the whole image fits a view of the map's size.
    Q_INVOKABLE double fitZoom();

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void errorChanged();

private:
    void place() override;

    GeoTiffImage m_image;
    QString m_source;
    QString m_error;
};
