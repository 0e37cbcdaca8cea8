import QtQuick

// Resize frame over a target: 5-pixel edge and corner regions change the
// target's geometry, keeping it inside its parent and at least the minimum size.
Item {
    id: frame
    property Item target: parent
    property real mouseRegion: 5
    property real minimumWidth: 50
    property real minimumHeight: 50
    property bool onlyDragRightSide: false
    anchors.fill: target

    function f_apply(left, top, right, bottom) {
        var p = target.parent;
        var pw = p ? p.width : Number.MAX_VALUE;
        var ph = p ? p.height : Number.MAX_VALUE;
        left = Math.max(0, left);
        top = Math.max(0, top);
        right = Math.min(pw, right);
        bottom = Math.min(ph, bottom);
        if (right - left < minimumWidth) {
            if (left !== target.x) left = right - minimumWidth; else right = left + minimumWidth;
        }
        if (bottom - top < minimumHeight) {
            if (top !== target.y) top = bottom - minimumHeight; else bottom = top + minimumHeight;
        }
        target.x = left;
        target.y = top;
        target.width = right - left;
        target.height = bottom - top;
    }

    component Edge: MouseArea {
        property bool moveLeft: false
        property bool moveTop: false
        property bool moveRight: false
        property bool moveBottom: false
        property point startPos
        property rect startRect
        hoverEnabled: true
        onPressed: function(mouse) {
            var g = mapToItem(frame.target.parent, mouse.x, mouse.y);
            startPos = Qt.point(g.x, g.y);
            startRect = Qt.rect(frame.target.x, frame.target.y, frame.target.width, frame.target.height);
        }
        onPositionChanged: function(mouse) {
            if (!pressed)
                return;
            var g = mapToItem(frame.target.parent, mouse.x, mouse.y);
            var dx = g.x - startPos.x, dy = g.y - startPos.y;
            var l = startRect.x, t = startRect.y, r = startRect.x + startRect.width, b = startRect.y + startRect.height;
            if (moveLeft) l += dx;
            if (moveTop) t += dy;
            if (moveRight) r += dx;
            if (moveBottom) b += dy;
            frame.f_apply(l, t, r, b);
        }
    }

    Edge { visible: !frame.onlyDragRightSide; x: 0; y: frame.mouseRegion; width: frame.mouseRegion; height: frame.height - 2 * frame.mouseRegion; moveLeft: true; cursorShape: Qt.SizeHorCursor }
    Edge { x: frame.width - frame.mouseRegion; y: frame.mouseRegion; width: frame.mouseRegion; height: frame.height - 2 * frame.mouseRegion; moveRight: true; cursorShape: Qt.SizeHorCursor }
    Edge { visible: !frame.onlyDragRightSide; x: frame.mouseRegion; y: 0; width: frame.width - 2 * frame.mouseRegion; height: frame.mouseRegion; moveTop: true; cursorShape: Qt.SizeVerCursor }
    Edge { visible: !frame.onlyDragRightSide; x: frame.mouseRegion; y: frame.height - frame.mouseRegion; width: frame.width - 2 * frame.mouseRegion; height: frame.mouseRegion; moveBottom: true; cursorShape: Qt.SizeVerCursor }
    Edge { visible: !frame.onlyDragRightSide; x: 0; y: 0; width: frame.mouseRegion; height: frame.mouseRegion; moveLeft: true; moveTop: true; cursorShape: Qt.SizeFDiagCursor }
    Edge { visible: !frame.onlyDragRightSide; x: frame.width - frame.mouseRegion; y: 0; width: frame.mouseRegion; height: frame.mouseRegion; moveRight: true; moveTop: true; cursorShape: Qt.SizeBDiagCursor }
    Edge { visible: !frame.onlyDragRightSide; x: 0; y: frame.height - frame.mouseRegion; width: frame.mouseRegion; height: frame.mouseRegion; moveLeft: true; moveBottom: true; cursorShape: Qt.SizeBDiagCursor }
    Edge { visible: !frame.onlyDragRightSide; x: frame.width - frame.mouseRegion; y: frame.height - frame.mouseRegion; width: frame.mouseRegion; height: frame.mouseRegion; moveRight: true; moveBottom: true; cursorShape: Qt.SizeFDiagCursor }
}
