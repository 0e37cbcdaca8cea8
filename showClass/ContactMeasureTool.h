#pragma once
// The sidescan view's measuring tool for contacts: the operator drags across an
// object for its length, across it again for its width and, optionally, along
// its shadow; the figures are ground metres whatever the view shows (slant or
// ground range, any zoom or pan), and the height above the seabed follows from
// the shadow. "Save contact" makes a point of interest that carries them.
//
// The drags' ends are kept as seabed points (the ping, its altitude, the range
// both ways), so a line stays on what it measures while the waterfall scrolls and
// its figure never changes with the view. The QML side decides which drag comes
// next (MeasureLogic.js); this object places the ends and measures.

#include "showClass/SeabedPoint.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <array>

#include "showClass/ScanDisplayManager.h"

class ContactMeasureTool : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ScanDisplayManager* manager READ manager WRITE setManager NOTIFY managerChanged)
    // Ground metres; NaN while not measured (the QML shows "-").
    Q_PROPERTY(double lengthM READ lengthM NOTIFY figuresChanged)
    Q_PROPERTY(double widthM READ widthM NOTIFY figuresChanged)
    Q_PROPERTY(double shadowM READ shadowM NOTIFY figuresChanged)
    Q_PROPERTY(double heightM READ heightM NOTIFY figuresChanged)

public:
    enum Segment { Length = 0, Width = 1, Shadow = 2, SegmentCount = 3 };
    Q_ENUM(Segment)

    explicit ContactMeasureTool(QObject* parent = nullptr);

    ScanDisplayManager* manager() const { return m_manager; }
    void setManager(ScanDisplayManager* manager);

    double lengthM() const { return m_figures[Length]; }
    double widthM() const { return m_figures[Width]; }
    double shadowM() const { return m_figures[Shadow]; }
    double heightM() const { return m_height; }

    // Puts end 0 or 1 of a drag at (x, y) of the shown sidescan image. False (the
    // end left as it was) when no ping lies there.
    Q_INVOKABLE bool fSetEnd(int segment, int end, double x, double y);
    Q_INVOKABLE bool fHasSegment(int segment) const;
    // Where an end lies on the image now.
    Q_INVOKABLE QPointF fEndPixel(int segment, int end) const;
    Q_INVOKABLE void fClearSegment(int segment);
    Q_INVOKABLE void fClear();
    // Stores the measured object as a point of interest at the middle of its
    // length drag: position, ping time, line, channel, thumbnail and figures. The
    // drags are cleared for the next object. Returns the new id, or -1 with
    // sigRefused telling why (no length measured, the point off the image).
    Q_INVOKABLE int fSaveContact();

signals:
    void managerChanged();
    void figuresChanged();
    void sigSaved(int id);
    void sigRefused(QString why);

private:
    struct Drag {
        SeabedPoint end[2];
        bool has(int e) const { return end[e].valid; }
        bool complete() const { return end[0].valid && end[1].valid; }
    };
    void measure();
    // The contact's image chip from the pings around it (none when they have no
    // samples or no place).
    void makeChip(const SeabedPoint& centre, PoiRecord& poi) const;
    static constexpr int kChipMaxPings = 1500;

    QPointer<ScanDisplayManager> m_manager;
    std::array<Drag, SegmentCount> m_drags;
    std::array<double, SegmentCount> m_figures{SeabedPoint::kUnknown, SeabedPoint::kUnknown, SeabedPoint::kUnknown};
    double m_height = SeabedPoint::kUnknown;
};
