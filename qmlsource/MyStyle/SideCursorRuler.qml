import QtQuick

// Measuring line over the sidescan image: click, move, click.
Item {
    id: tool
    property real resolution: 0
    property int m_state: 0      // 0 idle, 1 measuring, 2 fixed
    property point m_p1: Qt.point(0, 0)
    property point m_p2: Qt.point(0, 0)
    z: 1000

    function fLength() {
        var dx = m_p2.x - m_p1.x, dy = m_p2.y - m_p1.y;
        return Math.sqrt(dx * dx + dy * dy) * resolution;
    }
    function fDecimals() {
        return resolution > 0 ? Math.max(0, Math.ceil(-Math.log(resolution) / Math.LN10)) : 0;
    }
    function fClick(x, y) {
        if (m_state === 1) {
            m_p2 = Qt.point(x, y);
            m_state = 2;
        } else {
            m_p1 = Qt.point(x, y);
            m_p2 = Qt.point(x, y);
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
