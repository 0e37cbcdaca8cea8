/*
 * Keeps a centre in unit Mercator coordinates and a fractional zoom, and turns both into the grid
 * of tiles to fetch and paint. Changes of centre, zoom or size end in viewMoved, which schedules a
 * repaint and queues one requestVisibleTiles; that sends missing keys to a TileSource in another
 * thread, and answers return through onTileReady into m_tiles. A null image there marks a tile
 * known to be missing, for which a coarser one is fetched and stretched. Nothing is requested
 * before componentComplete has run reconfigure, as the source needs its configuration first.
 */
#include "map/TileMapItem.h"

#include "map/TileSource.h"
#include "geo/WebMercator.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPainter>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMap, "oq.map")

const char* const TileMapItem::kDefaultTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

namespace {
// Tiles kept in memory (up to 256 KB each once decoded): a full-screen view
// needs about 60 at one zoom, the rest keeps a short pan back cheap.
constexpr int kMemoryTiles = 160;
// How many zoom levels up a missing tile is replaced by a part of a coarser one.
constexpr int kAncestorLevels = 8;

QByteArray userAgent()
{
    return QByteArrayLiteral("OrlenquisterSideScan/") + QCoreApplication::applicationVersion().toLatin1()
         + QByteArrayLiteral(" (side-scan sonar survey map; Qt)");
}
}

TileMapItem::TileMapItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    // Opaque painting means no cleared background, so paint has to fill the whole item before
    // anything else.
    setOpaquePainting(true);
    // Offline use: a folder of prepared tiles, named by the environment or
    // found beside the program. The tile server can be replaced or switched
    // off (an empty template) the same way.
    if (qEnvironmentVariableIsSet("OQ_MAP_TILES"))
        m_tileFolder = qEnvironmentVariable("OQ_MAP_TILES");
    else if (QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/maptiles")).exists())
        m_tileFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/maptiles");
    m_tileUrl = qEnvironmentVariableIsSet("OQ_MAP_TILE_URL") ? qEnvironmentVariable("OQ_MAP_TILE_URL")
                                                              : QString::fromLatin1(kDefaultTileUrl);
    setCenter(QGeoCoordinate(0, 0));

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("map tiles"));
    auto* source = new TileSource();
    // An object with a parent can't change threads, so the source is created without one and is
    // deleted through the thread's finished signal instead.
    source->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, source, &QObject::deleteLater);
    // Queued, so both slots run in the item's thread and change m_tiles and m_pending without a
    // lock.
    connect(source, &TileSource::tileReady, this, &TileMapItem::onTileReady, Qt::QueuedConnection);
    connect(source, &TileSource::sigError, this, &TileMapItem::onSourceError, Qt::QueuedConnection);
    m_source = source;
    m_thread->start();
}

TileMapItem::~TileMapItem()
{
    // A QThread must not be destroyed while it runs, so the wait comes before the members go; it
    // lasts until the slot the source is running has returned.
    m_thread->quit();
    m_thread->wait();
}

void TileMapItem::setCenter(const QGeoCoordinate& c)
{
    if (!c.isValid())
        return;
    const WebMercator::Point u = WebMercator::toUnit(c.latitude(), c.longitude());
    setCenterUnit(u.x, u.y);
}

void TileMapItem::setCenterUnit(double ux, double uy)
{
    ux -= std::floor(ux); // the world repeats east and west
    uy = std::clamp(uy, 0.0, 1.0);
    if (ux == m_centerUx && uy == m_centerUy && m_revision > 0)
        return;
    m_centerUx = ux;
    m_centerUy = uy;
    const WebMercator::LatLon ll = WebMercator::fromUnit(ux, uy);
    m_centerLat = ll.lat;
    m_centerLon = ll.lon;
    emit centerChanged();
    viewMoved();
}

void TileMapItem::setZoomLevel(double z)
{
    if (!std::isfinite(z))
        return;
    z = std::clamp(z, kMinZoom, kMaxZoom);
    if (std::abs(z - m_zoom) <= 1e-12 * std::max(1.0, std::abs(z)))
        return;
    m_zoom = z;
    emit zoomLevelChanged();
    viewMoved();
}

void TileMapItem::setTileFolder(const QString& folder)
{
    if (folder == m_tileFolder)
        return;
    m_tileFolder = folder;
    emit tileFolderChanged();
    reconfigure();
}

void TileMapItem::setTileUrlTemplate(const QString& url)
{
    if (url == m_tileUrl)
        return;
    m_tileUrl = url;
    emit tileUrlTemplateChanged();
    reconfigure();
}

int TileMapItem::loadedTileCount() const
{
    int n = 0;
    for (const QImage& image : m_tiles)
        n += image.isNull() ? 0 : 1;
    return n;
}

int TileMapItem::networkRequestCount() const
{
    return m_source ? m_source->networkRequestCount() : 0;
}

double TileMapItem::worldSize() const
{
    return WebMercator::worldSize(m_zoom);
}

// The pixel's distance from the item's middle, divided by the world size, is added to the centre.
// Pixels above or below the map give the edge latitude, and x wraps at the antimeridian.
QGeoCoordinate TileMapItem::toCoordinate(const QPointF& p) const
{
    const double s = worldSize();
    const double ux = m_centerUx + (p.x() - width() / 2.0) / s;
    const double uy = m_centerUy + (p.y() - height() / 2.0) / s;
    WebMercator::LatLon ll = WebMercator::fromUnit(ux - std::floor(ux), std::clamp(uy, 0.0, 1.0));
    return QGeoCoordinate(ll.lat, ll.lon);
}

QPointF TileMapItem::fromCoordinate(const QGeoCoordinate& c) const
{
    if (!c.isValid())
        return QPointF(qQNaN(), qQNaN());
    const WebMercator::Point u = WebMercator::toUnit(c.latitude(), c.longitude());
    // With the centre at longitude 179 and the point at -179, dx is about 0.0028 - 0.9972 =
    // -0.9944; adding 1 gives 0.0056, a short step east instead of almost a world west.
    double dx = u.x - m_centerUx;
    // The nearer copy of a world that repeats east and west.
    if (dx > 0.5)
        dx -= 1.0;
    else if (dx < -0.5)
        dx += 1.0;
    const double s = worldSize();
    return QPointF(dx * s + width() / 2.0, (u.y - m_centerUy) * s + height() / 2.0);
}

void TileMapItem::pan(double dx, double dy)
{
    const double s = worldSize();
    setCenterUnit(m_centerUx + dx / s, m_centerUy + dy / s);
}

void TileMapItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Properties set while the item was being created have only been stored so far; this sends
    // them to the source in a single configure.
    m_complete = true;
    reconfigure();
}

void TileMapItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        viewMoved();
}

void TileMapItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Requests are skipped while the item is hidden, so tiles for moves made meanwhile are asked
    // for here.
    if (change == ItemVisibleHasChanged && value.boolValue && m_complete)
        requestVisibleTiles();
}

void TileMapItem::viewMoved()
{
    ++m_revision;
    emit viewChanged();
    update();
    // Many moves in one event-loop turn (a drag, a fit) ask for tiles once.
    if (m_complete && !m_requestQueued) {
        m_requestQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_requestQueued = false;
            requestVisibleTiles();
        }, Qt::QueuedConnection);
    }
}

void TileMapItem::reconfigure()
{
    if (!m_complete || !m_source)
        return;
    m_tiles.clear();
    m_pending.clear();
    const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                           + QStringLiteral("/maptiles");
    // Queued calls from one thread to one object run in order, so the source sees this configure
    // before the request posted below. The slot is looked up by name at run time, so a changed
    // signature would fail only then.
    QMetaObject::invokeMethod(m_source.data(), "configure", Qt::QueuedConnection,
                              Q_ARG(QString, m_tileFolder), Q_ARG(QString, m_tileUrl),
                              Q_ARG(QString, cacheDir), Q_ARG(QByteArray, userAgent()));
    emit tilesChanged();
    update();
    requestVisibleTiles();
}

// Whole zoom level whose tiles are shown: 12.5 gives 12, with tiles stretched 1.41 times. The
// small addition keeps a value such as 4.9999999999 from rounding down to 4.
int TileMapItem::tileZoom() const
{
    return std::clamp(int(std::floor(m_zoom + 1e-9)), 0, WebMercator::kMaxTileZoom);
}

void TileMapItem::requestVisibleTiles()
{
    // A hidden map (the pane switched off) fetches nothing.
    if (!m_source || !isVisible() || width() <= 0 || height() <= 0)
        return;
    const int z = tileZoom();
    if (z != m_lastTileZoom) {
        // Tiles that failed (no network for a while) get another chance when
        // the operator zooms.
        m_lastTileZoom = z;
        for (auto it = m_tiles.begin(); it != m_tiles.end();)
            it = it->isNull() ? m_tiles.erase(it) : std::next(it);
    }
    const double tileWorld = WebMercator::kTileSize * std::exp2(m_zoom - z); // one tile on screen
    const double s = worldSize();
    // Columns are counted without wrapping, so they may be negative: with left = -100, a width of
    // 800 and 256-pixel tiles, x0 is floor(-0.39) = -1 and x1 is ceil(2.73) - 1 = 2. Rows are cut
    // to the map, which does not repeat north and south.
    const double left = m_centerUx * s - width() / 2.0;
    const double top = m_centerUy * s - height() / 2.0;
    const qint64 n = WebMercator::tilesPerSide(z);
    const qint64 x0 = qint64(std::floor(left / tileWorld));
    const qint64 x1 = qint64(std::ceil((left + width()) / tileWorld)) - 1;
    const qint64 y0 = std::max<qint64>(0, qint64(std::floor(top / tileWorld)));
    const qint64 y1 = std::min<qint64>(n - 1, qint64(std::ceil((top + height()) / tileWorld)) - 1);

    QList<quint64> wanted;
    QSet<quint64> visible;
    const double cx = (m_centerUx * s) / tileWorld;
    const double cy = (m_centerUy * s) / tileWorld;
    // In a view wider than the world, the test x - x0 < n ends the row before a column comes round
    // again.
    for (qint64 y = y0; y <= y1; ++y)
        for (qint64 x = x0; x <= x1 && x - x0 < n; ++x) {
            const quint64 k = TileSource::key(z, WebMercator::wrapTileX(x, z), y);
            visible.insert(k);
            const auto it = m_tiles.constFind(k);
            if (it == m_tiles.constEnd()) {
                wanted.append(k);
                continue;
            }
            if (!it->isNull())
                continue;
            // Missing here (a folder prepared only down to some zoom, or no
            // network): a coarser tile stretched over the view is better than none.
            int pz = z;
            // Halving column and row gives the parent: 13, 6 at zoom 4 lies in 6, 3 at zoom 3 and
            // in 3, 1 at zoom 2. The climb passes levels known to be missing and ends at the first
            // tile that is loaded or still unknown, so one coarser level is asked for at a time.
            qint64 px = WebMercator::wrapTileX(x, z), py = y;
            for (int up = 0; up < kAncestorLevels && pz > 0; ++up) {
                --pz;
                px /= 2;
                py /= 2;
                const quint64 pk = TileSource::key(pz, px, py);
                // Counted as visible so that the trimming below keeps the coarser tiles in use.
                visible.insert(pk);
                const auto pit = m_tiles.constFind(pk);
                if (pit == m_tiles.constEnd()) {
                    if (!wanted.contains(pk))
                        wanted.append(pk);
                    break;
                }
                if (!pit->isNull())
                    break;
            }
        }
    // Nearest the centre first.
    std::sort(wanted.begin(), wanted.end(), [&](quint64 a, quint64 b) {
        int za, zb;
        qint64 ax, ay, bx, by;
        TileSource::splitKey(a, za, ax, ay);
        TileSource::splitKey(b, zb, bx, by);
        auto d = [&](qint64 x, qint64 y) {
            double dx = std::abs(x + 0.5 - cx);
            // Distance the short way round the world: with n = 16 and cx = 15.5, column 0 is 15
            // columns away one way but 1 the other.
            dx = std::min(dx, double(n) - dx);
            return dx * dx + (y + 0.5 - cy) * (y + 0.5 - cy);
        };
        return d(ax, ay) < d(bx, by);
    });
    // Past the limit everything outside the view goes at once, known-missing marks included; tiles
    // in view stay even if they alone exceed it.
    if (m_tiles.size() > kMemoryTiles) {
        for (auto it = m_tiles.begin(); it != m_tiles.end();)
            it = visible.contains(it.key()) ? std::next(it) : m_tiles.erase(it);
    }
    m_pending = QSet<quint64>(wanted.begin(), wanted.end());
    // Sent even when empty, which clears requests still queued in the source.
    QMetaObject::invokeMethod(m_source.data(), "request", Qt::QueuedConnection, Q_ARG(QList<quint64>, wanted));
}

void TileMapItem::onTileReady(quint64 key, const QImage& image)
{
    m_pending.remove(key);
    m_tiles.insert(key, image);
    emit tilesChanged();
    update();
    // The null image stored above lets the next round see the gap and climb to a coarser tile.
    // Waiting until m_pending is empty gives one round per batch, and the rounds end because keys
    // found in m_tiles are not asked for again.
    if (image.isNull() && m_pending.isEmpty() && !m_requestQueued) {
        m_requestQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_requestQueued = false;
            requestVisibleTiles();
        }, Qt::QueuedConnection);
    }
}

void TileMapItem::onSourceError(const QString& text)
{
    qCWarning(lcMap) << "Map error changed:" << text;
    if (text != m_error) {
        m_error = text;
        emit errorChanged();
    }
}

void TileMapItem::paint(QPainter* painter)
{
    painter->fillRect(QRectF(0, 0, width(), height()), QColor(0xe9, 0xe7, 0xe2));
    drawGrid(painter);

    // Same tile range as in requestVisibleTiles; if the two differed, tiles would be painted that
    // were never requested, or the reverse.
    const int z = tileZoom();
    const double tileWorld = WebMercator::kTileSize * std::exp2(m_zoom - z);
    const double s = worldSize();
    const double left = m_centerUx * s - width() / 2.0;
    const double top = m_centerUy * s - height() / 2.0;
    const qint64 n = WebMercator::tilesPerSide(z);
    const qint64 x0 = qint64(std::floor(left / tileWorld));
    const qint64 x1 = qint64(std::ceil((left + width()) / tileWorld)) - 1;
    const qint64 y0 = std::max<qint64>(0, qint64(std::floor(top / tileWorld)));
    const qint64 y1 = std::min<qint64>(n - 1, qint64(std::ceil((top + height()) / tileWorld)) - 1);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, std::abs(tileWorld - 256.0) > 0.5);
    // Each tile overlaps the next: at 300.5 pixels per tile and left = 0, column 0 covers 0 to 302
    // and column 1 starts at 300.
    for (qint64 y = y0; y <= y1; ++y)
        for (qint64 x = x0; x <= x1 && x - x0 < n; ++x) {
            // Whole pixels so neighbouring tiles leave no hairline gaps.
            const QRectF target(std::floor(x * tileWorld - left), std::floor(y * tileWorld - top),
                                std::ceil(tileWorld) + 1, std::ceil(tileWorld) + 1);
            const qint64 wx = WebMercator::wrapTileX(x, z);
            const auto it = m_tiles.constFind(TileSource::key(z, wx, y));
            if (it != m_tiles.constEnd() && !it->isNull()) {
                painter->drawImage(target, *it);
                continue;
            }
            // The part of the nearest coarser tile that covers this one.
            for (int up = 1; up <= kAncestorLevels && z - up >= 0; ++up) {
                const auto pit = m_tiles.constFind(TileSource::key(z - up, wx >> up, y >> up));
                if (pit == m_tiles.constEnd() || pit->isNull())
                    continue;
                // For tile 13, 6 two levels below a 256-pixel image, part is 64 and the low two
                // bits of column and row are 1 and 2, so the source starts at 64, 128. Taking the
                // image's own size lets tiles of other sizes work too.
                const double part = double(pit->width()) / double(1 << up);
                const double partH = double(pit->height()) / double(1 << up);
                const QRectF source((wx & ((1 << up) - 1)) * part, (y & ((1 << up) - 1)) * partH, part, partH);
                painter->drawImage(target, *pit, source);
                break;
            }
        }
}

void TileMapItem::drawGrid(QPainter* painter) const
{
    if (width() <= 0 || height() <= 0)
        return;
    const QGeoCoordinate tl = toCoordinate(QPointF(0, 0));
    const QGeoCoordinate br = toCoordinate(QPointF(width(), height()));
    // About six lines across the wider side, on a round number of degrees.
    double span = std::max(360.0 * width() / worldSize(), std::abs(tl.latitude() - br.latitude()));
    const double steps[] = {1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05,
                            0.1,  0.2,  0.5,  1,    2,    5,    10,   20,   30,   45};
    // The first step that gives at most 8 intervals wins: a span of 10 degrees passes over 1 (10
    // intervals) and takes 2 (5 intervals). 45 stays when none fits.
    double step = 45;
    for (double st : steps)
        if (span / st <= 8) {
            step = st;
            break;
        }
    // A step of 0.02 gives ceil(1.7) = 2 decimals, and steps of 1 or more give none.
    const int decimals = std::max(0, int(std::ceil(-std::log10(step))));
    QPen pen(QColor(0xb8, 0xb6, 0xb0));
    pen.setWidth(1);
    painter->setPen(pen);
    QFont f = painter->font();
    f.setPixelSize(10);
    painter->setFont(f);
    const double s = worldSize();
    const double lonSpan = 360.0 * width() / s;
    const double lonStart = std::floor((m_centerLon - lonSpan / 2.0) / step) * step;
    for (int i = 0; i <= int(lonSpan / step) + 1 && i < 1000; ++i) {
        const double lon = lonStart + i * step;
        const double x = (lon - m_centerLon) / 360.0 * s + width() / 2.0;
        painter->drawLine(QPointF(x, 0), QPointF(x, height()));
        // Brings the label back into the usual range: 190 becomes 730 mod 360 - 180 = -170.
        double shown = std::fmod(lon + 540.0, 360.0) - 180.0;
        painter->drawText(QPointF(x + 2, 12), QString::number(shown, 'f', decimals));
    }
    const double latLow = std::floor(br.latitude() / step) * step;
    for (int i = 0; i <= int((tl.latitude() - latLow) / step) + 1 && i < 1000; ++i) {
        const double lat = latLow + i * step;
        if (lat < -WebMercator::kMaxLatitude || lat > WebMercator::kMaxLatitude)
            continue;
        // Mercator stretches latitude towards the poles, so each parallel goes through the
        // projection, while meridians are evenly spaced and need only the scale.
        const double y = fromCoordinate(QGeoCoordinate(lat, m_centerLon)).y();
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
        painter->drawText(QPointF(2, y - 2), QString::number(lat, 'f', decimals));
    }
}
