#pragma once
// A line or polygon of coordinates drawn over a TileMapItem (its parent item).
// The item covers only the visible part of its path, so an empty or off-screen
// path costs nothing when the map moves; points are kept in Mercator units and
// placed with a scale and an offset per paint.

#include "map/MapOverlayItem.h"

#include <QColor>
#include <QVariantList>

#include <vector>

class TileMapItem;

class MapPathItem : public MapOverlayItem
{
    Q_OBJECT
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(int pathLength READ pathLength NOTIFY pathChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY styleChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY styleChanged)
    Q_PROPERTY(bool closed READ closed WRITE setClosed NOTIFY styleChanged)

public:
    explicit MapPathItem(QQuickItem* parent = nullptr);

    QVariantList path() const;
    // The path as a list of { latitude, longitude } maps, built once per call.
    // Script code that walks a whole path uses this: indexing the `path`
    // property from script reads the property again for every element.
    Q_INVOKABLE QVariantList plainPath() const;
    void setPath(const QVariantList& path);
    int pathLength() const { return int(m_unit.size()); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double w);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor& c);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& c);
    bool closed() const { return m_closed; }
    void setClosed(bool c);

    // Points of the path in the map item's pixels (for tests and tools).
    Q_INVOKABLE QVariantList screenPoints();

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void styleChanged();

private:
    struct Unit
    {
        double x;
        double y;
        double lat;
        double lon;
    };
    void place() override;

    std::vector<Unit> m_unit;
    double m_lineWidth = 1;
    QColor m_lineColor = Qt::black;
    QColor m_fillColor = Qt::transparent;
    bool m_closed = false;
};
