#pragma once
// A georeferenced image (a GeoTIFF line image) drawn over a TileMapItem, its
// parent, at its place on the earth: the image's four corners are put on their
// map positions, so a north-up UTM raster lands turned and scaled as it should.
// Pixels without data are transparent (GeoTiffPixels.h).
//
// Files are read off the UI thread (MapImageLoader) and never whole: first the
// whole image at reduced resolution, then, when the view is zoomed in beyond
// it, the part in view at the view's resolution, drawn over the first.

#include "survey/GeoTiffImage.h"
#include "map/MapOverlayItem.h"

#include <QGeoCoordinate>
#include <QTimer>
#include <QTransform>
#include <QVariantList>

#include <memory>
#include <thread>

class MapImageLoader;
class TileMapItem;

class MapImageItem : public MapOverlayItem
{
    Q_OBJECT
    // The file shown (a local path; file: URLs are accepted when set), empty for none.
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)
    // A file is being read (the one shown so far stays until it is in).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Why the last open failed, for the operator; empty after a success.
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorChanged)
    // The image's centre, to bring it into view.
    Q_PROPERTY(QGeoCoordinate center READ center NOTIFY sourceChanged)

public:
    // The whole image is read at most this many pixels on a side.
    static constexpr int kOverviewSide = 2048;

    explicit MapImageItem(QQuickItem* parent = nullptr);
    ~MapImageItem() override;

    QString source() const { return m_source; }
    bool loaded() const { return !m_image.isNull(); }
    bool loading() const { return m_loadingTicket != 0; }
    QString errorString() const { return m_error; }
    QGeoCoordinate center() const;

    // Starts reading a GeoTIFF file (path or file: URL) and returns at once;
    // sigOpened tells how it went. On failure the image shown so far stays and
    // errorString says why. False when there is no file name at all.
    Q_INVOKABLE bool open(const QString& pathOrUrl);
    Q_INVOKABLE void clear();
    // Corners (top-left, top-right, bottom-right, bottom-left) as coordinates and
    // in the map item's pixels (for tests and tools).
    Q_INVOKABLE QVariantList cornerCoordinates() const;
    Q_INVOKABLE QVariantList screenCorners();
    // The zoom level at which the whole image fits a view of the map's size.
    Q_INVOKABLE double fitZoom();

    // What is held (tests and tools): the whole image at reduced resolution, and
    // the sharper part in view (null until the view asks for one).
    const GeoTiffImage& overview() const { return m_image; }
    const GeoTiffImage& detail() const { return m_detail; }
    // The thread that ran the last read.
    std::thread::id lastReadThread() const;

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void errorChanged();
    void loadingChanged();
    // A read ended: the whole image (detail false: ok tells whether the file is
    // now shown) or a sharper part of it (detail true).
    void sigOpened(bool ok);
    void sigDetailLoaded();

private:
    void place() override;
    void onLoaded();
    void askForDetail();
    // The file's pixel space (0..sourceWidth, 0..sourceHeight) onto the item; false
    // while there is no map or no image.
    bool rasterToScreen(QTransform& out);

    std::unique_ptr<MapImageLoader> m_loader;
    GeoTiffImage m_image;
    GeoTiffImage m_detail;
    QString m_source;
    QString m_error;
    quint64 m_nextTicket = 1;
    quint64 m_loadingTicket = 0;   // the whole-image read under way, 0 for none
    quint64 m_shownTicket = 0;     // the read m_image came from
    QRect m_detailAsked;           // the region of the detail read last asked for
    QSize m_detailAskedSize;
    QTimer m_detailTimer;          // a detail is asked for once the view rests
};
