#pragma once
// Paints one rendered sonar image (sidescan or downscan) from the shared render
// record through the selected palette, with point-of-interest markers on top.
// The record's buffers are the front frame: the rendering thread never writes
// them (it draws into the display manager's back buffers), and they change only
// on the UI thread, between paints.

#include "showClass/ColorTable.h"
#include "showClass/PoiMarker.h"

#include <QImage>
#include <QLoggingCategory>
#include <QQuickPaintedItem>

// Display trace: one line per display tick, per frame put on screen and per
// sidescan paint. Off unless enabled ("oq.frames.debug=true" in QT_LOGGING_RULES);
// when off, each costs a flag test.
Q_DECLARE_LOGGING_CATEGORY(lcFrames)

class DrawingEngine;
struct RenderParams;

// QQuickItem already carries the QML parser-status interface.
class ShowImage : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(EnSonarType sonarType READ sonarType WRITE setSonarType NOTIFY sonarTypeChanged)
public:
    enum EnSonarType { None = 0, Sidescan = 1, DownScan = 2 };
    Q_ENUM(EnSonarType)

    explicit ShowImage(QQuickItem* parent = nullptr);
    ~ShowImage() override;

    EnSonarType sonarType() const { return m_sonarType; }
    void setSonarType(EnSonarType type);

    // Called once by the display manager. A null argument is a programming error:
    // it is logged as critical and refused, and the item then paints nothing.
    bool setEngine(DrawingEngine* engine);
    bool setRenderParams(RenderParams* params);
    // Forgets the engine and the render record (their owner is about to delete them).
    void detachEngine();
    void setMarkers(const PoiMarkerList& markers) { m_markers = markers; }
    // The front image already coloured through palette `colourName` (RGB32, same
    // size as the record's buffer), or a null image. Painting uses it while the
    // palette is the item's; otherwise it colours the 8-bit buffer itself.
    void setColouredFrame(const QImage& image, int colourName);
    const PoiMarkerList& markers() const { return m_markers; }
    // The coloured front image as set last (what the item shows under its markers).
    const QImage& colouredFrame() const { return m_coloured; }
    ColorTable::colorName colorTable() const { return m_colorTable; }

    void paint(QPainter* painter) override;

public slots:
    void fSetColorTable(ColorTable::colorName inColorTable);
    void fSetBrightness(int inBrightness);
    void fSetContrast(double inContrast);
    void fSetDownscanDisplayDist(int inDisplayDist);
    double fGetImgRes();
    void fPanH(bool isAddOrSub);
    void fPanV(bool isAddOrSub);
    void fZoom(bool isAddOrSub, int x, int y);

signals:
    void sonarTypeChanged();
    // Once, the first time a painted image holds sonar pixels (any non-zero
    // palette index: the engine clears where it has no data).
    void sonarPixelsPainted();

private:
    // Checks shared by the slots: a record and a known image type.
    bool slotReady() const;
    void drawMarker(QPainter* painter, const PoiMarker& m) const;
    void onHeightChanged();

    PoiMarkerList m_markers;
    QImage m_coloured;
    int m_colouredName = -1;
    double m_panH = 0.0;
    double m_panV = 0.0;
    double m_zoom = 0.0;
    EnSonarType m_sonarType = None;
    bool m_sonarPixelsSeen = false;   // painting thread only
    DrawingEngine* m_engine = nullptr;
    RenderParams* m_params = nullptr;
    ColorTable::colorName m_colorTable = ColorTable::Orange;
};
