#pragma once
// Decides what the two sonar image items show. Waterfall mode re-renders the
// newest history every 40 ms; any pan, drag or zoom switches to positioned mode,
// where the view stays where the operator put it. Rendering runs on a thread of
// its own (FrameRenderer) into back buffers while the items paint the front
// ones; a finished rendering is swapped to the front on the UI thread, so the
// screen lags the requests by one rendering and the UI thread never waits. Also turns image clicks into a
// selected point of interest with a thumbnail, keeps the POI markers of the
// sidescan item, and publishes the area the sidescan view covers on the map.

#include "showClass/FrameRenderer.h"
#include "showClass/PoiMarker.h"
#include "showClass/PoiRecord.h"
#include "showClass/SeabedPoint.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>

class DrawingEngine;
class SlantSwitcher;
struct RenderParams;
class ShowImage;
class POIImageProvider;

class ScanDisplayManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSelectPoiPoint READ isSelectPoiPoint WRITE setIsSelectPoiPoint NOTIFY isSelectPoiPointChanged)
    Q_PROPERTY(bool isSelectActivePoi READ isSelectActivePoi WRITE setIsSelectActivePoi NOTIFY isSelectActivePoiChanged)
    Q_PROPERTY(POIImageProvider* pOIImageProvider READ pOIImageProvider WRITE setPOIImageProvider NOTIFY pOIImageProviderChanged)
    Q_PROPERTY(int curActivePoi READ curActivePoi WRITE setCurActivePoi NOTIFY curActivePoiChanged)
    Q_PROPERTY(bool isWaterfallRefresh READ isWaterfallRefresh WRITE setIsWaterfallRefresh NOTIFY isWaterfallRefreshChanged)
    Q_PROPERTY(double scanPanH READ scanPanH WRITE setScanPanH NOTIFY scanPanHChanged)
    Q_PROPERTY(double downPanV READ downPanV WRITE setDownPanV NOTIFY downPanVChanged)
    Q_PROPERTY(double scanZoom READ scanZoom WRITE setScanZoom NOTIFY scanZoomChanged)
    Q_PROPERTY(double downHZoom READ downHZoom WRITE setDownHZoom NOTIFY downHZoomChanged)
    Q_PROPERTY(double downVZoom READ downVZoom WRITE setDownVZoom NOTIFY downVZoomChanged)
    Q_PROPERTY(double downVShowDist READ downVShowDist WRITE setDownVShowDist NOTIFY downVShowDistChanged)
    Q_PROPERTY(QVariantMap sideVisibleAreaOnMap READ sideVisibleAreaOnMap NOTIFY sideVisibleAreaOnMapChanged)
    Q_PROPERTY(double pathOffBegin READ pathOffBegin WRITE setPathOffBegin NOTIFY pathOffBeginChanged)
    Q_PROPERTY(double pathOffEnd READ pathOffEnd WRITE setPathOffEnd NOTIFY pathOffEndChanged)
    Q_PROPERTY(int sideBrightness READ sideBrightness WRITE setSideBrightness NOTIFY sideBrightnessChanged)
    Q_PROPERTY(double sideContrast READ sideContrast WRITE setSideContrast NOTIFY sideContrastChanged)
    Q_PROPERTY(int downBrightness READ downBrightness WRITE setDownBrightness NOTIFY downBrightnessChanged)
    Q_PROPERTY(double downContrast READ downContrast WRITE setDownContrast NOTIFY downContrastChanged)
    Q_PROPERTY(double pathOff READ pathOff WRITE setPathOff NOTIFY pathOffChanged)
    Q_PROPERTY(double showPoiViewWidth READ showPoiViewWidth WRITE setShowPoiViewWidth NOTIFY showPoiViewWidthChanged)
    Q_PROPERTY(double showPoiViewHeight READ showPoiViewHeight WRITE setShowPoiViewHeight NOTIFY showPoiViewHeightChanged)
    Q_PROPERTY(double showPoiDistanceInView READ showPoiDistanceInView WRITE setShowPoiDistanceInView NOTIFY showPoiDistanceInViewChanged)
    // Sidescan shown in ground range (water column removed); off by default. The
    // whole history is re-processed when it changes (DrawingEngine::setSlantCorrection),
    // on the SlantSwitcher's thread; the views show the new picture when it is done.
    Q_PROPERTY(bool slantCorrection READ slantCorrection WRITE setSlantCorrection NOTIFY slantCorrectionChanged)

public:
    static constexpr int kRefreshMs = 40;
    static constexpr double kPanLimit = 100.0;
    static constexpr int kMaxThumbnailSide = 2048;   // pixels of a POI thumbnail side

    explicit ScanDisplayManager(QObject* parent = nullptr);
    ~ScanDisplayManager() override;

    // Hand-over from the application object, once, in this order.
    void setEngine(DrawingEngine* engine);
    // Forgets the engine and the render record (and the items' pointers to them)
    // before their owner deletes them; the refresh stops.
    void detachEngine();
    void setRenderParams(RenderParams* params);
    void setSidescanItem(ShowImage* item);
    void setDownscanItem(ShowImage* item);

    bool isSelectPoiPoint() const { return m_isSelectPoiPoint; }
    bool isSelectActivePoi() const { return m_isSelectActivePoi; }
    POIImageProvider* pOIImageProvider() const { return m_store; }
    int curActivePoi() const { return m_curActivePoi; }
    bool isWaterfallRefresh() const { return m_isWaterfallRefresh; }
    double scanPanH() const { return m_scanPanH; }
    double downPanV() const { return m_downPanV; }
    double scanZoom() const { return m_scanZoom; }
    double downHZoom() const { return m_downHZoom; }
    double downVZoom() const { return m_downVZoom; }
    double downVShowDist() const { return m_downVShowDist; }
    QVariantMap sideVisibleAreaOnMap() const { return m_sideVisibleAreaOnMap; }
    double pathOffBegin() const { return m_pathOffBegin; }
    double pathOffEnd() const { return m_pathOffEnd; }
    int sideBrightness() const { return m_sideBrightness; }
    double sideContrast() const { return m_sideContrast; }
    int downBrightness() const { return m_downBrightness; }
    double downContrast() const { return m_downContrast; }
    double pathOff() const { return m_pathOff; }
    double showPoiViewWidth() const { return m_showPoiViewWidth; }
    double showPoiViewHeight() const { return m_showPoiViewHeight; }
    double showPoiDistanceInView() const { return m_showPoiDistanceInView; }
    bool slantCorrection() const { return m_slantCorrection; }

    void setIsSelectPoiPoint(bool v);
    void setIsSelectActivePoi(bool v);
    void setPOIImageProvider(POIImageProvider* v);
    void setCurActivePoi(int v);
    void setIsWaterfallRefresh(bool v);
    void setScanPanH(double v);
    void setDownPanV(double v);
    void setScanZoom(double v);
    void setDownHZoom(double v);
    void setDownVZoom(double v);
    void setDownVShowDist(double v);
    void setPathOffBegin(double v);
    void setPathOffEnd(double v);
    void setSideBrightness(int v);
    void setSideContrast(double v);
    void setDownBrightness(int v);
    void setDownContrast(double v);
    void setPathOff(double v);
    void setShowPoiViewWidth(double v);
    void setShowPoiViewHeight(double v);
    void setShowPoiDistanceInView(double v);
    void setSlantCorrection(bool v);
    // True while the engine is still being switched to the correction asked for.
    bool isSlantSwitching() const;

    bool isTimerActive() const { return m_timer.isActive(); }
    // True while a requested view is still being rendered (or waits to be): what
    // the items show then lags the latest request.
    bool isRenderPending() const;
    // True when a rendered frame waits for the UI thread to swap it in.
    bool isFrameWaiting() const { return m_renderer && m_renderer->busy() && m_renderer->done(); }
    // Frames swapped to the front so far (a counter for tests and the benchmarks).
    quint64 framesShown() const { return m_framesShown; }
    // Total frames shown by every display manager of the process, readable from
    // any thread (the application benchmark reads it through a trace line).
    static quint64 totalFramesShown() { return s_framesShown.load(std::memory_order_relaxed); }
    const PoiRecord& selection() const { return m_select; }
    // The point at (x, y) of the shown sidescan image on the seabed: the ping
    // nearest to it and its altitude there, the slant range brought down to the
    // ground (or back up, in a slant-corrected view). Invalid when no ping is shown.
    SeabedPoint seabedPointAt(double x, double y) const;
    // Where a seabed point lies on the shown image now (it follows the data while
    // the waterfall scrolls, and the view's slant correction).
    QPointF pixelOf(const SeabedPoint& point) const;
    // Stores the selected point (fAddSelectPoi) with `contact`'s measurements,
    // line, channel and chip, and its place when `contact` has one; returns its
    // id, or -1 when nothing is selected.
    int addSelectedAsContact(const PoiRecord& contact);
    DrawingEngine* engine() const { return m_engine; }
    // The line the waterfall shows: the file played back, or "live" and the
    // recording part being written.
    QString lineName() const { return m_lineName; }
    void setLineName(const QString& name) { m_lineName = name; }
    // The point `across` metres to starboard (negative: port) of a ping at
    // (lat, lon) with heading `headingDeg` (TransverseMercator::moveAcross).
    static void offsetPosition(double lat, double lon, double headingDeg, double across, double& outLat,
                               double& outLon);

public slots:
    void fsidescanPathOffLimits(double inpathOffBegin, double inpathOffEnd);
    void fClearScanDataBuf();
    // The same, but the points of interest stay in their list (unbound from the
    // rows that are gone).
    void clearWaterfall(bool keepPois);
    void fStartWaterfallUpdate();
    void fStopWaterfallUpdate();
    void fupdate();
    void fScanPanH(bool inIsAdd);
    void fScanPanV(bool inIsAdd);
    void fScanZoom(bool inIsAdd, int inX, int inY);
    void fSidePanByDrag(double indx, double indy);
    void fDownPanH(bool inIsAdd);
    void fDownPanV(bool inIsAdd);
    void fDownZoom(bool inIsAdd, int inX, int inY);
    void fdownPanByDrag(double indx, double indy);
    void fAddSelectPoi(double inX, double inY);
    QPointF fGetSelectPoi();
    QVariantList fGetActivePois();
    void fGetDrawPois();
    void fAddPoiFromSelected();
    void fRemovePoi(int inId);
    void fLocateToPoi(int inId);
    // A point of the shown sidescan image as data ({"across", "path"}: metres from
    // the track, metres along it), and back: marks that stay on the data while
    // the waterfall scrolls (the measuring line).
    QVariantMap fSideDataAt(double inX, double inY) const;
    QPointF fSidePixelOf(double inAcross, double inPath) const { return pointPixel(inAcross, inPath); }

signals:
    void isSelectPoiPointChanged();
    void isSelectActivePoiChanged();
    void pOIImageProviderChanged();
    void curActivePoiChanged();
    void isWaterfallRefreshChanged();
    void scanPanHChanged();
    void downPanVChanged();
    void scanZoomChanged();
    void downHZoomChanged();
    void downVZoomChanged();
    void downVShowDistChanged();
    void sideVisibleAreaOnMapChanged();
    void pathOffBeginChanged();
    void pathOffEndChanged();
    void sideBrightnessChanged();
    void sideContrastChanged();
    void downBrightnessChanged();
    void downContrastChanged();
    void pathOffChanged();
    void showPoiViewWidthChanged();
    void showPoiViewHeightChanged();
    void showPoiDistanceInViewChanged();
    void slantCorrectionChanged();
    void sigDialogText(QString inTitle, QString inMsg);
    // A rendered frame has been put on the front buffers (and the items updated).
    void frameShown();

private:
    bool ready() const { return m_engine && m_params && m_side && m_down; }
    bool needRecord() const;
    void refreshTick();
    void refresh();
    // Waterfall or positioned rendering of the current view.
    void render();
    void renderPositioned(double topPath, double pan, double downPan, double scale);
    // Asks for a rendering of `view`; a request made while the thread renders
    // replaces any earlier waiting one and starts when the running one ends.
    void requestRender(const FrameRenderer::View& view);
    void startPending();
    void onRenderFinished();
    // The view the next pan or zoom builds on: the latest positioned request while
    // it is on its way, else what is shown.
    double baseTopPath() const;
    double baseScale() const;
    // Puts the front images back to an empty view (a clear).
    void blankFront();
    void freeBackBuffers();
    void stopWaterfall();
    void onItemResized(ShowImage* item, bool widthChanged);
    void resizeBuffers();
    double clampPath(double p) const;
    QPointF pointPixel(double across, double path) const;
    void buildMarkers();
    void updateVisibleArea();
    void clearSelection();
    void connectItem(ShowImage* item);

    DrawingEngine* m_engine = nullptr;
    bool m_slantCorrection = false;
    // The shared record describes the front frame: its buffers are what the items
    // paint and its "out" fields the view they show.
    RenderParams* m_params = nullptr;
    std::unique_ptr<FrameRenderer> m_renderer;
    std::unique_ptr<SlantSwitcher> m_slant;
    // Back buffers (owned here; the front ones belong to the record's owner). The
    // rendering thread writes them between start and take only.
    uint8_t* m_backSide = nullptr;
    int m_backSideW = 0, m_backSideH = 0;
    uint8_t* m_backDown = nullptr;
    int m_backDownW = 0, m_backDownH = 0;
    // Coloured copies of the images (see FrameRenderer::Job): the front pair is
    // also held by the items; the back pair goes out with each job.
    QImage m_frontSideImage, m_frontDownImage, m_backSideImage, m_backDownImage;
    FrameRenderer::View m_pendingView;   // waits for the thread
    bool m_hasPending = false;
    FrameRenderer::View m_latestView;    // last requested
    bool m_latestShown = true;           // the last request's frame is on the front
    double m_shownPan = 0.0;
    int m_sideWidthSeen = 0;             // sidescan item width at the last resize             // across-track pan of the front frame
    uint64_t m_generation = 0;           // bumped by a clear: older renderings are dropped
    quint64 m_framesShown = 0;
    static std::atomic<quint64> s_framesShown;
    ShowImage* m_side = nullptr;
    ShowImage* m_down = nullptr;
    POIImageProvider* m_store = nullptr;
    QTimer m_timer;
    PoiMarkerList m_markers;
    PoiRecord m_select;

    bool m_isSelectPoiPoint = false;
    bool m_isSelectActivePoi = false;
    int m_curActivePoi = -1;
    bool m_isWaterfallRefresh = true;
    double m_scanPanH = 0.0;
    double m_downPanV = 0.0;
    double m_scanZoom = 17.066666666666666;
    double m_downHZoom = 0.0;
    double m_downVZoom = 0.0;
    double m_downVShowDist = 20.0;
    QVariantMap m_sideVisibleAreaOnMap;
    double m_pathOffBegin = 0.0;
    double m_pathOffEnd = 0.0;
    int m_sideBrightness = 0;
    double m_sideContrast = 1.0;
    int m_downBrightness = 0;
    double m_downContrast = 1.0;
    double m_pathOff = 0.0;
    double m_showPoiViewWidth = 640.0;
    double m_showPoiViewHeight = 480.0;
    double m_showPoiDistanceInView = 8.0;
    QString m_lineName = QStringLiteral("live");
};
