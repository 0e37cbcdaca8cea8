import QtQuick

// Position of the sidescan view in the recorded track, at the image's right edge.
Rectangle {
    id: bar
    property real uiScale: 1.0
    property real imageHeight: height
    readonly property var m: cCppScanDisplayManager
    readonly property real m_total: m ? m.pathOffEnd - m.pathOffBegin : 0
    readonly property real m_visible: m ? imageHeight * m.scanZoom : 0
    readonly property bool m_canScroll: m_total > m_visible
    readonly property real m_travel: height - handle.height

    width: 10 * uiScale
    opacity: 0.3
    color: "#2A2A2A"

    function fPlaceHandle() {
        if (dragArea.drag.active || !m || !(m_total > 0))
            return;
        var q = (m.pathOff - m.pathOffBegin) / m_total;
        q = Math.max(0, Math.min(1, q));
        handle.y = (1 - q) * m_travel;
    }

    Connections {
        target: bar.m
        function onPathOffBeginChanged() { bar.fPlaceHandle(); }
        function onPathOffEndChanged() { bar.fPlaceHandle(); }
        function onPathOffChanged() { bar.fPlaceHandle(); }
    }

    Rectangle {
        id: handle
        width: parent.width
        height: bar.m_canScroll ? Math.max(20, bar.m_visible / bar.m_total * bar.height) : bar.height
        color: bar.m_canScroll ? "#6FA8DC" : "#444444"
        border.color: bar.m_canScroll ? "transparent" : "grey"
        border.width: bar.m_canScroll ? 0 : 1
        onHeightChanged: if (!bar.m_canScroll) y = 0
        MouseArea {
            id: dragArea
            anchors.fill: parent
            enabled: bar.m_canScroll
            property real m_lastY: 0
            onPressed: function(mouse) { m_lastY = mapToItem(bar, mouse.x, mouse.y).y; }
            onPositionChanged: function(mouse) {
                if (!pressed || bar.m_travel <= 0 || !(bar.m.scanZoom > 0))
                    return;
                var yNow = mapToItem(bar, mouse.x, mouse.y).y;
                var dy = yNow - m_lastY;
                m_lastY = yNow;
                handle.y = Math.max(0, Math.min(bar.m_travel, handle.y + dy));
                bar.m.fSidePanByDrag(0, -dy / bar.m_travel * bar.m_total / bar.m.scanZoom);
            }
        }
    }
}
