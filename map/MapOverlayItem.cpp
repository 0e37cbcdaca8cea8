#include "map/MapOverlayItem.h"

#include "map/TileMapItem.h"

MapOverlayItem::MapOverlayItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, true);
}

TileMapItem* MapOverlayItem::map()
{
    // The parent can be set in the constructor, where itemChange() is not yet
    // ours, so the connection is made on first use as well. The cast is checked
    // on every call: while the map is being destroyed it is no map any more.
    auto* parentMap = qobject_cast<TileMapItem*>(parentItem());
    if (static_cast<QQuickItem*>(parentMap) != m_connectedTo.data()) {
        if (m_viewConnection)
            disconnect(m_viewConnection);
        m_connectedTo = parentMap;
        if (parentMap)
            m_viewConnection = connect(parentMap, &TileMapItem::viewChanged, this, [this] { place(); });
    }
    return parentMap;
}

void MapOverlayItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        place();
}

bool MapOverlayItem::coverMap()
{
    TileMapItem* m = map();
    if (!m) {
        setSize(QSizeF(0, 0));
        return false;
    }
    setPosition(QPointF(0, 0));
    setSize(QSizeF(m->width(), m->height()));
    update();
    return true;
}
