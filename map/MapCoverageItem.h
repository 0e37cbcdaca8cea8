#pragma once
// The map's "Coverage" layer: the survey mosaic as the pings arrive, drawn over
// the map tiles and under the track. The mosaic is made off the UI thread (a
// CoverageFeeder); this item only takes the finished tile images it hands over.
// Each tile is an image node of the scene graph with its own texture, uploaded
// when the tile changes; a pan or zoom only moves the nodes (one rectangle
// each), so nothing is repainted on the UI thread.
//
// Kept for the whole session: a new connection or file adds to it; only clear()
// (the operator's "Clear", asked first) empties it.

#include "map/CoverageFeeder.h"
#include "map/CoverageTile.h"
#include "map/MapOverlayItem.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantList>

#include <deque>

class QSGImageNode;


class MapCoverageItem : public MapOverlayItem
{
    Q_OBJECT
    Q_PROPERTY(int tileCount READ tileCount NOTIFY contentChanged)
    Q_PROPERTY(qint64 pingCount READ pingCount NOTIFY contentChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    // The area to survey (paths of coordinates, one per ring), the boxes of its
    // holidays, and the shares of it covered by one line and by two (-1 before
    // they are known).
    Q_PROPERTY(bool areaLoaded READ areaLoaded NOTIFY areaChanged)
    Q_PROPERTY(QVariantList areaPaths READ areaPaths NOTIFY areaChanged)
    Q_PROPERTY(QVariantList holidayPaths READ holidayPaths NOTIFY areaChanged)
    Q_PROPERTY(double covered1Percent READ covered1Percent NOTIFY areaChanged)
    Q_PROPERTY(double covered2Percent READ covered2Percent NOTIFY areaChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // Ping-to-paint times kept for tests and tools (the newest).
    static constexpr int kLatenciesKept = 1000;

    explicit MapCoverageItem(QQuickItem* parent = nullptr);
    ~MapCoverageItem() override;

    // The worker whose tiles this layer shows (the application object sets it).
    void setFeeder(CoverageFeeder* feeder);
    CoverageFeeder* feeder() const { return m_feeder; }

    int tileCount() const { return int(m_tiles.size()); }
    qint64 pingCount() const { return qint64(m_pings); }
    bool empty() const { return m_tiles.isEmpty(); }

    // Empties the mosaic (the feeder forgets it too).
    Q_INVOKABLE void clear();
    // Reads the area to survey (a path or file: URL; off the UI thread):
    // areaChanged follows, or sigAreaRefused with the reason.
    Q_INVOKABLE void loadArea(const QString& pathOrUrl);
    Q_INVOKABLE void clearArea();
    // Writes the mosaic so far as a GeoTIFF (off the UI thread): sigSaved
    // follows. False while a save runs.
    Q_INVOKABLE bool saveMosaic(const QString& pathOrUrl);

    bool areaLoaded() const { return m_area.loaded; }
    QVariantList areaPaths() const { return m_areaPaths; }
    QVariantList holidayPaths() const { return m_holidayPaths; }
    double covered1Percent() const { return m_area.analysed ? m_area.covered1Percent : -1.0; }
    double covered2Percent() const { return m_area.analysed ? m_area.covered2Percent : -1.0; }
    bool saving() const;

    // Swaps a finished batch in (UI thread): what takeTiles() does with the
    // feeder's batches, public for benchmarks.
    void accept(CoverageBatch&& batch);
    // The layer alone as it paints now over the map's view (tests and tools).
    QImage grabLayer();
    // Milliseconds from each batch's oldest ping's arrival to the first frame
    // that showed it (its tiles handed to the scene graph), oldest first.
    std::deque<double> paintLatenciesMs() const { return m_latencies; }
    // Nanoseconds spent so far on the UI thread taking the feeder's tiles in,
    // and handing tiles and their places to the scene graph (the UI thread is
    // held meanwhile), for benchmarks.
    qint64 uiNanoseconds() const { return m_uiNs; }

    // The CPU drawing of grabLayer(); the window shows the scene graph's nodes.
    void paint(QPainter* painter) override;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

signals:
    void contentChanged();
    void areaChanged();
    void sigAreaRefused(QString reason);
    void savingChanged();
    void sigSaved(bool ok, QString pathOrReason);

private:
    struct Shown {
        QImage image;
        QRectF unit;
        bool fresh = true;   // not yet uploaded as a texture
    };
    void place() override;
    // Takes every batch the feeder has finished.
    void takeTiles();
    void takeArea();
    // Where the tile lies in the item's pixels; false while there is no map.
    bool tileToScreen(const Shown& tile, QRectF& out);

    QPointer<CoverageFeeder> m_feeder;
    QHash<int64_t, Shown> m_tiles;
    // The scene graph's side, touched while the UI thread waits for it.
    QHash<int64_t, QSGImageNode*> m_nodes;
    QSet<int64_t> m_removed;    // tiles whose nodes go at the next sync
    bool m_dropNodes = false;   // every node goes (a clear)
    int m_nodesRevision = -1;   // the map's view the nodes were placed for
    QSizeF m_nodesSize;
    qint64 m_uiNs = 0;
    CoverageAreaReport m_area;
    QVariantList m_areaPaths;
    QVariantList m_holidayPaths;
    uint64_t m_pings = 0;
    int64_t m_unpaintedSinceUs = 0;   // oldest arrival not yet painted, 0 for none
    std::deque<double> m_latencies;
};
