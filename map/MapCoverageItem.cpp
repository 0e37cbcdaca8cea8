#include "map/MapCoverageItem.h"

#include "map/CoverageFeeder.h"
#include "map/TileMapItem.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QUrl>
#include <QElapsedTimer>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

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
        connect(feeder, &CoverageFeeder::areaChanged, this, &MapCoverageItem::takeArea, Qt::QueuedConnection);
        connect(feeder, &CoverageFeeder::sigSaved, this, [this](bool ok, const QString& text) {
            emit savingChanged();
            emit sigSaved(ok, text);
        }, Qt::QueuedConnection);
        takeTiles();
        takeArea();
    }
}

void MapCoverageItem::takeTiles()
{
    if (!m_feeder)
        return;
    QElapsedTimer timer;
    timer.start();
    accept(m_feeder->takeBatch());
    m_uiNs += timer.nsecsElapsed();
}

void MapCoverageItem::accept(CoverageBatch&& batch)
{
    const bool wasEmpty = m_tiles.isEmpty();
    if (batch.cleared) {
        m_tiles.clear();
        m_removed.clear();
        m_dropNodes = true;
        m_unpaintedSinceUs = 0;
    }
    for (CoverageTile& t : batch.tiles) {
        if (t.image.isNull()) {
            if (m_tiles.remove(t.key))
                m_removed.insert(t.key);
            continue;
        }
        Shown& s = m_tiles[t.key];
        s.image = std::move(t.image);
        s.unit = t.unit;
        s.fresh = true;
        m_removed.remove(t.key);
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

namespace {

QString localPath(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl);
    return url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
}

QVariantList pathOf(const QPointF* points, size_t n)
{
    QVariantList path;
    for (size_t i = 0; i < n; ++i)
        path.append(QVariant::fromValue(QGeoCoordinate(points[i].y(), points[i].x())));
    return path;
}

} // namespace

void MapCoverageItem::takeArea()
{
    if (!m_feeder)
        return;
    CoverageAreaReport r = m_feeder->areaReport();
    if (!r.error.isEmpty())
        emit sigAreaRefused(r.error);
    m_areaPaths.clear();
    for (const std::vector<QPointF>& ring : r.rings)
        m_areaPaths.append(QVariant(pathOf(ring.data(), ring.size())));
    m_holidayPaths.clear();
    for (const std::array<QPointF, 4>& box : r.holidays)
        m_holidayPaths.append(QVariant(pathOf(box.data(), box.size())));
    m_area = std::move(r);
    emit areaChanged();
}

void MapCoverageItem::loadArea(const QString& pathOrUrl)
{
    const QString path = localPath(pathOrUrl);
    if (m_feeder && !path.isEmpty())
        m_feeder->loadArea(path);
}

void MapCoverageItem::clearArea()
{
    if (m_feeder)
        m_feeder->clearArea();
}

bool MapCoverageItem::saving() const
{
    return m_feeder && m_feeder->saving();
}

bool MapCoverageItem::saveMosaic(const QString& pathOrUrl)
{
    const QString path = localPath(pathOrUrl);
    if (!m_feeder || path.isEmpty() || !m_feeder->save(path))
        return false;
    emit savingChanged();
    return true;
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

void MapCoverageItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    MapOverlayItem::itemChange(change, value);
    // Tiles that came while the layer was hidden are handed to the scene graph
    // once it shows.
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
}

// Covers the map; a move of the view moves the tiles' nodes at the next sync.
void MapCoverageItem::place()
{
    coverMap();
}

// The tile goes on the copy of the world nearest the view's centre.
bool MapCoverageItem::tileToScreen(const Shown& tile, QRectF& out)
{
    TileMapItem* m = map();
    if (!m || tile.image.isNull())
        return false;
    const double s = m->worldSize();
    const double shift = -std::round(tile.unit.left() - m->centerUnitX());
    out = QRectF((tile.unit.left() + shift - m->centerUnitX()) * s + m->width() / 2.0,
                 (tile.unit.top() - m->centerUnitY()) * s + m->height() / 2.0, tile.unit.width() * s,
                 tile.unit.height() * s);
    return true;
}

QSGNode* MapCoverageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QElapsedTimer timer;
    timer.start();
    QSGNode* root = old;
    if (!root) {
        // A new scene graph (the first frame, or after the old one was let go):
        // every tile is uploaded again.
        root = new QSGNode;
        m_nodes.clear();
        for (Shown& tile : m_tiles)
            tile.fresh = true;
    }
    if (m_dropNodes) {
        root->removeAllChildNodes();
        qDeleteAll(m_nodes);
        m_nodes.clear();
        m_dropNodes = false;
    }
    for (int64_t key : std::as_const(m_removed)) {
        if (QSGImageNode* node = m_nodes.take(key)) {
            root->removeChildNode(node);
            delete node;
        }
    }
    m_removed.clear();
    // Where the view stands now: a pan or zoom moves every tile.
    TileMapItem* m = map();
    const int revision = m ? m->viewRevision() : -1;
    const bool moved = revision != m_nodesRevision || size() != m_nodesSize;
    m_nodesRevision = revision;
    m_nodesSize = size();
    bool uploaded = false;
    int adding = 0;
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        Shown& tile = it.value();
        QSGImageNode*& node = m_nodes[it.key()];
        const bool added = !node;
        if (added) {
            node = window()->createImageNode();
            node->setOwnsTexture(true);
            // Nearest: a tile's edge never blends with the transparent beyond it,
            // which would show the tiles' seams.
            node->setFiltering(QSGTexture::Nearest);
        }
        if (tile.fresh) {
            node->setTexture(window()->createTextureFromImage(tile.image));
            tile.fresh = false;
            uploaded = true;
        }
        QRectF at;
        if ((added || moved) && tileToScreen(tile, at))
            node->setRect(at);
        if (added)
            ++adding;
    }
    // A node joins the tree with its texture and place set. The software scene
    // graph places a node added under a root it has drawn before as if the item
    // stood at the window's corner, so new tiles come with a new root, which it
    // places right (as every renderer does).
    if (adding > 0) {
        QSGNode* fresh = new QSGNode;
        for (QSGImageNode* node : std::as_const(m_nodes)) {
            if (node->parent())
                node->parent()->removeChildNode(node);
            fresh->appendChildNode(node);
        }
        delete root;
        root = fresh;
    }
    if (uploaded && m_unpaintedSinceUs > 0) {
        const double ms = double(QDateTime::currentMSecsSinceEpoch() * 1000 - m_unpaintedSinceUs) / 1000.0;
        m_latencies.push_back(ms);
        while (m_latencies.size() > size_t(kLatenciesKept))
            m_latencies.pop_front();
        m_unpaintedSinceUs = 0;
    }
    m_uiNs += timer.nsecsElapsed();
    return root;
}

void MapCoverageItem::paint(QPainter* painter)
{
    const QRectF view(0, 0, width(), height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Shown& tile : std::as_const(m_tiles)) {
        QRectF at;
        if (tileToScreen(tile, at) && at.intersects(view))
            painter->drawImage(at, tile.image);
    }
}

QImage MapCoverageItem::grabLayer()
{
    QImage out(std::max(1, int(std::ceil(width()))), std::max(1, int(std::ceil(height()))),
               QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    paint(&p);
    return out;
}
