/*
 * Draws a path or a filled polygon of coordinates over the map. setPath() projects the points once
 * into zoom-independent world units, so a view change needs just a scale and an offset. place()
 * then fits the item to the visible part of the path's box, and paint() repeats the same mapping
 * less the item's own position. Changes that affect the box go through place(); the others merely
 * ask for a repaint.
 */
#include "map/MapPathItem.h"

#include <QVariantMap>

#include "map/TileMapItem.h"
#include "geo/WebMercator.h"

#include <QGeoCoordinate>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

MapPathItem::MapPathItem(QQuickItem* parent) : MapOverlayItem(parent)
{
    setAntialiasing(true);
}

QVariantList MapPathItem::path() const
{
    QVariantList out;
    out.reserve(int(m_unit.size()));
    for (const Unit& u : m_unit)
        out.append(QVariant::fromValue(QGeoCoordinate(u.lat, u.lon)));
    return out;
}

QVariantList MapPathItem::plainPath() const
{
    QVariantList out;
    out.reserve(int(m_unit.size()));
    for (const Unit& u : m_unit) {
        QVariantMap point;
        point.insert(QStringLiteral("latitude"), u.lat);
        point.insert(QStringLiteral("longitude"), u.lon);
        out.append(point);
    }
    return out;
}

void MapPathItem::setPath(const QVariantList& path)
{
    m_unit.clear();
    m_unit.reserve(size_t(path.size()));
    for (const QVariant& v : path) {
        const QGeoCoordinate c = v.value<QGeoCoordinate>();
        if (!c.isValid())
            continue; // a path with a bad point still shows its good ones
        const WebMercator::Point p = WebMercator::toUnit(c.latitude(), c.longitude());
        m_unit.push_back({p.x, p.y, c.latitude(), c.longitude()});
    }
    emit pathChanged();
    place();
}

void MapPathItem::setLineWidth(double w)
{
    // Written as a negated comparison so that NaN is refused along with negative widths.
    if (w == m_lineWidth || !(w >= 0))
        return;
    m_lineWidth = w;
    emit styleChanged();
    // The item's box is padded by the line width, so a new width needs new geometry and not just a
    // repaint.
    place();
}

void MapPathItem::setLineColor(const QColor& c)
{
    if (c == m_lineColor)
        return;
    m_lineColor = c;
    emit styleChanged();
    update();
}

void MapPathItem::setFillColor(const QColor& c)
{
    if (c == m_fillColor)
        return;
    m_fillColor = c;
    emit styleChanged();
    update();
}

void MapPathItem::setClosed(bool c)
{
    if (c == m_closed)
        return;
    m_closed = c;
    emit styleChanged();
    update();
}

QVariantList MapPathItem::screenPoints()
{
    QVariantList out;
    TileMapItem* m = map();
    if (!m)
        return out;
    for (const Unit& u : m_unit)
        out.append(m->fromCoordinate(QGeoCoordinate(u.lat, u.lon)));
    return out;
}

// Covers the part of the map where the path can be seen.
void MapPathItem::place()
{
    TileMapItem* m = map();
    if (!m || m_unit.empty()) {
        setSize(QSizeF(0, 0));
        return;
    }
    const double s = m->worldSize();
    // Offsets that turn world units into map pixels. With a map 800 wide, a world of 1024 pixels
    // and the centre at 0.5, ox is 400 - 512 = -112, so the centre lands at 512 - 112 = 400.
    const double ox = m->width() / 2.0 - m->centerUnitX() * s;
    const double oy = m->height() / 2.0 - m->centerUnitY() * s;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Unit& u : m_unit) {
        minX = std::min(minX, u.x);
        maxX = std::max(maxX, u.x);
        minY = std::min(minY, u.y);
        maxY = std::max(maxY, u.y);
    }
    const double pad = m_lineWidth + 2;
    QRectF box(QPointF(minX * s + ox - pad, minY * s + oy - pad), QPointF(maxX * s + ox + pad, maxY * s + oy + pad));
    // Zoomed in, the path's box can be vastly larger than the map; the clip keeps the painted
    // surface within the view.
    box = box.intersected(QRectF(0, 0, m->width(), m->height()));
    if (box.isEmpty()) {
        setSize(QSizeF(0, 0));
        return;
    }
    // Flooring the corner moves the box by up to a pixel, which the extra 1 makes up for. A left
    // of 10.6 and a width of 20.9 end at 31.5; 10 + 21 would stop at 31, but 10 + 22 reaches 32.
    const QRectF aligned(std::floor(box.left()), std::floor(box.top()), std::ceil(box.width()) + 1,
                         std::ceil(box.height()) + 1);
    setPosition(aligned.topLeft());
    setSize(aligned.size());
    update();
}

void MapPathItem::paint(QPainter* painter)
{
    TileMapItem* m = map();
    if (!m || m_unit.empty())
        return;
    const double s = m->worldSize();
    const double ox = m->width() / 2.0 - m->centerUnitX() * s - x();
    const double oy = m->height() / 2.0 - m->centerUnitY() * s - y();
    QPolygonF poly;
    poly.reserve(int(m_unit.size()));
    for (const Unit& u : m_unit) {
        const QPointF p(u.x * s + ox, u.y * s + oy);
        // Points within a fraction of a pixel of the last one add nothing but
        // stroking work (a zoomed-out survey has thousands of them).
        if (!m_closed && !poly.isEmpty() && std::abs(p.x() - poly.last().x()) < 0.5
            && std::abs(p.y() - poly.last().y()) < 0.5)
            continue;
        poly.append(p);
    }
    // A path of several points that all fell within half a pixel is reduced to one; repeating it
    // gives the loop below a piece to draw.
    if (!m_closed && m_unit.size() > 1 && poly.size() == 1)
        poly.append(poly.first());
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(m_lineColor);
    pen.setWidthF(m_lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    // A QPen of width 0 still draws a one-pixel line, so no outline needs NoPen.
    painter->setPen(m_lineWidth > 0 ? pen : QPen(Qt::NoPen));
    if (m_closed) {
        painter->setBrush(m_fillColor);
        painter->drawPolygon(poly);
        return;
    }
    painter->setBrush(Qt::NoBrush);
    // The stroker's cost grows faster than the number of points: short pieces
    // (sharing their end points, so the joins stay closed) are much cheaper.
    constexpr int kPiece = 64;
    const QRectF visible(0, 0, width(), height());
    const double pad = m_lineWidth + 1;
    for (int start = 0; start + 1 < poly.size(); start += kPiece) {
        // One point more than the step, so neighbours share an end. 130 points give pieces 0 to
        // 64, 64 to 128 and 128 to 129.
        const int count = std::min<int>(kPiece + 1, int(poly.size()) - start);
        const QPointF* first = poly.constData() + start;
        double x0 = first[0].x(), x1 = x0, y0 = first[0].y(), y1 = y0;
        for (int i = 1; i < count; ++i) {
            x0 = std::min(x0, first[i].x());
            x1 = std::max(x1, first[i].x());
            y0 = std::min(y0, first[i].y());
            y1 = std::max(y1, first[i].y());
        }
        // Pieces out of view are skipped. The padding allows for the stroke's width and gives a
        // level or upright piece a box with some area, as an empty rectangle intersects nothing.
        if (!QRectF(QPointF(x0 - pad, y0 - pad), QPointF(x1 + pad, y1 + pad)).intersects(visible))
            continue;
        painter->drawPolyline(first, count);
    }
}
