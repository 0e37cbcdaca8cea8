/*
 * Draws a georeferenced raster over a map in two layers: a reduced read of the whole file, then a
 * sharper read of the part in view. open() numbers a request and hands it to the loader's thread;
 * onLoaded() takes the results on the item's own thread and drops those whose ticket no longer
 * matches. place() follows view changes and restarts a short timer, after which askForDetail()
 * decides whether a sharper part is worth reading. Painting, detail reads and screen corners share
 * the mapping from rasterToScreen().
 */
#include "map/MapImageItem.h"

#include "map/MapImageLoader.h"
#include "map/TileMapItem.h"
#include "geo/WebMercator.h"

#include <QPainter>
#include <QPolygonF>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// A longitude of a corner (which may lie a little beyond +-180) as a coordinate takes it.
double wrapped(double lon)
{
    // The result lies in [-180, 180): 190 gives 190 - 360 * floor(370 / 360) = -170, and 180
    // itself becomes -180.
    return lon - 360.0 * std::floor((lon + 180.0) / 360.0);
}

QGeoCoordinate coordinateOf(const QPointF& c)
{
    return QGeoCoordinate(c.y(), wrapped(c.x()));
}

} // namespace

MapImageItem::MapImageItem(QQuickItem* parent) : MapOverlayItem(parent), m_loader(new MapImageLoader)
{
    // finished is emitted on the loader's thread, so the queued connection is what brings
    // onLoaded() to this item's thread, where the images can be changed without a lock.
    connect(m_loader.get(), &MapImageLoader::finished, this, &MapImageItem::onLoaded, Qt::QueuedConnection);
    m_detailTimer.setSingleShot(true);
    m_detailTimer.setInterval(150);
    connect(&m_detailTimer, &QTimer::timeout, this, &MapImageItem::askForDetail);
}

MapImageItem::~MapImageItem() = default;

std::thread::id MapImageItem::lastReadThread() const
{
    return m_loader->lastReadThread();
}

QGeoCoordinate MapImageItem::center() const
{
    if (m_image.isNull())
        return QGeoCoordinate();
    // The corners are averaged before wrapping: 179 and 181 give 180, on the image, whereas 179
    // and -179 would give 0, on the far side of the earth.
    double lon = 0, lat = 0;
    for (const QPointF& c : m_image.corners) {
        lon += c.x();
        lat += c.y();
    }
    return QGeoCoordinate(lat / 4.0, wrapped(lon / 4.0));
}

bool MapImageItem::open(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    if (path.isEmpty())
        return false;
    MapImageLoader::Job job;
    job.ticket = m_nextTicket++;
    job.path = path;
    job.request.maxSize = QSize(kOverviewSide, kOverviewSide);
    const bool wasLoading = loading();
    m_loadingTicket = job.ticket;
    m_loader->request(job);
    if (!wasLoading)
        emit loadingChanged();
    return true;
}

void MapImageItem::onLoaded()
{
    MapImageLoader::Result r;
    // Several results may be waiting by the time this runs, so the queue is drained; a later call
    // that finds it empty does nothing.
    while (m_loader->take(r)) {
        if (r.job.detail) {
            // Only for the image shown now, and only when it has pixels.
            if (r.job.ticket != m_shownTicket || r.image.isNull())
                continue;
            m_detail = std::move(r.image);
            update();
            emit sigDetailLoaded();
            continue;
        }
        if (r.job.ticket != m_loadingTicket)
            continue;   // a later open replaced it
        m_loadingTicket = 0;
        emit loadingChanged();
        if (r.image.isNull()) {
            m_error = r.error;
            emit errorChanged();
            emit sigOpened(false);
            continue;
        }
        m_image = std::move(r.image);
        // The old detail belongs to the previous file, and its region would be meaningless in the
        // new file's pixels. Clearing the asked region lets place() lead to a fresh detail read.
        m_detail = GeoTiffImage();
        m_detailAsked = QRect();
        m_shownTicket = r.job.ticket;
        m_source = r.job.path;
        if (!m_error.isEmpty()) {
            m_error.clear();
            emit errorChanged();
        }
        emit sourceChanged();
        place();
        emit sigOpened(true);
    }
}

void MapImageItem::clear()
{
    if (loading()) {
        // The read itself goes on, but tickets start at 1, so its result can't match 0 and
        // onLoaded() drops it.
        m_loadingTicket = 0;
        emit loadingChanged();
    }
    if (m_image.isNull())
        return;
    m_image = GeoTiffImage();
    m_detail = GeoTiffImage();
    m_detailAsked = QRect();
    m_shownTicket = 0;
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
        out.append(QVariant::fromValue(coordinateOf(c)));
    return out;
}

QVariantList MapImageItem::screenCorners()
{
    QVariantList out;
    QTransform t;
    if (!rasterToScreen(t))
        return out;
    const double w = m_image.sourceWidth, h = m_image.sourceHeight;
    for (const QPointF& p : {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)})
        out.append(t.map(p));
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
    // Example: corners 0.01 of the world apart on a map 800 pixels wide give a span of 0.0000125,
    // and log2(1 / (0.0000125 * 256)) is about 8.3 before the clamp.
    const double zoom = std::log2(1.0 / (span * WebMercator::kTileSize));
    return std::clamp(zoom, TileMapItem::kMinZoom, TileMapItem::kMaxZoom);
}

// The corners go on the copy of the world nearest the view's centre, all four on
// the same copy, so an image across the 180th meridian stays whole.
bool MapImageItem::rasterToScreen(QTransform& out)
{
    TileMapItem* m = map();
    if (!m || m_image.isNull())
        return false;
    const double s = m->worldSize();
    QPolygonF screen;
    double shift = 0.0;
    for (int c = 0; c < 4; ++c) {
        const WebMercator::Point u = WebMercator::toUnit(m_image.corners[c].y(), m_image.corners[c].x());
        double dx = u.x - m->centerUnitX();
        // The first corner picks the world copy for all four: a dx of 0.9 gives a shift of -1 and
        // lands at -0.1. Rounding each corner by itself could tear the image across two copies.
        if (c == 0)
            shift = -std::round(dx);
        dx += shift;
        screen.append(QPointF(dx * s + m->width() / 2.0, (u.y - m->centerUnitY()) * s + m->height() / 2.0));
    }
    const double w = m_image.sourceWidth, h = m_image.sourceHeight;
    const QPolygonF raster({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)});
    return QTransform::quadToQuad(raster, screen, out);
}

// Covers the map, so the image is painted wherever part of it is in view.
void MapImageItem::place()
{
    // coverMap() comes first because it must size the item even without an image. Starting a
    // running timer restarts it, so a continuous pan or zoom asks for nothing until it pauses.
    if (coverMap() && !m_image.isNull())
        m_detailTimer.start();
}

// When the view shows the file sharper than the whole image read, the part in
// view (and a margin around it) is read at the view's resolution.
void MapImageItem::askForDetail()
{
    QTransform t;
    if (!rasterToScreen(t) || width() <= 0 || height() <= 0)
        return;
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (!invertible)
        return;
    const double w = m_image.sourceWidth, h = m_image.sourceHeight;
    const QPointF a = t.map(QPointF(0, 0)), b = t.map(QPointF(w, h));
    // Comparing diagonals gives one scale for both axes that doesn't depend on how the raster is
    // turned on the screen.
    const double screenPerFile = std::hypot(b.x() - a.x(), b.y() - a.y()) / std::hypot(w, h);
    const double filePerOverview = w / m_image.image.width();
    // The whole image read is sharp enough while one of its pixels spans less
    // than one and a half pixels of the view.
    if (!(screenPerFile > 0) || filePerOverview * screenPerFile < 1.5)
        return;
    const QRectF seen = back.map(QPolygonF(QRectF(0, 0, width(), height()))).boundingRect();
    const QRectF margin = seen.adjusted(-seen.width() / 4, -seen.height() / 4, seen.width() / 4, seen.height() / 4);
    const QRect region = margin.toAlignedRect().intersected(QRect(0, 0, int(w), int(h)));
    if (region.isEmpty())
        return;
    // Never more pixels than the region has in the file, nor more than twice the view on a side.
    // With 300 file pixels shown at 4 screen pixels each, 1200 are wanted but 300 are asked for.
    const QSize size(std::clamp(int(std::ceil(region.width() * screenPerFile)), 1,
                                std::min(region.width(), int(2 * width()))),
                     std::clamp(int(std::ceil(region.height() * screenPerFile)), 1,
                                std::min(region.height(), int(2 * height()))));
    // What is held or already asked for will do if it contains the region and is at most a quarter
    // coarser. If 2 file pixels per image pixel are wanted, 2.5 passes and 3 does not. Checking
    // the last request too avoids cancelling and restarting the same read.
    auto sharpEnough = [&](const QRect& has, const QSize& pixels) {
        return !has.isEmpty() && has.contains(region)
            && double(has.width()) / pixels.width() <= 1.25 * double(region.width()) / size.width();
    };
    if ((!m_detail.isNull() && sharpEnough(m_detail.region, m_detail.image.size()))
        || sharpEnough(m_detailAsked, m_detailAskedSize))
        return;
    MapImageLoader::Job job;
    job.ticket = m_shownTicket;
    job.path = m_source;
    job.detail = true;
    job.request.region = region;
    job.request.maxSize = size;
    // The detail is read with the stretch limits of the overview it is drawn over, not with limits
    // of its own.
    job.request.stretchLow = m_image.stretchLow;
    job.request.stretchHigh = m_image.stretchHigh;
    m_detailAsked = region;
    m_detailAskedSize = size;
    m_loader->request(job);
}

void MapImageItem::paint(QPainter* painter)
{
    QTransform t;
    if (!rasterToScreen(t))
        return;
    const double w = m_image.sourceWidth, h = m_image.sourceHeight;
    const QPolygonF screen = t.map(QPolygonF(QRectF(0, 0, w, h)));
    if (!screen.boundingRect().intersects(QRectF(0, 0, width(), height())))
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QTransform base = painter->transform();
    auto draw = [&](const GeoTiffImage& part) {
        if (part.isNull() || part.region.isEmpty())
            return;
        // Factors apply from left to right: image pixels are scaled to file pixels, moved to the
        // region's place in the file, then mapped to the item. For a region starting at 1000, 1200
        // wide and held in 600 pixels, image pixel 300 becomes file pixel 1600.
        const QTransform place = QTransform::fromScale(double(part.region.width()) / part.image.width(),
                                                       double(part.region.height()) / part.image.height())
            * QTransform::fromTranslate(part.region.x(), part.region.y()) * t;
        painter->setTransform(place * base);
        painter->drawImage(QPointF(0, 0), part.image);
    };
    draw(m_image);
    draw(m_detail);
    painter->setTransform(base);
}
