import QtQuick
import QtQuick.Controls

// The eight palettes as gradient swatches; the chosen one goes to the target item.
// The operator's choice is kept in the settings file under `settingsKey`; in night
// mode the view shows the dim night palette, and the day choice comes back after.
MyPopupBase {
    id: popup
    property real uiScale: 1.0
    property var target: null
    property string settingsKey: ""
    property int m_currentIndex: 1
    // The palette outside night mode: the operator's choice, or the start button's.
    property int m_dayIndex: 1
    readonly property int m_nightIndex: 7
    readonly property bool m_night: typeof c_cppInformationCenter !== "undefined" && !!c_cppInformationCenter.nightMode

    readonly property var m_stops: [
        [[0, 0, 0, 0], [0.167, 42, 42, 42], [0.333, 85, 85, 85], [0.5, 127, 127, 127], [0.667, 170, 170, 170], [0.833, 212, 212, 212], [1, 255, 255, 255]],
        [[0, 0, 0, 0], [127 / 255, 242, 154, 0], [159 / 255, 255, 240, 198], [1, 255, 255, 255]],
        [[0, 1, 1, 1], [80 / 255, 207, 29, 17], [160 / 255, 206, 173, 26], [1, 253, 234, 25]],
        [[0, 1, 7, 0], [80 / 255, 84, 122, 0], [160 / 255, 205, 222, 45], [1, 255, 255, 255]],
        [[0, 0, 5, 19], [80 / 255, 0, 122, 190], [160 / 255, 45, 221, 243], [1, 255, 255, 255]],
        [[0, 0, 0, 0], [110 / 255, 4, 138, 255], [190 / 255, 255, 255, 0], [1, 255, 255, 255]],
        [[0, 0, 16, 48], [17 / 255, 0, 33, 65], [48 / 255, 15, 48, 80], [209 / 255, 176, 209, 80], [241 / 255, 240, 241, 48], [254 / 255, 253, 254, 48], [1, 255, 0, 0]],
        [[0, 0, 0, 0], [1, 150, 30, 12]]
    ]

    function fShow(index) {
        m_currentIndex = index;
        if (target)
            target.fSetColorTable(index);
    }
    // A swatch clicked: shown at once, and kept as the day palette outside night mode.
    function fSelect(index) {
        if (!m_night) {
            m_dayIndex = index;
            if (m_store)
                m_store[settingsKey] = index;
        }
        fShow(index);
    }
    // The operator's choices live in the window's display settings (-1: none yet).
    readonly property var m_store: settingsKey !== "" && typeof displaySettings !== "undefined" ? displaySettings : null
    function fOperatorChose() {
        return m_store !== null && m_store[settingsKey] >= 0;
    }
    // The stored choice as the settings file gives it (it may load after this popup).
    readonly property int m_stored: m_store !== null ? m_store[settingsKey] : -1
    onM_storedChanged: {
        if (m_stored >= 0 && m_stored !== m_dayIndex) {
            m_dayIndex = m_stored;
            if (!m_night)
                fShow(m_dayIndex);
        }
    }
    Component.onCompleted: {
        if (fOperatorChose())
            m_dayIndex = m_store[settingsKey];
        fShow(m_night ? m_nightIndex : m_dayIndex);
    }
    onM_nightChanged: fShow(m_night ? m_nightIndex : m_dayIndex)

    // The start button asks the information centre for a palette; both views follow
    // unless the operator has chosen one for the view.
    Connections {
        target: c_cppInformationCenter
        function onColorTableChanged() {
            if (popup.fOperatorChose())
                return;
            popup.m_dayIndex = c_cppInformationCenter.colorTable;
            if (!popup.m_night)
                popup.fShow(popup.m_dayIndex);
        }
    }

    contentItem: Column {
        spacing: 2 * popup.uiScale
        Repeater {
            model: popup.m_stops.length
            Rectangle {
                width: 64 * popup.uiScale
                height: 24 * popup.uiScale
                border.width: popup.m_currentIndex === index ? 2 : 0
                border.color: "yellow"
                color: "transparent"
                Canvas {
                    anchors.fill: parent
                    anchors.margins: parent.border.width
                    onWidthChanged: requestPaint()
                    onPaint: {
                        var ctx = getContext("2d");
                        var g = ctx.createLinearGradient(0, 0, width, 0);
                        var stops = popup.m_stops[index];
                        for (var i = 0; i < stops.length; ++i)
                            g.addColorStop(stops[i][0], Qt.rgba(stops[i][1] / 255, stops[i][2] / 255, stops[i][3] / 255, 1));
                        ctx.fillStyle = g;
                        ctx.fillRect(0, 0, width, height);
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: popup.fSelect(index)
                }
            }
        }
    }
}
