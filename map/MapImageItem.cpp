#include "map/MapImageItem.h"

#include "map/TileMapItem.h"
#include "geo/WebMercator.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <QUrl>

#include <algorithm>
#include <cmath>

MapImageItem::MapImageItem(QQuickItem* parent) : MapOverlayItem(parent) {}

QGeoCoordinate MapImageItem::center() const
{
    if (m_image.isNull())
        return QGeoCoordinate();
    double lon = 0, lat = 0;
    for (const QPointF& c : m_image.corners) {
        lon += c.x();
        lat += c.y();
    }
    return QGeoCoordinate(lat / 4.0, lon / 4.0);
}

bool MapImageItem::open(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    QString error;
    GeoTiffImage image = GeoTiffImage::load(path, &error);
    if (image.isNull()) {
        m_error = error;
        emit errorChanged();
        return false;
    }
    m_image = std::move(image);
    m_source = path;
    if (!m_error.isEmpty()) {
        m_error.clear();
        emit errorChanged();
    }
    emit sourceChanged();
    place();
    return true;
}

void MapImageItem::clear()
{
    if (m_image.isNull())
        return;
    m_image = GeoTiffImage();
    m_source.clear();
    emit sourceChanged();
    update();
}

QVariantList MapImageItem::cornerCoordinates() const
{
    QVariantList out;
    if (m_image.isNull())
        return out;
    for (const QPointF& c : m_image.corners)
        out.append(QVariant::fromValue(QGeoCoordinate(c.y(), c.x())));
    return out;
}

QVariantList MapImageItem::screenCorners()
{
    QVariantList out;
    TileMapItem* m = map();
    if (!m || m_image.isNull())
        return out;
    for (const QPointF& c : m_image.corners)
        out.append(m->fromCoordinate(QGeoCoordinate(c.y(), c.x())));
    return out;
}

double MapImageItem::fitZoom()
{
    TileMapItem* m = map();
    if (!m || m_image.isNull() || m->width() <= 0 || m->height() <= 0)
        return -1;
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const QPointF& c : m_image.corners) {
        const WebMercator::Point u = WebMercator::toUnit(c.y(), c.x());
        x0 = std::min(x0, u.x);
        x1 = std::max(x1, u.x);
        y0 = std::min(y0, u.y);
        y1 = std::max(y1, u.y);
    }
    // World units per view; 256 * 2^zoom pixels make one world.
    const double span = std::max((x1 - x0) / m->width(), (y1 - y0) / m->height());
    if (!(span > 0))
        return TileMapItem::kMaxZoom;
    const double zoom = std::log2(1.0 / (span * WebMercator::kTileSize));
    return std::clamp(zoom, TileMapItem::kMinZoom, TileMapItem::kMaxZoom);
}

// Covers the map, so the image is painted wherever part of it is in view.
void MapImageItem::place()
{
    TileMapItem* m = map();
    if (!m) {
        setSize(QSizeF(0, 0));
        return;
    }
    setPosition(QPointF(0, 0));
    setSize(QSizeF(m->width(), m->height()));
    update();
}

void MapImageItem::paint(QPainter* painter)
{
    TileMapItem* m = map();
    if (!m || m_image.isNull())
        return;
    QPolygonF screen;
    for (const QPointF& c : m_image.corners)
        screen.append(m->fromCoordinate(QGeoCoordinate(c.y(), c.x())));
    if (!screen.boundingRect().intersects(QRectF(0, 0, width(), height())))
        return;
    const QImage& img = m_image.image;
    const QPolygonF source({QPointF(0, 0), QPointF(img.width(), 0), QPointF(img.width(), img.height()),
                            QPointF(0, img.height())});
    QTransform transform;
    if (!QTransform::quadToQuad(source, screen, transform))
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setTransform(transform, true);
    painter->drawImage(QPointF(0, 0), img);
}
