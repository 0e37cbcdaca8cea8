#include "map/MapCoverageItem.h"

#include "map/CoverageFeeder.h"
#include "map/TileMapItem.h"

#include <QDateTime>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

MapCoverageItem::MapCoverageItem(QQuickItem* parent) : MapOverlayItem(parent) {}

MapCoverageItem::~MapCoverageItem() = default;

void MapCoverageItem::setFeeder(CoverageFeeder* feeder)
{
    if (m_feeder == feeder)
        return;
    if (m_feeder)
        disconnect(m_feeder, nullptr, this, nullptr);
    m_feeder = feeder;
    if (feeder) {
        connect(feeder, &CoverageFeeder::tilesReady, this, &MapCoverageItem::takeTiles, Qt::QueuedConnection);
        takeTiles();
    }
}

void MapCoverageItem::takeTiles()
{
    if (!m_feeder)
        return;
    accept(m_feeder->takeBatch());
}

void MapCoverageItem::accept(CoverageBatch&& batch)
{
    const bool wasEmpty = m_tiles.isEmpty();
    if (batch.cleared) {
        m_tiles.clear();
        m_unpaintedSinceUs = 0;
    }
    for (CoverageTile& t : batch.tiles) {
        if (t.image.isNull()) {
            m_tiles.remove(t.key);
            continue;
        }
        Shown& s = m_tiles[t.key];
        s.image = std::move(t.image);
        s.unit = t.unit;
    }
    if (batch.oldestArrivalUs > 0 && (m_unpaintedSinceUs == 0 || batch.oldestArrivalUs < m_unpaintedSinceUs))
        m_unpaintedSinceUs = batch.oldestArrivalUs;
    const bool changed = batch.cleared || !batch.tiles.empty() || m_pings != batch.pings || wasEmpty != m_tiles.isEmpty();
    m_pings = batch.pings;
    if (changed) {
        update();
        emit contentChanged();
    }
}

void MapCoverageItem::clear()
{
    if (m_feeder)
        m_feeder->clear();
    // Gone from the view at once; the feeder's batch that follows says so too.
    CoverageBatch none;
    none.cleared = true;
    accept(std::move(none));
}

void MapCoverageItem::place()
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

// The tile goes on the copy of the world nearest the view's centre, its four
// corners on the same copy.
bool MapCoverageItem::tileToScreen(const Shown& tile, QTransform& out, QRectF& bounds)
{
    TileMapItem* m = map();
    if (!m)
        return false;
    const double s = m->worldSize();
    const double shift = -std::round(tile.unit[0].x() - m->centerUnitX());
    QPolygonF screen;
    for (const QPointF& u : tile.unit)
        screen.append(QPointF((u.x() + shift - m->centerUnitX()) * s + m->width() / 2.0,
                              (u.y() - m->centerUnitY()) * s + m->height() / 2.0));
    bounds = screen.boundingRect();
    const double w = tile.image.width(), h = tile.image.height();
    return QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}), screen, out);
}

void MapCoverageItem::paint(QPainter* painter)
{
    const QRectF view(0, 0, width(), height());
    const QTransform base = painter->transform();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    bool drew = false;
    for (const Shown& tile : std::as_const(m_tiles)) {
        QTransform t;
        QRectF bounds;
        if (!tileToScreen(tile, t, bounds) || !bounds.intersects(view))
            continue;
        painter->setTransform(t * base);
        painter->drawImage(QPointF(0, 0), tile.image);
        drew = true;
    }
    painter->setTransform(base);
    if (drew && m_unpaintedSinceUs > 0) {
        const double ms = double(QDateTime::currentMSecsSinceEpoch() * 1000 - m_unpaintedSinceUs) / 1000.0;
        m_latencies.push_back(ms);
        while (m_latencies.size() > size_t(kLatenciesKept))
            m_latencies.pop_front();
        m_unpaintedSinceUs = 0;
    }
}

QImage MapCoverageItem::grabLayer()
{
    QImage out(std::max(1, int(std::ceil(width()))), std::max(1, int(std::ceil(height()))),
               QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Not a paint of the window: the latency record stays the window's.
    const int64_t unpainted = m_unpaintedSinceUs;
    m_unpaintedSinceUs = 0;
    paint(&p);
    m_unpaintedSinceUs = unpainted;
    return out;
}
