import QtQuick

// The map's double-press-and-drag area; the target provides fPanByDrag(dx, dy).
ClickDragMouseArea {
    property var target: null
    onDragMoved: function(dx, dy) {
        if (target && target.fPanByDrag)
            target.fPanByDrag(dx, dy);
    }
}
