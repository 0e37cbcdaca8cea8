/*
 * Paints one sonar picture, sidescan or downscan, as a Qt Quick item and draws the
 * point-of-interest markers on top. Engine and render record are borrowed: both must be set before
 * a picture appears, and detachEngine drops them again. A frame may also arrive already coloured;
 * paint uses that copy while it matches the current palette and buffer size, and otherwise colours
 * the record's 8-bit buffer itself. The setters store display choices in the shared record, while
 * the pan and zoom slots have the engine render with it at once and then request a repaint.
 */
#include "showClass/ShowImage.h"

#include <algorithm>

#include "processClass/DrawingEngine.h"
#include "processClass/RenderParams.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <cmath>

// The oq.frames category starts at warning level, so its debug line for each painted sidescan
// frame appears only when a logging rule enables it.
Q_LOGGING_CATEGORY(lcShowImage, "oq.showimage")
Q_LOGGING_CATEGORY(lcFrames, "oq.frames", QtWarningMsg)

ShowImage::ShowImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // The image is drawn unscaled at the origin; antialiasing only matters for markers.
    setAntialiasing(true);
    // The rendered buffer always covers the whole item, so the item is opaque: the
    // scene graph then copies it instead of blending it. Where nothing can be
    // painted the item shows the window's background colour.
    setOpaquePainting(true);
    setFillColor(QColor(0x00, 0x1d, 0x41));
}

ShowImage::~ShowImage() = default;

void ShowImage::setSonarType(EnSonarType type)
{
    // The signal goes out only on a real change, so a binding that writes the same type back
    // cannot loop.
    if (m_sonarType == type)
        return;
    m_sonarType = type;
    emit sonarTypeChanged();
    qCDebug(lcShowImage) << "设置声纳类型：" << int(type);
}

// A null engine is refused and the current one stays; detachEngine is the way to let go of it.
bool ShowImage::setEngine(DrawingEngine* engine)
{
    if (!engine) {
        qCCritical(lcShowImage) << "设置数据引擎失败";
        return false;
    }
    m_engine = engine;
    return true;
}

bool ShowImage::setRenderParams(RenderParams* params)
{
    if (!params) {
        qCCritical(lcShowImage) << "设置数据信息失败";
        return false;
    }
    // Replacing one record by another keeps the existing connections instead of adding a second
    // set.
    const bool first = m_params == nullptr;
    m_params = params;
    if (first) {
        connect(this, &QQuickItem::widthChanged, this, [this] {
            if (!m_params)
                qCDebug(lcShowImage) << "图像信息结构体为空，设置宽失败";
        });
        connect(this, &QQuickItem::heightChanged, this, &ShowImage::onHeightChanged);
    }
    return true;
}

// The name records which palette the image was coloured with, so paint can tell when it is out of
// date. A null image clears the copy and sends paint back to the 8-bit buffer.
void ShowImage::setColouredFrame(const QImage& image, int colourName)
{
    m_coloured = image;
    m_colouredName = image.isNull() ? -1 : colourName;
}

// Must run while the engine and record still exist. Afterwards paint returns early, so the
// requested repaint leaves just the fill colour.
void ShowImage::detachEngine()
{
    setColouredFrame(QImage(), -1);
    m_engine = nullptr;
    m_params = nullptr;
    update();
}

void ShowImage::onHeightChanged()
{
    // The display manager stores the new height together with the buffer of that
    // size; storing it here first would let a rendering write past the old buffer.
    if (!m_params)
        qCDebug(lcShowImage) << "图像信息结构体为空，设置高失败";
}

// Common guard of the slots that use the record. None passes as well, and the slots then take
// their sidescan branch, since they test for DownScan alone.
bool ShowImage::slotReady() const
{
    if (!m_params) {
        qCDebug(lcShowImage) << "存储图像信息的结构体为空，不进行任何操作";
        return false;
    }
    if (m_sonarType != None && m_sonarType != Sidescan && m_sonarType != DownScan) {
        qCDebug(lcShowImage) << "图像类型错误，当前只有侧扫和下扫的显示逻辑";
        return false;
    }
    return true;
}

void ShowImage::fSetColorTable(ColorTable::colorName inColorTable)
{
    if (!ColorTable::isValid(int(inColorTable))) {
        qCWarning(lcShowImage) << "无效的颜色表，保持当前颜色表：" << int(inColorTable);
        return;
    }
    // The coloured copy need not be cleared here: its palette name no longer matches, so the next
    // paint colours the 8-bit buffer with the new table at once.
    m_colorTable = inColorTable;
    update();
}

void ShowImage::fSetBrightness(int inBrightness)
{
    qCDebug(lcShowImage) << "设置亮度：" << int(m_sonarType) << inBrightness;
    if (!slotReady())
        return;
    if (m_sonarType == DownScan) {
        m_params->downscanBrightnessStep = int8_t(inBrightness);
    } else {
        if (m_sonarType == None)
            qCDebug(lcShowImage) << "未设置声纳类型，不进行任何操作";
        m_params->sidescanBrightnessStep = int8_t(inBrightness);
    }
    // This repaints the existing pixels. Brightness and contrast are not applied in paint, so a
    // new value can show only in a frame rendered after it was stored.
    update();
}

void ShowImage::fSetContrast(double inContrast)
{
    qCDebug(lcShowImage) << "设置对比度：" << int(m_sonarType) << inContrast;
    if (!slotReady())
        return;
    if (m_sonarType == DownScan)
        m_params->downscanGamma = float(inContrast);
    else
        m_params->sidescanGamma = float(inContrast);
    update();
}

void ShowImage::fSetDownscanDisplayDist(int inDisplayDist)
{
    if (m_sonarType != DownScan) {
        qCDebug(lcShowImage) << "只有下扫可以设置显示距离，当前声纳设置无效：" << int(m_sonarType);
        return;
    }
    if (!m_params) {
        qCDebug(lcShowImage) << "绘图结构体为空，设置下扫显示距离无效";
        return;
    }
    m_params->downscanDisplayDistance = float(inDisplayDist);
    update();
}

double ShowImage::fGetImgRes()
{
    if (!slotReady())
        return width() / 10.0;
    return m_params->sidescanScale;
}

void ShowImage::fPanH(bool isAddOrSub)
{
    if (!slotReady() || !m_engine)
        return;
    // One step is a tenth of the visible extent: 1000 pixels at a scale of 0.05 cover 50, so the
    // pan moves by 5.
    const double step = m_sonarType == DownScan
                            ? m_params->downscanWidth * double(m_params->downscanAlongScale) * 0.1
                            : m_params->sidescanWidth * double(m_params->sidescanScale) * 0.1;
    m_panH += isAddOrSub ? step : -step;
    setColouredFrame(QImage(), -1);   // the 8-bit image is redrawn below
    m_engine->renderAt(*m_params, m_panV, 0.0, m_panH, m_params->sidescanScale);
    update();
    qCDebug(lcShowImage) << "距离m_panH：" << m_panH;
}

void ShowImage::fPanV(bool isAddOrSub)
{
    if (!slotReady() || !m_engine)
        return;
    const double step = m_sonarType == DownScan
                            ? m_params->downscanHeight * double(m_params->downscanAlongScale) * 0.1
                            : m_params->sidescanHeight * double(m_params->sidescanScale) * 0.1;
    m_panV += isAddOrSub ? step : -step;
    // Without this, paint would still find a copy of the right size and palette and show the view
    // from before the pan.
    setColouredFrame(QImage(), -1);
    m_engine->renderAt(*m_params, m_panV, m_panH, 0.0, m_params->sidescanScale);
    update();
    qCDebug(lcShowImage) << "距离m_panV：" << m_panV;
}

void ShowImage::fZoom(bool isAddOrSub, int x, int y)
{
    if (!slotReady() || !m_engine)
        return;
    const double z = m_params->sidescanScale;
    // The two factors are not inverse: zooming in and then out ends at 0.9 * 1.1 = 0.99 of the
    // starting scale.
    const double s = isAddOrSub ? z * 0.9 : z * 1.1;
    // Shifts the view by as much as the distance to the cursor changes, measured from the centre
    // column across and from the top edge along. With z = 0.1, s = 0.09, a width of 1000 and x =
    // 900, the 400 pixels from the centre shrink from 40 to 36, so the pan drops by 4.
    m_panH -= (z - s) * (x - width() / 2.0);
    m_panV -= (z - s) * y;
    m_zoom = s;
    qCDebug(lcShowImage) << "x:" << x << "zoom:" << m_zoom << "panH:" << m_panH << "panV:" << m_panV;
    setColouredFrame(QImage(), -1);
    m_engine->renderAt(*m_params, m_panV, m_panH, 0.0, s);
    update();
}

void ShowImage::paint(QPainter* painter)
{
    if (!m_engine) {
        qCDebug(lcShowImage) << "未设置图像引擎，不绘制图像" << int(m_sonarType);
        return;
    }
    if (!m_params) {
        qCDebug(lcShowImage) << "图像信息未空，不绘制图像";
        return;
    }
    if (m_sonarType == None) {
        qCDebug(lcShowImage) << "未设置声纳类型，不绘制图像";
        return;
    }
    if (width() <= 1 || height() <= 1) {
        qCDebug(lcShowImage) << "宽或高小于等于0，不绘制";
        return;
    }
    const uint8_t* buffer = nullptr;
    int w = 0;
    int h = 0;
    if (m_sonarType == Sidescan) {
        if (!m_params->sidescanEnabled) {
            qCDebug(lcShowImage) << "侧扫图像没有数据，不进行绘制";
            return;
        }
        // Pointer and size must come from the same record. The item's own size can already be
        // newer than the buffer, and wrapping the buffer with it would misplace lines or read past
        // the end.
        buffer = m_params->sidescanBuffer;
        w = m_params->sidescanWidth;
        h = m_params->sidescanHeight;
    } else if (m_sonarType == DownScan) {
        if (!m_params->downscanEnabled) {
            qCDebug(lcShowImage) << "下扫图像没有数据，不进行绘制";
            return;
        }
        buffer = m_params->downscanBuffer;
        w = m_params->downscanWidth;
        h = m_params->downscanHeight;
    } else {
        qCDebug(lcShowImage) << "图像类型错误，当前只有侧扫和下扫的显示逻辑";
        return;
    }
    if (!buffer || w <= 0 || h <= 0) {
        qCDebug(lcShowImage) << "图像数据指针为nullptr 或者宽高为0";
        return;
    }
    if (!m_coloured.isNull() && m_colouredName == int(m_colorTable) && m_coloured.width() == w
        && m_coloured.height() == h) {
        // Coloured on the rendering thread: a plain copy.
        painter->drawImage(QPointF(0, 0), m_coloured);
    } else {
        // Wrap the engine's buffer (lines of exactly w bytes) without copying it.
        QImage image(buffer, w, h, w, QImage::Format_Indexed8);
        image.setColorTable(ColorTable::table(m_colorTable));
        painter->drawImage(QPointF(0, 0), image);
    }

    // Reports the first picture that holds any non-zero pixel. Once the flag is set the scan is
    // skipped; until then an all-zero buffer is searched in full at each paint.
    if (!m_sonarPixelsSeen
        && std::any_of(buffer, buffer + size_t(w) * size_t(h), [](uint8_t v) { return v != 0; })) {
        m_sonarPixelsSeen = true;
        emit sonarPixelsPainted();
    }

    for (const PoiMarker& m : m_markers)
        drawMarker(painter, m);
    if (m_sonarType == Sidescan)
        qCDebug(lcFrames) << "sidescan painted";
}

// State 1 is a plain red circle around the point; 2 and 3 are a numbered pin, green or red, whose
// tip is the point. Other states draw nothing.
void ShowImage::drawMarker(QPainter* painter, const PoiMarker& m) const
{
    if (m.state == 1) {
        painter->setPen(QPen(Qt::red, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QPointF(m.x, m.y), 10, 10);
        return;
    }
    if (m.state != 2 && m.state != 3)
        return;
    const QColor colour = m.state == 3 ? QColor(Qt::red) : QColor(Qt::green);
    painter->setPen(QPen(colour, 2));
    painter->setBrush(Qt::NoBrush);
    const double len = 30.0;
    // Screen y grows downwards, so negative angles point up. Both strokes start at the point and
    // end about 7.8 pixels to either side and 29 above it, just inside the ring centred 36 above.
    for (double deg : {-105.0, -75.0}) {
        const double r = deg * M_PI / 180.0;
        painter->drawLine(QPointF(m.x, m.y), QPointF(m.x + len * std::cos(r), m.y + len * std::sin(r)));
    }
    painter->drawEllipse(QPointF(m.x, m.y - 36.0), 14, 14);

    QFont font = painter->font();
    font.setWeight(QFont::Bold);
    font.setPointSize(14);
    painter->setFont(font);
    // The box spans 46 to 26 pixels above the point, which centres the number in the ring.
    const QRectF box(m.x - 20, m.y - 46, 40, 20);
    const QString text = QString::number(m.id);
    painter->setPen(QPen(Qt::black, 3));
    painter->drawText(box, Qt::AlignCenter, text);
    painter->setPen(QPen(colour, 1));
    painter->drawText(box, Qt::AlignCenter, text);
}
