#pragma once
// Where the map's tiles come from: a local folder of z/x/y.png files when one is
// configured (a survey at sea has no network), otherwise a tile server through
// Qt Network with a persistent disk cache. Lives in its own thread so that disk
// reads and network replies never block the user interface.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

class TileSource : public QObject
{
    Q_OBJECT
public:
    explicit TileSource(QObject* parent = nullptr);

    static quint64 key(int z, qint64 x, qint64 y);
    static void splitKey(quint64 key, int& z, qint64& x, qint64& y);

    // Number of requests handed to the network so far (any thread may read it).
    int networkRequestCount() const { return m_networkRequests.load(); }

public slots:
    // folder: local z/x/y tiles, used alone when not empty. urlTemplate: with
    // {z}, {x}, {y}; empty means no network at all. cacheDir: disk cache.
    void configure(const QString& folder, const QString& urlTemplate, const QString& cacheDir,
                   const QByteArray& userAgent);
    // The tiles the view is missing now, most wanted first; replaces any older
    // wish list so that a fast pan does not queue hundreds of stale downloads.
    void request(const QList<quint64>& keys);

signals:
    // image is null when the tile does not exist or could not be loaded.
    void tileReady(quint64 key, const QImage& image);
    void sigError(const QString& text);

private:
    void pump();
    void loadLocal(quint64 key);
    void startDownload(quint64 key);
    void onReplyFinished(QNetworkReply* reply, quint64 key);

    QString m_folder;
    QString m_urlTemplate;
    QString m_cacheDir;
    QByteArray m_userAgent;
    QNetworkAccessManager* m_network = nullptr;
    QList<quint64> m_queue;
    QList<quint64> m_inFlight;
    std::atomic<int> m_networkRequests{0};
    QString m_lastError;
    int m_generation = 0;
};
