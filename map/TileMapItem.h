#pragma once
// The map: a Web Mercator tile map painted by the item itself, with the few
// things the map pane needs from a location map: a centre, a zoom level and
// conversion between coordinates and item pixels. Tiles come from a TileSource
// in its own thread; without tiles the map shows a neutral background with a
// grid of degrees, and everything drawn over it still works.

#include <QGeoCoordinate>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSet>

#include <memory>

class QThread;
class TileSource;

class TileMapItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double minimumZoomLevel READ minimumZoomLevel CONSTANT)
    Q_PROPERTY(double maximumZoomLevel READ maximumZoomLevel CONSTANT)
    Q_PROPERTY(QString tileFolder READ tileFolder WRITE setTileFolder NOTIFY tileFolderChanged)
    Q_PROPERTY(QString tileUrlTemplate READ tileUrlTemplate WRITE setTileUrlTemplate NOTIFY tileUrlTemplateChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorChanged)
    // Bumped on every change of what the view shows (centre, zoom, size), so
    // that items placed at coordinates can bind to it.
    Q_PROPERTY(int viewRevision READ viewRevision NOTIFY viewChanged)
    Q_PROPERTY(int loadedTileCount READ loadedTileCount NOTIFY tilesChanged)
    Q_PROPERTY(int networkRequestCount READ networkRequestCount NOTIFY tilesChanged)

public:
    static constexpr double kMinZoom = 0.0;
    static constexpr double kMaxZoom = 21.0;
    static const char* const kDefaultTileUrl;

    explicit TileMapItem(QQuickItem* parent = nullptr);
    ~TileMapItem() override;

    QGeoCoordinate center() const { return QGeoCoordinate(m_centerLat, m_centerLon); }
    void setCenter(const QGeoCoordinate& c);
    double zoomLevel() const { return m_zoom; }
    void setZoomLevel(double z);
    double minimumZoomLevel() const { return kMinZoom; }
    double maximumZoomLevel() const { return kMaxZoom; }
    QString tileFolder() const { return m_tileFolder; }
    void setTileFolder(const QString& folder);
    QString tileUrlTemplate() const { return m_tileUrl; }
    void setTileUrlTemplate(const QString& url);
    QString errorString() const { return m_error; }
    int viewRevision() const { return m_revision; }
    int loadedTileCount() const;
    int networkRequestCount() const;

    Q_INVOKABLE QGeoCoordinate toCoordinate(const QPointF& position) const;
    Q_INVOKABLE QPointF fromCoordinate(const QGeoCoordinate& coordinate) const;
    // Moves the view by (dx, dy) item pixels (the content moves the other way).
    Q_INVOKABLE void pan(double dx, double dy);

    // Centre of the view in normalised Mercator units and the world size in
    // pixels: what overlay items need to place many points quickly.
    double centerUnitX() const { return m_centerUx; }
    double centerUnitY() const { return m_centerUy; }
    double worldSize() const;

    void paint(QPainter* painter) override;

signals:
    void centerChanged();
    void zoomLevelChanged();
    void tileFolderChanged();
    void tileUrlTemplateChanged();
    void errorChanged();
    void viewChanged();
    void tilesChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void setCenterUnit(double ux, double uy);
    void viewMoved();
    void reconfigure();
    void requestVisibleTiles();
    void onTileReady(quint64 key, const QImage& image);
    void onSourceError(const QString& text);
    void drawGrid(QPainter* painter) const;
    int tileZoom() const;

    double m_centerLat = 0;
    double m_centerLon = 0;
    double m_centerUx = 0.5;
    double m_centerUy = 0.5;
    double m_zoom = 2;
    QString m_tileFolder;
    QString m_tileUrl;
    QString m_error;
    int m_revision = 0;
    bool m_complete = false;
    bool m_requestQueued = false;
    int m_lastTileZoom = -1;

    std::unique_ptr<QThread> m_thread;
    QPointer<TileSource> m_source;
    QHash<quint64, QImage> m_tiles; // null image: known to be missing
    QSet<quint64> m_pending;
};
