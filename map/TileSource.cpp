/*
 * Answers lists of tile keys with tileReady signals, from a local folder, a tile server or, with
 * neither set, as null images. A request replaces the waiting queue and pump works it off; with
 * downloads, a finished reply calls pump again to fill the free slot. The slots are reached
 * through queued calls in the source's own thread, so the queue and the in-flight list have no
 * lock and only the request counter is atomic.
 */
#include "map/TileSource.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

Q_LOGGING_CATEGORY(lcTiles, "oq.map.tiles")

namespace {
// Tile servers ask clients to keep to a couple of parallel downloads.
constexpr int kMaxParallelDownloads = 2;
constexpr qint64 kDiskCacheBytes = 256LL * 1024 * 1024;
// A tile larger than this is not a map tile; do not decode it.
constexpr qint64 kMaxTileBytes = 4LL * 1024 * 1024;
}

TileSource::TileSource(QObject* parent) : QObject(parent) {}

// Packs 6 bits of zoom, 29 of column and 29 of row into one number, so that key(1, 1, 0) is 2^58 +
// 2^29. Columns must be wrapped before, as a negative one would be masked to a large number.
quint64 TileSource::key(int z, qint64 x, qint64 y)
{
    return (quint64(z & 0x3f) << 58) | (quint64(x & 0x1fffffff) << 29) | quint64(y & 0x1fffffff);
}

void TileSource::splitKey(quint64 k, int& z, qint64& x, qint64& y)
{
    z = int(k >> 58);
    x = qint64((k >> 29) & 0x1fffffff);
    y = qint64(k & 0x1fffffff);
}

void TileSource::configure(const QString& folder, const QString& urlTemplate, const QString& cacheDir,
                           const QByteArray& userAgent)
{
    m_folder = folder;
    m_urlTemplate = urlTemplate;
    m_cacheDir = cacheDir;
    m_userAgent = userAgent;
    m_queue.clear();
    // Downloads of the old configuration are dropped with their manager; any
    // answer that still arrives belongs to an older generation and is ignored.
    ++m_generation;
    m_inFlight.clear();
    if (m_network) {
        m_network->deleteLater();
        m_network = nullptr;
    }
}

void TileSource::request(const QList<quint64>& keys)
{
    m_queue.clear();
    // Keys being downloaded are left out, since their answer is on its way and a second request
    // would be wasted.
    for (quint64 k : keys)
        if (!m_inFlight.contains(k))
            m_queue.append(k);
    pump();
}

void TileSource::pump()
{
    if (!m_folder.isEmpty()) {
        // Local tiles are cheap: read them all now, then report.
        const QList<quint64> todo = m_queue;
        m_queue.clear();
        for (quint64 k : todo)
            loadLocal(k);
        return;
    }
    if (m_urlTemplate.isEmpty()) {
        const QList<quint64> todo = m_queue;
        m_queue.clear();
        // Each key is still answered, so that the map item's set of pending tiles runs empty.
        for (quint64 k : todo)
            emit tileReady(k, QImage());
        return;
    }
    while (m_inFlight.size() < kMaxParallelDownloads && !m_queue.isEmpty())
        startDownload(m_queue.takeFirst());
}

void TileSource::loadLocal(quint64 k)
{
    int z = 0;
    qint64 x = 0, y = 0;
    splitKey(k, z, x, y);
    const QString base = QStringLiteral("%1/%2/%3/%4").arg(m_folder).arg(z).arg(x).arg(y);
    QImage image;
    for (const char* ext : {".png", ".jpg"}) {
        QFile file(base + QLatin1String(ext));
        if (!file.exists())
            continue;
        if (file.size() > kMaxTileBytes || !file.open(QIODevice::ReadOnly)) {
            qCWarning(lcTiles) << "地图瓦片无法读取:" << file.fileName();
            break;
        }
        image = QImage::fromData(file.readAll());
        if (image.isNull())
            qCWarning(lcTiles) << "地图瓦片不是图片:" << file.fileName();
        break;
    }
    emit tileReady(k, image);
}

void TileSource::startDownload(quint64 k)
{
    // Created on first use, because the manager has to belong to the thread that uses it and the
    // constructor runs before the move to that thread. After a configure, the next download builds
    // a new one here with the new cache folder.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        if (!m_cacheDir.isEmpty()) {
            auto* cache = new QNetworkDiskCache(m_network);
            QDir().mkpath(m_cacheDir);
            cache->setCacheDirectory(m_cacheDir);
            cache->setMaximumCacheSize(kDiskCacheBytes);
            m_network->setCache(cache);
        }
    }
    int z = 0;
    qint64 x = 0, y = 0;
    splitKey(k, z, x, y);
    QString text = m_urlTemplate;
    text.replace(QLatin1String("{z}"), QString::number(z));
    text.replace(QLatin1String("{x}"), QString::number(x));
    text.replace(QLatin1String("{y}"), QString::number(y));
    QNetworkRequest req{QUrl(text)};
    req.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A stalled server would otherwise hold one of the two slots for good.
    req.setTransferTimeout(20000);
    m_inFlight.append(k);
    ++m_networkRequests;
    QNetworkReply* reply = m_network->get(req);
    const int generation = m_generation;
    connect(reply, &QNetworkReply::finished, this, [this, reply, k, generation] {
        // A reply from before the last configure must not touch m_inFlight, where the same key may
        // now stand for a new download.
        if (generation != m_generation) {
            reply->deleteLater();
            return;
        }
        onReplyFinished(reply, k);
    });
}

void TileSource::onReplyFinished(QNetworkReply* reply, quint64 k)
{
    reply->deleteLater();
    // Removed before pump runs, or the slot would still count as taken.
    m_inFlight.removeAll(k);
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray data = reply->read(kMaxTileBytes);
        image = QImage::fromData(data);
        if (image.isNull())
            qCWarning(lcTiles) << "地图瓦片不是图片:" << reply->url().toString();
        // A success in between makes the same failure worth reporting again.
        m_lastError.clear();
    } else if (reply->error() != QNetworkReply::OperationCanceledError) {
        const QString text = reply->errorString();
        // One report per kind of failure, not one per tile.
        if (text != m_lastError) {
            m_lastError = text;
            emit sigError(text);
        }
    }
    // Sent after failures as well, with a null image, so the map item can turn to a coarser tile.
    emit tileReady(k, image);
    pump();
}
