import QtQuick
import QtQuick.Controls

// Popup of a view button: opens above the button, centred on it. After it
// closes it refuses to open for 200 ms, so the very click that closed it (a
// press outside, on the button) does not open it again.
Popup {
    id: popup
    property Item anchorItem: parent
    property bool m_reopenBlocked: false
    property int m_reopenBlockMs: 200

    padding: 0
    background: Item {}
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    x: anchorItem ? (anchorItem.width - width) / 2 : 0
    y: -height - 4

    function fToggle() {
        if (visible) {
            close();
            return false;
        }
        if (m_reopenBlocked)
            return false;
        open();
        return true;
    }

    onClosed: {
        m_reopenBlocked = true;
        reopenTimer.restart();
    }

    Timer {
        id: reopenTimer
        interval: popup.m_reopenBlockMs
        onTriggered: popup.m_reopenBlocked = false
    }
}
