import QtQuick

// Tells a single click from a double-press-and-drag: a press starts a 250 ms
// wait; a second press within it starts dragging (every move reports the
// movement since the previous position); when the wait ends with no drag the
// first press counts as a single click.
MouseArea {
    id: area
    property int m_clickWaitMs: 250
    property bool m_clickPending: false
    property bool m_dragging: false
    property real m_pressX: 0
    property real m_pressY: 0
    property real m_lastX: 0
    property real m_lastY: 0

    signal singleClicked(real x, real y)
    signal dragMoved(real dx, real dy)

    acceptedButtons: Qt.LeftButton

    onPressed: function(mouse) {
        if (!m_clickPending) {
            m_pressX = mouse.x;
            m_pressY = mouse.y;
            m_clickPending = true;
            clickTimer.restart();
        } else {
            clickTimer.stop();
            m_clickPending = false;
            m_dragging = true;
            m_lastX = mouse.x;
            m_lastY = mouse.y;
        }
    }
    onPositionChanged: function(mouse) {
        if (!m_dragging)
            return;
        var dx = mouse.x - m_lastX;
        var dy = mouse.y - m_lastY;
        m_lastX = mouse.x;
        m_lastY = mouse.y;
        dragMoved(dx, dy);
    }
    onReleased: m_dragging = false
    onCanceled: m_dragging = false

    Timer {
        id: clickTimer
        interval: area.m_clickWaitMs
        repeat: false
        onTriggered: {
            if (area.m_clickPending && !area.m_dragging) {
                area.m_clickPending = false;
                area.singleClicked(area.m_pressX, area.m_pressY);
            }
            area.m_clickPending = false;
        }
    }
}
