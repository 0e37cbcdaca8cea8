#pragma once
// Base of the items drawn over a TileMapItem (their parent item): finds the map
// and calls place() whenever its view changes (centre, zoom, size) or the item
// is moved to another parent.

#include <QPointer>
#include <QQuickPaintedItem>

class TileMapItem;

class MapOverlayItem : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit MapOverlayItem(QQuickItem* parent = nullptr);

protected:
    // The parent map, or null while the parent is no map.
    TileMapItem* map();
    // Sets the item's geometry for the map's current view and asks for a repaint.
    virtual void place() = 0;
    // place() for an item that covers the whole map: the item takes the map's
    // size (none without a map) and repaints. False while there is no map.
    bool coverMap();
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<QQuickItem> m_connectedTo;
    QMetaObject::Connection m_viewConnection;
};
