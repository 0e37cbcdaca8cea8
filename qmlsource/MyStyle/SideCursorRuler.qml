import QtQuick

// Measuring line over the sidescan image: click, move, click. Its ends are kept
// as data (across and along the track), so the line moves with what it measures
// while the waterfall scrolls.
Item {
    id: tool
    property real resolution: 0
    // The display manager: turns image points into data and back.
    property var manager: null
    property int m_state: 0      // 0 idle, 1 measuring, 2 fixed
    property point m_p1: Qt.point(0, 0)
    property point m_p2: Qt.point(0, 0)
    property var m_d1: null
    property var m_d2: null
    z: 1000

    function fData(x, y) {
        var d = manager ? manager.fSideDataAt(x, y) : null;
        return d && d.path !== undefined ? d : null;
    }
    function fPixel(d, fallback) {
        return manager && d ? manager.fSidePixelOf(d.across, d.path) : fallback;
    }
    function fLength() {
        if (m_d1 && m_d2 && m_state === 2) {
            var da = m_d2.across - m_d1.across, dp = m_d2.path - m_d1.path;
            return Math.sqrt(da * da + dp * dp);
        }
        var dx = m_p2.x - m_p1.x, dy = m_p2.y - m_p1.y;
        return Math.sqrt(dx * dx + dy * dy) * resolution;
    }
    // A new frame on the screen: the ends follow their data.
    function fFollowData() {
        if (m_state === 0)
            return;
        m_p1 = fPixel(m_d1, m_p1);
        if (m_state === 2)
            m_p2 = fPixel(m_d2, m_p2);
        canvas.requestPaint();
    }
    Connections {
        target: tool.manager
        ignoreUnknownSignals: true
        function onFrameShown() { tool.fFollowData(); }
    }
    function fDecimals() {
        return resolution > 0 ? Math.max(0, Math.ceil(-Math.log(resolution) / Math.LN10)) : 0;
    }
    function fClick(x, y) {
        if (m_state === 1) {
            m_p2 = Qt.point(x, y);
            m_d2 = fData(x, y);
            m_state = 2;
        } else {
            m_p1 = Qt.point(x, y);
            m_p2 = Qt.point(x, y);
            m_d1 = fData(x, y);
            m_d2 = null;
            m_state = 1;
        }
        canvas.requestPaint();
    }
    onResolutionChanged: canvas.requestPaint()

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: function(mouse) { tool.fClick(mouse.x, mouse.y); }
        onPositionChanged: function(mouse) {
            if (tool.m_state === 1) {
                tool.m_p2 = Qt.point(mouse.x, mouse.y);
                canvas.requestPaint();
            }
        }
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d");
            ctx.reset();
            if (tool.m_state === 0)
                return;
            ctx.strokeStyle = tool.m_state === 1 ? "#66AEE8" : "#FFD700";
            ctx.lineWidth = 1;
            ctx.beginPath();
            ctx.moveTo(tool.m_p1.x, tool.m_p1.y);
            ctx.lineTo(tool.m_p2.x, tool.m_p2.y);
            ctx.stroke();
            var label = tool.fLength().toFixed(tool.fDecimals()) + "m";
            ctx.font = "12px sans-serif";
            ctx.fillStyle = "white";
            ctx.textBaseline = "middle";
            var w = ctx.measureText(label).width;
            var lx = Math.min(tool.m_p2.x + 6, width - w - 1);
            var ly = Math.max(8, Math.min(height - 8, tool.m_p2.y));
            ctx.fillText(label, Math.max(0, lx), ly);
        }
    }
}
