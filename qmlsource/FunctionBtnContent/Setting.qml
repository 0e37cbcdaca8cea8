import QtQuick
import QtQuick.Controls
import "../MyStyle"

// The advanced-settings window: as wide as its widest row and as tall as its
// page (scrolling when the window is lower), dragged by pressing on it and kept
// between the function bar and the footer.
Rectangle {
    id: panel
    readonly property alias contentArea: pageArea
    readonly property alias workingParameters: workingParameters
    readonly property bool m_night: !!c_cppInformationCenter.nightMode
    readonly property real m_top: typeof cFunctionBtn !== "undefined" && cFunctionBtn ? cFunctionBtn.height : 0
    readonly property real m_bottom: g_rootWindow.height
                                     - (typeof cMainWindowFooter !== "undefined" && cMainWindowFooter ? cMainWindowFooter.height : 0)
    visible: false
    width: Math.min(g_rootWindow.width, Math.max(360, workingParameters.m_neededWidth + 12))
    height: Math.min(Math.max(120, m_bottom - m_top), workingParameters.contentHeight + titleBar.height + 18)
    x: g_rootWindow.width / 2 - width / 2
    y: g_rootWindow.height / 2 - 300
    color: m_night ? "#26303c" : "#729cd1"
    border.width: 1
    border.color: Qt.rgba(119 / 255, 137 / 255, 156 / 255, 1)

    function fKeepInside() {
        var nx = Math.max(0, Math.min(x, g_rootWindow.width - width));
        var ny = Math.max(m_top, Math.min(y, m_bottom - height));
        if (nx !== x)
            x = nx;
        if (ny !== y)
            y = ny;
    }
    onXChanged: fKeepInside()
    onYChanged: fKeepInside()
    onWidthChanged: fKeepInside()
    onHeightChanged: fKeepInside()
    onVisibleChanged: fKeepInside()
    Connections {
        target: g_rootWindow
        function onWidthChanged() { panel.fKeepInside(); }
        function onHeightChanged() { panel.fKeepInside(); }
    }

    Component.onCompleted: {
        // Placed once; afterwards the operator moves it.
        x = x;
        y = y;
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SizeAllCursor
        drag.target: panel
    }

    Rectangle {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        height: 50
        color: panel.m_night ? "#0b1118" : "#001d41"
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(" 高级设置")
            font.pixelSize: 24
            color: panel.m_night ? "#a8b0ba" : "white"
        }
        OnlyTextBtnStyle {
            id: nightButton
            objectName: "nightModeButton"
            anchors.right: closeMark.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            m_fontSize: 16
            focusPolicy: Qt.NoFocus
            text: panel.m_night ? qsTr("日间模式") : qsTr("夜间模式")
            onClicked: c_cppInformationCenter.nightMode = !c_cppInformationCenter.nightMode
        }
        Text {
            id: closeMark
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "✖ "
            font.pixelSize: 30
            color: "white"
            MouseArea {
                anchors.fill: parent
                onClicked: panel.visible = false
            }
        }
    }

    // The working-parameter page is placed here.
    Item {
        id: pageArea
        objectName: "workingParametersArea"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        clip: true
        WorkingParameters {
            id: workingParameters
            objectName: "cWorkingParameters"
            anchors.fill: parent
        }
    }
}
