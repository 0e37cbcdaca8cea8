import QtQuick
import QtQuick.Controls
import "../MyStyle"

// The advanced-settings window: dragged anywhere by pressing on it, resized at
// its right edge; the working-parameter page fills it below the title.
Rectangle {
    id: panel
    readonly property alias contentArea: pageArea
    readonly property alias workingParameters: workingParameters
    visible: false
    width: 400
    height: 600
    x: g_rootWindow.width / 2 - 200
    y: g_rootWindow.height / 2 - 300
    color: "#729cd1"
    border.width: 1
    border.color: Qt.rgba(119 / 255, 137 / 255, 156 / 255, 1)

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
        color: "#001d41"
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(" 高级设置")
            font.pixelSize: 24
            color: "white"
        }
        Text {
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

    DragResizeDemo {
        target: panel
        onlyDragRightSide: true
    }
}
