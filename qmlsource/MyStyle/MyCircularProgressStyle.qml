import QtQuick

// Pie mark of a running operation, starting at the top.
Canvas {
    id: canvas
    property real m_process: 0
    width: 60
    height: 60
    rotation: -90
    visible: m_process < 0.98 && m_shown
    // Hidden until a progress is first set.
    property bool m_shown: false
    onM_processChanged: {
        m_shown = true;
        requestPaint();
    }
    onPaint: {
        var ctx = getContext("2d");
        ctx.reset();
        var p = Math.max(0, Math.min(1, m_process));
        if (p <= 0)
            return;
        var cx = width / 2, cy = height / 2;
        ctx.fillStyle = "#001d41";
        ctx.beginPath();
        ctx.moveTo(cx, cy);
        ctx.arc(cx, cy, width * 0.3, 0, p * 2 * Math.PI, false);
        ctx.closePath();
        ctx.fill();
    }
}
