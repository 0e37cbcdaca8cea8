/*
 * Runs the sidescan and downscan display: it turns timer ticks and operator moves into render
 * requests, shows the finished frames and converts between screen pixels and track positions. A
 * request goes through requestRender() to startPending(), which hands the renderer a copy of the
 * shared record with the back buffers in it; onRenderFinished() swaps those with the front ones
 * and refresh() repaints. Only the newest waiting request is kept. Moves build on the view last
 * asked for, while picking a point uses the frame on screen. Engine, record and items are
 * borrowed, and detachEngine() has to run before the engine goes.
 */
#include "showClass/ScanDisplayManager.h"

#include "survey/BottomDetector.h"
#include "showClass/SlantSwitcher.h"

#include "processClass/DrawingEngine.h"
#include "geo/TransverseMercator.h"
#include "processClass/RenderParams.h"
#include "showClass/POIImageProvider.h"
#include "showClass/ShowImage.h"

#include <QGeoCoordinate>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcScan, "oq.scan")

namespace {

// Equality within a relative 1e-12, so rounding noise does not raise change signals: 1.0 and 1.0 +
// 1e-13 are the same, 1.0 and 1.000001 are not. Against 0 only an exact 0 matches, as the
// tolerance shrinks with the values.
bool sameDouble(double a, double b)
{
    if (a == b)
        return true;
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

// Replaces an image buffer by a zeroed one of w x h bytes (none for an empty size).
void reallocate(uint8_t*& buffer, int w, int h)
{
    // Front and back buffers change places with every frame, so whichever one ends up here must
    // have come from new[], and nobody may still hold the old pointer.
    delete[] buffer;
    // The sides are widened before multiplying, so a large image does not overflow int. An empty
    // size gives a null buffer, which callers must pair with a size of 0.
    buffer = (w > 0 && h > 0) ? new uint8_t[size_t(w) * size_t(h)]() : nullptr;
}

// Fields of the shared record that the UI changes at any time: a finished frame
// brings everything else (the view it shows and its buffers), these stay.
void keepSettings(RenderParams& to, const RenderParams& from)
{
    // The frame's record was copied when its rendering started. If gamma went from 1.0 to 1.5
    // meanwhile, the frame still carries 1.0 and would undo the change. Any further setting the UI
    // writes straight into the record has to be added here.
    to.sidescanEnabled = from.sidescanEnabled;
    to.sidescanGamma = from.sidescanGamma;
    to.sidescanBrightnessStep = from.sidescanBrightnessStep;
    to.downscanEnabled = from.downscanEnabled;
    to.downscanGamma = from.downscanGamma;
    to.downscanDisplayDistance = from.downscanDisplayDistance;
    to.downscanBrightnessStep = from.downscanBrightnessStep;
}

} // namespace

// Shared by every manager in the process, unlike m_framesShown. It is only a count and orders no
// other data, so relaxed increments are enough.
std::atomic<quint64> ScanDisplayManager::s_framesShown{0};

ScanDisplayManager::ScanDisplayManager(QObject* parent) : QObject(parent)
{
    m_select.imageWidth = 640;
    m_select.imageHeight = 480;
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &ScanDisplayManager::refreshTick);
    m_timer.start();
    // A finished switch asks for the view again, on the UI thread.
    m_slant = std::make_unique<SlantSwitcher>([this](bool) {
        // Called by name, so fupdate() has to stay a slot or invokable under exactly this name; a
        // mismatch shows only at run time.
        QMetaObject::invokeMethod(this, "fupdate", Qt::QueuedConnection);
    });
}

ScanDisplayManager::~ScanDisplayManager()
{
    // The order matters: the render thread writes into the back buffers, so it must have ended
    // before they are freed. Both resets come before the members that the callbacks use are
    // destroyed.
    m_renderer.reset();   // waits for a running rendering into the back buffers
    m_slant.reset();      // and for a switch under way
    freeBackBuffers();
}

void ScanDisplayManager::freeBackBuffers()
{
    delete[] m_backSide;
    delete[] m_backDown;
    m_backSide = m_backDown = nullptr;
    m_backSideW = m_backSideH = m_backDownW = m_backDownH = 0;
}

void ScanDisplayManager::offsetPosition(double lat, double lon, double headingDeg, double across, double& outLat,
                                        double& outLon)
{
    const TransverseMercator::Geo g = TransverseMercator::moveAcross(lat, lon, headingDeg, across);
    outLat = g.latitude;
    outLon = g.longitude;
}

// ---- hand-over ---------------------------------------------------------------

void ScanDisplayManager::setEngine(DrawingEngine* engine)
{
    // The old renderer ends first, since it still reads the old engine. A waiting view belongs to
    // that engine as well, so it is dropped, and marking the latest view as shown makes the next
    // move start from the record instead of from that view.
    m_renderer.reset();
    m_slant->detach();
    m_hasPending = false;
    m_latestShown = true;
    m_engine = engine;
    if (engine) {
        // Catches up with a setSlantCorrection() made while there was no engine.
        if (engine->slantCorrection() != m_slantCorrection)
            m_slant->request(engine, m_slantCorrection);
        m_renderer = std::make_unique<FrameRenderer>(engine);
        // Queued, so the swap of the buffers runs on this object's thread and never inside the
        // renderer's own call.
        connect(m_renderer.get(), &FrameRenderer::finished, this, &ScanDisplayManager::onRenderFinished,
                Qt::QueuedConnection);
    }
}

void ScanDisplayManager::detachEngine()
{
    // Has to come first: it saves the top path from m_params, which is set to null further down.
    fStopWaterfallUpdate();
    m_renderer.reset();   // a rendering still running ends before the engine goes
    m_slant->detach();    // and so does a switch of its slant correction
    m_hasPending = false;
    m_latestShown = true;
    m_engine = nullptr;
    m_params = nullptr;
    for (ShowImage* item : {m_side, m_down}) {
        if (item)
            item->detachEngine();
    }
}

void ScanDisplayManager::setRenderParams(RenderParams* params)
{
    m_params = params;
}

void ScanDisplayManager::connectItem(ShowImage* item)
{
    // The item gets the engine and record that are set at this moment. setEngine() and
    // setRenderParams() do not pass later ones on, so both are to be set before the items are
    // handed over.
    item->setEngine(m_engine);
    item->setRenderParams(m_params);
    connect(item, &QQuickItem::widthChanged, this, [this, item] { onItemResized(item, true); });
    connect(item, &QQuickItem::heightChanged, this, [this, item] { onItemResized(item, false); });
}

void ScanDisplayManager::setSidescanItem(ShowImage* item)
{
    m_side = item;
    if (!item)
        return;
    item->setSonarType(ShowImage::Sidescan);
    // Noted before the size signals are connected, so the first width change already has an old
    // width to scale from.
    m_sideWidthSeen = int(item->width());
    if (m_params) {
        m_params->sidescanWidth = int(item->width());
        m_params->sidescanHeight = int(item->height());
        reallocate(m_params->sidescanBuffer, m_params->sidescanWidth, m_params->sidescanHeight);
    }
    connectItem(item);
}

void ScanDisplayManager::setDownscanItem(ShowImage* item)
{
    m_down = item;
    if (!item)
        return;
    item->setSonarType(ShowImage::DownScan);
    if (m_params) {
        m_params->downscanWidth = int(item->width());
        m_params->downscanHeight = int(item->height());
        reallocate(m_params->downscanBuffer, m_params->downscanWidth, m_params->downscanHeight);
    }
    connectItem(item);
}

// ---- property setters -------------------------------------------------------------

void ScanDisplayManager::setIsSelectPoiPoint(bool v)
{
    if (m_isSelectPoiPoint == v)
        return;
    m_isSelectPoiPoint = v;
    // State 1 is what fAddPoiFromSelected() and addSelectedAsContact() require. Leaving the
    // selection also drops the thumbnail, so a later selection cannot carry an old picture.
    if (v) {
        m_select.state = 1;
    } else {
        m_select.state = 0;
        m_select.image.clear();
    }
    emit isSelectPoiPointChanged();
    refresh();
}

void ScanDisplayManager::setIsSelectActivePoi(bool v)
{
    if (m_isSelectActivePoi == v)
        return;
    m_isSelectActivePoi = v;
    emit isSelectActivePoiChanged();
    refresh();
}

void ScanDisplayManager::setPOIImageProvider(POIImageProvider* v)
{
    if (m_store == v)
        return;
    m_store = v;
    qCDebug(lcScan) << "设置poi 绘图引擎";
    emit pOIImageProviderChanged();
}

void ScanDisplayManager::setCurActivePoi(int v)
{
    if (m_curActivePoi == v)
        return;
    m_curActivePoi = v;
    emit curActivePoiChanged();
    refresh();
}

void ScanDisplayManager::setIsWaterfallRefresh(bool v)
{
    if (m_isWaterfallRefresh == v)
        return;
    m_isWaterfallRefresh = v;
    emit isWaterfallRefreshChanged();
    if (v)
        m_timer.start();
    else
        m_timer.stop();
}

// These setters store and notify but render nothing. That lets onRenderFinished() and the pan and
// zoom slots mirror a view into the properties without starting another rendering; a setter that
// has to change the picture needs a body of its own.
#define OQ_PLAIN_SETTER(Name, member, Type, Signal)   \
    void ScanDisplayManager::set##Name(Type v)        \
    {                                                 \
        if (sameDouble(double(member), double(v)))    \
            return;                                   \
        member = v;                                   \
        emit Signal();                                \
    }

OQ_PLAIN_SETTER(ScanPanH, m_scanPanH, double, scanPanHChanged)
OQ_PLAIN_SETTER(DownPanV, m_downPanV, double, downPanVChanged)
OQ_PLAIN_SETTER(ScanZoom, m_scanZoom, double, scanZoomChanged)
OQ_PLAIN_SETTER(DownHZoom, m_downHZoom, double, downHZoomChanged)
OQ_PLAIN_SETTER(DownVZoom, m_downVZoom, double, downVZoomChanged)
OQ_PLAIN_SETTER(PathOffBegin, m_pathOffBegin, double, pathOffBeginChanged)
OQ_PLAIN_SETTER(PathOffEnd, m_pathOffEnd, double, pathOffEndChanged)
OQ_PLAIN_SETTER(PathOff, m_pathOff, double, pathOffChanged)
OQ_PLAIN_SETTER(ShowPoiViewWidth, m_showPoiViewWidth, double, showPoiViewWidthChanged)
OQ_PLAIN_SETTER(ShowPoiViewHeight, m_showPoiViewHeight, double, showPoiViewHeightChanged)
OQ_PLAIN_SETTER(ShowPoiDistanceInView, m_showPoiDistanceInView, double, showPoiDistanceInViewChanged)

void ScanDisplayManager::setDownVShowDist(double v)
{
    if (sameDouble(m_downVShowDist, v))
        return;
    m_downVShowDist = v;
    emit downVShowDistChanged();
    if (!ready()) {
        qCDebug(lcScan) << "有未初始化的变量，不进行瀑布图的刷新";
        return;
    }
    // Written before render(), which copies the record when it starts. keepSettings() then
    // protects the new distance from a frame that was started with the old one.
    m_params->downscanDisplayDistance = float(v);
    render();
    refresh();
    // Metres per pixel of depth: 30 m over 300 pixels gives 0.1. The guard avoids dividing by an
    // item that has no height yet.
    if (m_params->downscanHeight > 0)
        setDownVZoom(double(m_params->downscanDisplayDistance) / m_params->downscanHeight);
}

void ScanDisplayManager::setSideBrightness(int v)
{
    if (m_sideBrightness == v)
        return;
    m_sideBrightness = v;
    emit sideBrightnessChanged();
    // The record holds a signed byte, so 200 is drawn as 127, while the property keeps the 200 it
    // was given. Without the clamp the cast would wrap to -56.
    if (m_params)
        m_params->sidescanBrightnessStep = int8_t(std::clamp(v, -128, 127));
    fupdate();
}

void ScanDisplayManager::setSideContrast(double v)
{
    if (sameDouble(m_sideContrast, v))
        return;
    m_sideContrast = v;
    emit sideContrastChanged();
    if (m_params)
        m_params->sidescanGamma = float(v);
    fupdate();
}

// Only the request is made here; the switch reports back through the callback set in the
// constructor, which asks for the view again. Without an engine the choice is just stored, and
// setEngine() applies it later.
void ScanDisplayManager::setSlantCorrection(bool v)
{
    if (m_slantCorrection == v)
        return;
    m_slantCorrection = v;
    // The rows already shown change too: they are re-processed off the UI thread
    // and the view is drawn again when that is done.
    if (m_engine)
        m_slant->request(m_engine, v);
    emit slantCorrectionChanged();
}

bool ScanDisplayManager::isSlantSwitching() const
{
    return m_slant->busy();
}

void ScanDisplayManager::setDownBrightness(int v)
{
    if (m_downBrightness == v)
        return;
    m_downBrightness = v;
    emit downBrightnessChanged();
    if (m_params)
        m_params->downscanBrightnessStep = int8_t(std::clamp(v, -128, 127));
    fupdate();
}

void ScanDisplayManager::setDownContrast(double v)
{
    if (sameDouble(m_downContrast, v))
        return;
    m_downContrast = v;
    emit downContrastChanged();
    if (m_params)
        m_params->downscanGamma = float(v);
    fupdate();
}

// ---- rendering and refresh ------------------------------------------------------------

bool ScanDisplayManager::needRecord() const
{
    if (m_params)
        return true;
    qCDebug(lcScan) << "存储图像信息的结构体为空，不进行任何操作";
    return false;
}

// Asks for a fixed view and leaves the properties alone; callers set the path, pan and scale they
// changed, so the UI follows at once and does not wait for the frame.
void ScanDisplayManager::renderPositioned(double topPath, double pan, double downPan, double scale)
{
    FrameRenderer::View view;
    view.waterfall = false;
    view.topPath = topPath;
    view.panAcross = pan;
    view.downscanPan = downPan;
    view.scale = scale;
    requestRender(view);
}

void ScanDisplayManager::render()
{
    // Both are needed: baseScale() below reads the record without checking it.
    if (!m_engine || !m_params)
        return;
    if (m_isWaterfallRefresh)
        requestRender(FrameRenderer::View{});
    else
        renderPositioned(m_pathOff, m_scanPanH, m_downPanV, baseScale());
}

bool ScanDisplayManager::isRenderPending() const
{
    return m_hasPending || (m_renderer && m_renderer->busy());
}

// The path the next move starts from: that of a positioned view still on its way, otherwise the
// one on screen. With 100 shown, two quick steps of 5 go to 105 and then 110; starting from the
// screen, both would end at 105. A waterfall request has no path of its own, so it does not count.
// m_params must be set.
double ScanDisplayManager::baseTopPath() const
{
    return (!m_latestShown && !m_latestView.waterfall) ? m_latestView.topPath : m_params->topPath;
}

// Chosen like baseTopPath(), so repeated zoom steps multiply even when no frame has arrived
// between them. m_params must be set here too.
double ScanDisplayManager::baseScale() const
{
    return (!m_latestShown && !m_latestView.waterfall) ? m_latestView.scale : double(m_params->sidescanScale);
}

// There is one waiting slot, and a newer view overwrites it. If views A, B and C are asked for
// during a rendering, only C is drawn next, so slow rendering skips views and builds no queue.
void ScanDisplayManager::requestRender(const FrameRenderer::View& view)
{
    if (!m_renderer || !m_params)
        return;
    m_pendingView = view;
    m_hasPending = true;
    m_latestView = view;
    m_latestShown = false;
    if (!m_renderer->busy())
        startPending();
}

void ScanDisplayManager::startPending()
{
    // May be called at any time: with nothing waiting or a rendering under way it does nothing,
    // and onRenderFinished() calls it again.
    if (!m_hasPending || !m_renderer || !m_params || m_renderer->busy())
        return;
    m_hasPending = false;
    FrameRenderer::Job job;
    // A copy, so the UI can go on changing the shared record while the thread works on its own
    // values.
    job.params = *m_params;
    job.view = m_pendingView;
    job.generation = m_generation;
    // The back buffers take the items' current sizes; the thread is idle, so they
    // are the UI thread's to replace.
    const int sw = m_side ? int(m_side->width()) : m_params->sidescanWidth;
    const int sh = m_side ? int(m_side->height()) : m_params->sidescanHeight;
    const int dw = m_down ? int(m_down->width()) : m_params->downscanWidth;
    const int dh = m_down ? int(m_down->height()) : m_params->downscanHeight;
    // After each swap the back buffer has the size of the former front one, so following a resize
    // both buffers are replaced in turn, one per rendering.
    if (sw != m_backSideW || sh != m_backSideH) {
        reallocate(m_backSide, sw, sh);
        // An empty item leaves a null buffer; size 0 keeps the renderer from taking it for a real
        // one.
        m_backSideW = m_backSide ? sw : 0;
        m_backSideH = m_backSide ? sh : 0;
    }
    if (dw != m_backDownW || dh != m_backDownH) {
        reallocate(m_backDown, dw, dh);
        m_backDownW = m_backDown ? dw : 0;
        m_backDownH = m_backDown ? dh : 0;
    }
    // The copy still points at the front buffers. Without these lines the thread would draw into
    // the image on screen.
    job.params.sidescanBuffer = m_backSide;
    job.params.sidescanWidth = m_backSideW;
    job.params.sidescanHeight = m_backSideH;
    job.params.downscanBuffer = m_backDown;
    job.params.downscanWidth = m_backDownW;
    job.params.downscanHeight = m_backDownH;
    if (m_side) {
        job.sideColourName = int(m_side->colorTable());
        job.sideColours = ColorTable::table(job.sideColourName);
    }
    if (m_down) {
        job.downColourName = int(m_down->colorTable());
        job.downColours = ColorTable::table(job.downColourName);
    }
    // The coloured images travel with the job and come back with it, so their memory can be used
    // again for a later frame.
    job.sideImage = std::move(m_backSideImage);
    job.downImage = std::move(m_backDownImage);
    m_renderer->start(job);
}

void ScanDisplayManager::onRenderFinished()
{
    FrameRenderer::Job job;
    if (!m_renderer || !m_renderer->take(job))
        return;
    if (!m_params) {
        return;
    }
    // Only the images need handing back: the back buffers were never swapped, so they are still
    // ours. Any view asked for since the clear is then started.
    if (job.generation != m_generation) {
        // Rendered from data that a clear has since dropped: never shown.
        m_backSideImage = std::move(job.sideImage);
        m_backDownImage = std::move(job.downImage);
        startPending();
        return;
    }
    // Swap: the finished images go to the front, the shown ones become the back.
    uint8_t* const oldSide = m_params->sidescanBuffer;
    const int oldSideW = m_params->sidescanWidth, oldSideH = m_params->sidescanHeight;
    uint8_t* const oldDown = m_params->downscanBuffer;
    const int oldDownW = m_params->downscanWidth, oldDownH = m_params->downscanHeight;
    // Put together aside first, because keepSettings() needs the current settings out of *m_params
    // before the assignment replaces them.
    RenderParams shown = job.params;
    keepSettings(shown, *m_params);
    *m_params = shown;
    // From here the record owns the buffers just drawn, and the old front ones, with the sizes
    // they were allocated with, wait for the next rendering.
    m_backSide = oldSide;
    m_backSideW = oldSide ? oldSideW : 0;
    m_backSideH = oldSide ? oldSideH : 0;
    m_backDown = oldDown;
    m_backDownW = oldDown ? oldDownW : 0;
    m_backDownH = oldDown ? oldDownH : 0;
    // The old front images must be moved out before the finished ones take their place, or their
    // memory could not be used again.
    m_backSideImage = std::move(m_frontSideImage);
    m_backDownImage = std::move(m_frontDownImage);
    m_frontSideImage = std::move(job.sideImage);
    m_frontDownImage = std::move(job.downImage);
    // The items drop their hold on the old front here, so the thread can reuse it.
    if (m_side)
        m_side->setColouredFrame(m_frontSideImage, job.sideColourName);
    if (m_down)
        m_down->setColouredFrame(m_frontDownImage, job.downColourName);
    // Pixel conversions use this and not m_scanPanH, which may already hold the pan of a view not
    // drawn yet.
    m_shownPan = job.view.waterfall ? 0.0 : job.view.panAcross;
    // With a newer view waiting, moves must go on building on that one and not on the frame just
    // shown.
    if (!m_hasPending)
        m_latestShown = true;

    // Mirror the shown view into the properties. A waterfall frame that arrives
    // after the operator took over leaves the positioned view's properties alone.
    if (job.view.waterfall && m_isWaterfallRefresh) {
        setScanPanH(0.0);
        setPathOff(m_params->topPath);
        setDownPanV(0.0);
    }
    // Taken from the record, so the properties give the scales really drawn, also after a resize.
    setScanZoom(m_params->sidescanScale);
    setDownHZoom(m_params->downscanAlongScale);
    if (m_params->downscanHeight > 0)
        setDownVZoom(double(m_params->downscanDisplayDistance) / m_params->downscanHeight);
    refresh();
    ++m_framesShown;
    s_framesShown.fetch_add(1, std::memory_order_relaxed);
    qCDebug(lcFrames) << "frame shown" << m_framesShown;
    emit frameShown();
    // Last, so the next job copies the record after the swap. If a listener of frameShown()
    // already started a rendering, this does nothing.
    startPending();
}

void ScanDisplayManager::blankFront()
{
    // Only the UI thread touches the front buffers, so they are cleared in place.
    if (m_params->sidescanBuffer)
        std::fill_n(m_params->sidescanBuffer, size_t(m_params->sidescanWidth) * size_t(m_params->sidescanHeight), 0);
    if (m_params->downscanBuffer)
        std::fill_n(m_params->downscanBuffer, size_t(m_params->downscanWidth) * size_t(m_params->downscanHeight), 0);
    // Unknown positions are NaN, which makes the coordinates invalid in updateVisibleArea(), so
    // the height there becomes 0 and not a distance to a cleared ping. The caller has checked
    // m_params.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    m_params->footprintTopLongitude = m_params->footprintTopLatitude = kNone;
    m_params->bottomLongitude = m_params->bottomLatitude = kNone;
    for (ShowImage* item : {m_side, m_down}) {
        if (item)
            item->setColouredFrame(QImage(), -1);
    }
}

// Serves the timer and fupdate(). A tick during a rendering only replaces the waiting view, so an
// interval shorter than the rendering time does no harm.
void ScanDisplayManager::refreshTick()
{
    if (!ready()) {
        qCDebug(lcScan) << "有未初始化的变量，不进行瀑布图的刷新";
        return;
    }
    qCDebug(lcFrames) << "display tick";
    requestRender(FrameRenderer::View{});
}

// Repaints the frame already in front and places the markers on it again; it starts no rendering.
// Callers that also asked for a new view get this once now and again when the frame arrives.
void ScanDisplayManager::refresh()
{
    if (m_side)
        m_side->update();
    if (m_down)
        m_down->update();
    buildMarkers();
    if (m_side)
        m_side->setMarkers(m_markers);
    updateVisibleArea();
}

void ScanDisplayManager::updateVisibleArea()
{
    if (!m_params || !m_engine) {
        qCDebug(lcScan) << "获取侧扫在地图的显示区域失败，未设置从原始数据获取侧扫图的类";
        return;
    }
    // The footprint runs between the newest and oldest drawn rows with a position.
    double topLat = 0, topLon = 0;
    offsetPosition(m_params->footprintTopLatitude, m_params->footprintTopLongitude, m_params->topHeading, m_shownPan,
                   topLat, topLon);
    QVariantMap area;
    area.insert(QStringLiteral("topLon"), topLon);
    area.insert(QStringLiteral("topLat"), topLat);
    area.insert(QStringLiteral("topDirection"), double(m_params->topHeading));
    area.insert(QStringLiteral("bottomLon"), m_params->bottomLongitude);
    area.insert(QStringLiteral("bottomLat"), m_params->bottomLatitude);
    // Pixels times metres per pixel: 640 at 0.1 make 64 m on the ground.
    area.insert(QStringLiteral("width"), m_params->sidescanWidth * double(m_params->sidescanScale));
    const QGeoCoordinate top(m_params->footprintTopLatitude, m_params->footprintTopLongitude);
    const QGeoCoordinate bottom(m_params->bottomLatitude, m_params->bottomLongitude);
    area.insert(QStringLiteral("height"), (top.isValid() && bottom.isValid()) ? top.distanceTo(bottom) : 0.0);
    if (area != m_sideVisibleAreaOnMap) {
        m_sideVisibleAreaOnMap = area;
        emit sideVisibleAreaOnMapChanged();
    }
}

void ScanDisplayManager::resizeBuffers()
{
    // The front images keep their size until a frame of the new size replaces
    // them; the back buffers are sized when the next rendering starts.
    m_params->sidescanEnabled = true;
    m_params->downscanEnabled = true;
}

void ScanDisplayManager::onItemResized(ShowImage* item, bool widthChanged)
{
    if (!m_params) {
        qCDebug(lcScan) << "图像信息结构体为空，设置宽失败";
        return;
    }
    if (!m_side) {
        qCDebug(lcScan) << "侧扫图像未初始化，不刷新";
        return;
    }
    if (!m_down) {
        qCDebug(lcScan) << "下扫图像未初始化，不刷新";
        return;
    }
    const bool isSide = item == m_side;
    // The signal arrives after the change, so the old width is known only from the last one seen.
    // It is read before being replaced, and the scale is taken before a new view is asked for.
    const int oldSideWidth = m_sideWidthSeen;
    const int newSideWidth = int(m_side->width());
    m_sideWidthSeen = newSideWidth;
    const double oldScale = baseScale();
    resizeBuffers();
    if (m_isWaterfallRefresh) {
        render();
    } else {
        // A sidescan item going from 800 to 400 pixels at 0.1 m gets a scale of 0.2, so 80 m stay
        // in view. Other size changes keep the scale and show more or less.
        double scale = oldScale;
        // Keep the across-track extent when the sidescan item gets wider or narrower.
        if (isSide && widthChanged && newSideWidth > 0 && oldSideWidth > 0)
            scale = oldSideWidth * oldScale / newSideWidth;
        renderPositioned(m_pathOff, m_scanPanH, m_downPanV, scale);
    }
    // The zoom properties follow when the frame of the new size is shown.
}

void ScanDisplayManager::stopWaterfall()
{
    fStopWaterfallUpdate();
}

double ScanDisplayManager::clampPath(double p) const
{
    // Without an engine the range is 0 to 0, so the result is 0. With rows from 0 to 250, a target
    // of 260 becomes 250. Should the limits ever be reversed, this order still gives a defined
    // result, which std::clamp would not.
    const auto [oldest, newest] = m_engine ? m_engine->pathOffLimits() : std::pair<double, double>(0, 0);
    return std::min(std::max(p, oldest), newest);
}

// ---- slots ----------------------------------------------------------------------------

void ScanDisplayManager::fsidescanPathOffLimits(double inpathOffBegin, double inpathOffEnd)
{
    setPathOffBegin(inpathOffBegin);
    setPathOffEnd(inpathOffEnd);
}

void ScanDisplayManager::fClearScanDataBuf()
{
    clearWaterfall(false);
}

// Empties the engine first and only then reads its limits, so the path properties describe the
// emptied data. `keepPois` chooses between unbinding the points from the waterfall and deleting
// them.
void ScanDisplayManager::clearWaterfall(bool keepPois)
{
    if (m_engine) {
        m_engine->clear();
        // A rendering still running read the old rows: its frame is dropped, and
        // what is on screen goes blank now rather than when the next frame is in.
        ++m_generation;
        if (m_params)
            blankFront();
        // Read again after the clear; the old limits would leave the path pointing at rows that
        // are gone.
        const auto [oldest, newest] = m_engine->pathOffLimits();
        setPathOffBegin(oldest);
        setPathOffEnd(newest);
        setPathOff(oldest);
    }
    setScanPanH(0.0);
    setDownPanV(0.0);
    if (m_store && keepPois)
        m_store->unbindAll();
    else if (m_store)
        m_store->fClearPoi();
    fupdate();
}

void ScanDisplayManager::fStartWaterfallUpdate()
{
    m_pathOff = 0.0;
    setIsWaterfallRefresh(true);
    // Needed as well, because setIsWaterfallRefresh() returns early when the flag is already set
    // and then starts no timer.
    m_timer.start();
}

void ScanDisplayManager::fStopWaterfallUpdate()
{
    // Freezes the view where the waterfall stands, so the next move starts from what is seen. It
    // is done only while the timer runs: the pan and zoom slots call this each time, and in a
    // positioned view the shown path may lag behind the target already in m_pathOff.
    if (m_timer.isActive() && m_params)
        m_pathOff = m_params->topPath;
    setIsWaterfallRefresh(false);
    m_timer.stop();
}

void ScanDisplayManager::fupdate()
{
    if (m_isWaterfallRefresh) {
        refreshTick();
        return;
    }
    if (!m_params)
        return;
    renderPositioned(m_pathOff, m_scanPanH, m_downPanV, baseScale());
    refresh();
}

void ScanDisplayManager::fScanPanH(bool inIsAdd)
{
    if (!needRecord())
        return;
    // Comes before the numbers are worked out, since it sets m_pathOff, which the request below
    // uses as the view's top.
    stopWaterfall();
    // A tenth of the visible width: 640 pixels at 0.1 m give a step of 6.4 m.
    const double step = m_params->sidescanWidth * baseScale() * 0.1;
    const double pan = std::clamp(m_scanPanH + (inIsAdd ? step : -step), -kPanLimit, kPanLimit);
    renderPositioned(m_pathOff, pan, m_downPanV, baseScale());
    setScanPanH(pan);
    refresh();
}

void ScanDisplayManager::fScanPanV(bool inIsAdd)
{
    if (!needRecord())
        return;
    stopWaterfall();
    const double step = m_params->sidescanHeight * baseScale() * 0.1;
    // Starts from baseTopPath() and is held within the rows kept, so repeated steps add up but
    // stop at the oldest or newest ping.
    const double target = clampPath(baseTopPath() + (inIsAdd ? step : -step));
    renderPositioned(target, m_scanPanH, m_downPanV, baseScale());
    setPathOff(target);
    refresh();
}

void ScanDisplayManager::fScanZoom(bool inIsAdd, int inX, int inY)
{
    if (!needRecord())
        return;
    stopWaterfall();
    const double z = baseScale();
    m_scanZoom = z;
    // Metres per pixel, so a smaller value zooms in. The two steps are not exact opposites: 0.1
    // goes in to 0.09 and back out to 0.099.
    const double s = inIsAdd ? z * 0.9 : z * 1.1;
    // Keeps the point under the cursor in place. From 0.1 to 0.09 with the cursor at row 100 the
    // top drops by 1 m: before, that row lay 10 m below the top, now 9 m, which is the same path.
    // The pan does the same across, measured from the image centre. Clamping either value would
    // shift that point.
    const double top = baseTopPath() - inY * (z - s);
    const double pan = m_scanPanH - (inX - (m_side ? m_side->width() : 0.0) / 2.0) * (z - s);
    qCDebug(lcScan) << "缩放：" << z << "->" << s << "top:" << top << "pan:" << pan;
    renderPositioned(top, pan, m_downPanV, s);
    setScanPanH(pan);
    setScanZoom(s);
    setPathOff(top);
    refresh();
}

void ScanDisplayManager::fSidePanByDrag(double indx, double indy)
{
    if (!needRecord())
        return;
    stopWaterfall();
    const double scale = baseScale();
    // Path falls down the image, so raising the top moves the picture down with the pointer: 20
    // pixels at 0.1 m are 2 m.
    const double target = clampPath(baseTopPath() + scale * indy);
    const double pan = std::clamp(m_scanPanH + scale * indx, -kPanLimit, kPanLimit);
    renderPositioned(target, pan, m_downPanV, scale);
    setScanPanH(pan);
    setPathOff(target);
    refresh();
}

void ScanDisplayManager::fDownPanH(bool inIsAdd)
{
    if (!needRecord())
        return;
    stopWaterfall();
    const double step = m_params->downscanHeight * double(m_params->downscanAlongScale) * 0.1;
    // Both images share one path, so scrolling the downscan along the track moves the sidescan
    // too.
    const double target = clampPath(baseTopPath() + (inIsAdd ? step : -step));
    renderPositioned(target, m_scanPanH, m_downPanV, baseScale());
    setPathOff(target);
    refresh();
}

void ScanDisplayManager::fDownPanV(bool inIsAdd)
{
    if (!needRecord())
        return;
    stopWaterfall();
    // A tenth of the depth range shown: 3 m when 30 m are displayed.
    const double step = double(m_params->downscanDisplayDistance) * 0.1;
    const double pan = std::clamp(m_downPanV + (inIsAdd ? step : -step), -kPanLimit, kPanLimit);
    renderPositioned(m_pathOff, m_scanPanH, pan, baseScale());
    setDownPanV(pan);
    refresh();
    qCDebug(lcScan) << "距离m_downPanV：" << m_downPanV;
}

void ScanDisplayManager::fDownZoom(bool inIsAdd, int inX, int inY)
{
    if (!needRecord())
        return;
    stopWaterfall();
    // Checked before the divisions below; an item without a size has no point to zoom at.
    if (!m_side || !m_down || m_down->width() <= 0 || m_down->height() <= 0)
        return;
    // The axes trade places, since the track runs down the sidescan but along the downscan. With a
    // 640x480 sidescan and an 800x200 downscan, the point (400, 50) becomes (160, 240).
    const int x = int(m_side->width() * inY / m_down->height());
    const int y = int(m_side->height() * inX / m_down->width());
    fScanZoom(inIsAdd, x, y);
}

void ScanDisplayManager::fdownPanByDrag(double indx, double indy)
{
    if (!needRecord())
        return;
    stopWaterfall();
    const double target = clampPath(baseTopPath() + double(m_params->downscanAlongScale) * indx);
    // With no height the factor is 0, so a drag leaves the depth pan as it is.
    const double perPixel = m_params->downscanHeight > 0
                                ? double(m_params->downscanDisplayDistance) / m_params->downscanHeight
                                : 0.0;
    const double pan = std::clamp(m_downPanV + perPixel * indy, -kPanLimit, kPanLimit);
    renderPositioned(target, m_scanPanH, pan, baseScale());
    setPathOff(target);
    setDownPanV(pan);
    refresh();
}

// Pixel of the front frame (what is on screen) at a point of the track.
QPointF ScanDisplayManager::pointPixel(double across, double path) const
{
    // With 0.1 m per pixel, a width of 640 and a shown pan of 5 m, a point 10 m to starboard lands
    // at x = 15 / 0.1 + 320 = 470. fSideDataAt() is the inverse, so the two must change together.
    // Callers check m_params.
    const double scale = m_params->sidescanScale;
    const double w = m_params->sidescanWidth;
    return QPointF((across + m_shownPan) / scale + w / 2.0, (m_params->topPath - path) / scale);
}

QVariantMap ScanDisplayManager::fSideDataAt(double inX, double inY) const
{
    if (!m_params)
        return {};
    const double scale = m_params->sidescanScale;
    // The reverse of pointPixel(): x = 470 in its example gives 150 * 0.1 - 5 = 10 m.
    return {{QStringLiteral("across"), (inX - m_params->sidescanWidth * 0.5) * scale - m_shownPan},
            {QStringLiteral("path"), m_params->topPath - scale * inY}};
}

// Callers must test `valid` before anything else: across and path are already filled in when no
// ping is found near the point.
SeabedPoint ScanDisplayManager::seabedPointAt(double x, double y) const
{
    SeabedPoint out;
    if (!m_params || !m_engine || !std::isfinite(x) || !std::isfinite(y))
        return out;
    const double scale = m_params->sidescanScale;
    out.across = (x - m_params->sidescanWidth * 0.5) * scale - m_shownPan;
    out.path = m_params->topPath - scale * y;
    // The nearest ping counts only within 1 m of the path, or within 4 pixels when that is more: 1
    // m at a scale of 0.1, 2 m at 0.5.
    double altitude = 0.0;
    // Beyond the oldest or the newest ping kept (an image not filled yet) lies no ping.
    if (!m_engine->rowNearPath(out.path, out.row, altitude, out.groundView)
        || std::abs(out.row.pathOffset - out.path) > std::max(1.0, 4.0 * scale))
        return out;
    out.valid = true;
    out.altitude = altitude;
    const double shown = std::abs(out.across);
    const bool haveAltitude = std::isfinite(altitude) && altitude > 0.0;
    // The view shows one kind of range, which is taken as it is; the other is derived from it and
    // needs a finite altitude above 0. Without one it keeps its initial value.
    if (out.groundView) {
        out.ground = shown;
        if (haveAltitude)
            out.slant = Bottom::slantRange(shown, altitude);
    } else {
        out.slant = shown;
        if (haveAltitude)
            out.ground = Bottom::groundRange(shown, altitude);
    }
    return out;
}

QPointF ScanDisplayManager::pixelOf(const SeabedPoint& point) const
{
    if (!m_params)
        return {};
    // A point has a different across distance in the slant and ground views, so the one matching
    // the engine's present correction is used; without an engine that is the slant one.
    return pointPixel(point.acrossIn(m_engine && m_engine->slantCorrection()), point.path);
}

// Stores the current selection with the measurements of `contact` laid over it and returns the new
// id, or -1 when nothing is selected or there is no store. The thumbnail and the saved view come
// from the selection.
int ScanDisplayManager::addSelectedAsContact(const PoiRecord& contact)
{
    if (!m_isSelectPoiPoint || m_select.state != 1 || !m_store)
        return -1;
    PoiRecord poi = m_select;
    poi.bound = 1;
    poi.length = contact.length;
    poi.width = contact.width;
    poi.height = contact.height;
    poi.shadowLength = contact.shadowLength;
    poi.line = contact.line;
    poi.channel = contact.channel;
    poi.chipScale = contact.chipScale;
    poi.chipOrientation = contact.chipOrientation;
    poi.chipHeading = contact.chipHeading;
    poi.chipWidth = contact.chipWidth;
    poi.chipHeight = contact.chipHeight;
    poi.chip = contact.chip;
    // Only a known time or a complete position replaces the selection's own, so a contact measured
    // without them still has the ones from the click.
    if (contact.markedMs > 0)
        poi.markedMs = contact.markedMs;
    if (std::isfinite(contact.latitude) && std::isfinite(contact.longitude)) {
        poi.latitude = contact.latitude;
        poi.longitude = contact.longitude;
    }
    const int id = m_store->addPoi(poi);
    m_select.image.clear();
    setIsSelectPoiPoint(false);
    return id;
}

void ScanDisplayManager::fAddSelectPoi(double inX, double inY)
{
    if (!needRecord() || !m_engine)
        return;
    m_select.image.clear();
    m_select.bound = 1;
    m_select.state = 1;
    // The point is taken on the front frame: the image the operator clicked.
    const double scale = m_params->sidescanScale;
    // Saved so that fLocateToPoi() can bring back this same view, scale included.
    m_select.viewTopPath = m_params->topPath;
    m_select.viewPan = m_shownPan;
    m_select.viewScale = scale;
    const double w = m_params->sidescanWidth;
    const double a = (inX - w * 0.5) * scale - m_shownPan;
    const double p = m_params->topPath - scale * inY;
    m_select.acrossTrack = a;
    m_select.pathOffset = p;

    // The size comes from what the operator typed: keep it a sane number of pixels.
    const auto side = [](double v) {
        return v >= 1.0 ? int(std::min(v, double(kMaxThumbnailSide))) : 1;   // NaN too
    };
    const int tw = side(m_showPoiViewWidth);
    const int th = side(m_showPoiViewHeight);
    m_select.imageWidth = tw;
    m_select.imageHeight = th;
    // Metres per thumbnail pixel: a distance of 20 and a width of 100 give 0.1, so the thumbnail
    // spans 10 m across.
    const double t = m_showPoiDistanceInView * 0.5 / tw;
    m_select.image = QByteArray(qsizetype(tw) * th, '\0');

    // A private record renders into the thumbnail; first with both images off, which
    // only finds the row at the point, then for real with the point at the centre.
    RenderParams copy = *m_params;
    // The engine draws straight into the byte array, so it must not be resized or replaced until
    // the last renderAt() below is done.
    copy.sidescanBuffer = reinterpret_cast<uint8_t*>(m_select.image.data());
    copy.sidescanWidth = tw;
    copy.sidescanHeight = th;
    copy.sidescanEnabled = false;
    copy.downscanEnabled = false;
    // With the point's path as the top, the top fields of the copy now describe the ping at the
    // point. Position, altitude and time have to be read before the second call, which starts
    // higher up and fills them for another row.
    m_engine->renderAt(copy, p, -a, 0.0, t);
    // The target lies on the seabed: in a slant-range view the clicked range is
    // the slant range, so it is brought down to the ground by the ping's altitude.
    double ground = a;
    // Only a slant view with a known altitude is converted; otherwise the clicked range stands.
    // The range works without a sign, so the side is put back afterwards.
    if (!copy.topGroundRange && std::isfinite(copy.topAltitude) && copy.topAltitude > 0.0)
        ground = std::copysign(Bottom::groundRange(std::abs(a), copy.topAltitude), a);
    offsetPosition(copy.topLatitude, copy.topLongitude, copy.topHeading, ground, m_select.latitude,
                   m_select.longitude);
    // Its time is the ping's; when the ping has none, the moment it is stored.
    m_select.markedMs = copy.topReceptionUs > 0 ? copy.topReceptionUs / 1000 : 0;
    qCDebug(lcScan) << "填入poi 点的经纬度：latitude " << m_select.latitude << "longitude" << m_select.longitude;
    copy.sidescanEnabled = true;
    copy.downscanEnabled = true;
    // Half the thumbnail's height is added to the top: with 100 rows at 0.1 m it starts 5 m ahead,
    // which puts the point on row 50. The pan of -a centres it across.
    m_engine->renderAt(copy, p + t * th * 0.5, -a, 0.0, t);

    m_isSelectPoiPoint = false;   // make the setter below notify even on re-selection
    setIsSelectPoiPoint(true);
    setIsSelectActivePoi(false);
    refresh();
    qCDebug(lcScan) << "添加一个poi 点" << a << p;
}

QPointF ScanDisplayManager::fGetSelectPoi()
{
    // (0, 0) stands for no selection. The call is more than a getter: a point that has left the
    // visible image loses its selection further down.
    if (!m_isSelectPoiPoint || !m_params)
        return QPointF(0, 0);
    const QPointF pt = pointPixel(m_select.acrossTrack, m_select.pathOffset);
    const double w = m_side ? m_side->width() : m_params->sidescanWidth;
    const double h = m_side ? m_side->height() : m_params->sidescanHeight;
    if (pt.x() >= 0 && pt.x() <= w && pt.y() >= 0 && pt.y() <= h)
        return pt;
    qCDebug(lcScan) << "选定poi 点超出范围，poi 选点失效";
    setIsSelectPoiPoint(false);
    return QPointF(0, 0);
}

QVariantList ScanDisplayManager::fGetActivePois()
{
    QVariantList out;
    if (!m_store || !m_params)
        return out;
    for (const PoiRecord& poi : m_store->pois()) {
        // Unbound points have a place on the earth but none in the present waterfall, so no pixel
        // can be worked out for them.
        if (!poi.bound)
            continue;
        const QPointF pt = pointPixel(poi.acrossTrack, poi.pathOffset);
        out << QVariantMap{{QStringLiteral("id"), poi.id}, {QStringLiteral("x"), pt.x()}, {QStringLiteral("y"), pt.y()}};
    }
    return out;
}

void ScanDisplayManager::buildMarkers()
{
    m_markers.clear();
    if (!m_params)
        return;
    if (m_store) {
        for (const PoiRecord& poi : m_store->pois()) {
            if (!poi.bound)
                continue;
            const QPointF pt = pointPixel(poi.acrossTrack, poi.pathOffset);
            const int8_t state = (m_isSelectActivePoi && poi.id == m_curActivePoi) ? 3 : 2;
            m_markers.append({poi.id, pt.x(), pt.y(), state});
        }
    }
    // The selection marker is appended even when nothing is selected, with state 0, so the list
    // has at least this entry whenever there is a record, and it comes last.
    const QPointF sel = pointPixel(m_select.acrossTrack, m_select.pathOffset);
    m_markers.append({m_select.id, sel.x(), sel.y(), int8_t(m_isSelectPoiPoint ? 1 : 0)});
}

void ScanDisplayManager::fGetDrawPois()
{
    // Passes new markers without asking for a repaint of both items, which refresh() would do.
    buildMarkers();
    if (m_side)
        m_side->setMarkers(m_markers);
}

void ScanDisplayManager::fAddPoiFromSelected()
{
    // The flag and the state are both checked, because the selected record outlives its selection
    // and could otherwise be stored again.
    if (!m_isSelectPoiPoint || m_select.state != 1) {
        qCDebug(lcScan) << "未选择poi 点，加入poi 失败";
        return;
    }
    m_select.bound = 1;
    if (m_store)
        m_store->addPoi(m_select);
    m_select.image.clear();
    if (m_isSelectPoiPoint)
        setIsSelectPoiPoint(false);
}

void ScanDisplayManager::fRemovePoi(int inId)
{
    if (m_store)
        m_store->removePoi(inId);
    // Removing a point ends the highlighting of the active one, whichever id was removed.
    if (m_isSelectActivePoi) {
        setIsSelectActivePoi(false);
        refresh();
    }
}

void ScanDisplayManager::fLocateToPoi(int inId)
{
    if (!m_store || !m_params || !m_engine)
        return;
    const PoiRecord* poi = m_store->findPoi(inId);
    if (!poi)
        return;
    if (!poi->bound) {
        qCDebug(lcScan) << "不具备空间绑定的poi 不支持定位功能";
        emit sigDialogText(tr("提示"), tr("从文件读取的poi 不支持定位功能"));
        return;
    }
    // The engine drops old rows, so a view whose top lies before the oldest path kept can no
    // longer be drawn.
    if (poi->viewTopPath < m_engine->pathOffLimits().first) {
        qCDebug(lcScan) << "数据已过期，定位失败";
        return;
    }
    // Set before the request and without signals; moves that follow take their path and pan from
    // these fields, so they go on from the point's view.
    m_pathOff = poi->viewTopPath;
    m_scanPanH = poi->viewPan;
    m_downPanV = 0.0;
    renderPositioned(poi->viewTopPath, poi->viewPan, 0.0, poi->viewScale);
    refresh();
}
