import QtQuick
import QtQuick.Controls

// Plain notice, closed with OK.
Popup {
    id: dialog
    property string title: qsTr("提示")
    property string m_text: qsTr("提示")

    width: 300
    height: 240
    anchors.centerIn: Overlay.overlay
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    // Dark at night so an open dialog does not glare on the bridge.
    readonly property bool m_night: typeof c_cppInformationCenter !== "undefined" && !!c_cppInformationCenter.nightMode
    background: Rectangle { color: dialog.m_night ? "#2a323c" : "white"; border.color: "grey" }

    contentItem: Column {
        Rectangle {
            id: header
            width: dialog.width
            height: 40
            color: dialog.m_night ? "#1c232c" : "#f0f0f0"
            border.color: "#cccccc"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 30
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font.pixelSize: 16
                color: dialog.m_night ? "#c0c6cc" : "#333333"
                elide: Text.ElideRight
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                font.pixelSize: 16
                color: dialog.m_night ? "#c0c6cc" : "#333333"
                MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: dialog.close() }
            }
        }
        Item {
            width: dialog.width
            height: dialog.height - header.height
            Text {
                id: message
                x: 10
                width: parent.width - 20
                height: parent.height * 0.8
                text: dialog.m_text
                color: dialog.m_night ? "#c0c6cc" : "black"
                font.pixelSize: 18
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 10
                y: message.height
                height: parent.height * 0.2
                spacing: 10
                layoutDirection: Qt.RightToLeft
                // A notice: OK alone closes it.
                Button {
                        objectName: "warnOkButton"
                        height: buttons.height
                        width: Math.max(height * 2, implicitWidth)
                        text: qsTr("确定")
                        font.pixelSize: 18
                        padding: 0
                        palette.buttonText: dialog.m_night ? "#c0c6cc" : "black"
                        background: MyBGRectStyle {
                            bg_color: dialog.m_night ? "#3a4656" : Qt.rgba(197 / 255, 221 / 255, 255 / 255, 1)
                            border.color: dialog.m_night ? "#56657a" : "#328eff"
                        }
                        onClicked: dialog.close()
                }
            }
        }
    }
}
