import QtQuick
import QtQuick.Controls

// Modal question with OK and Cancel, or a notice with OK alone. Callers set
// fOKFun / fCancelFun right before fOpen; both are dropped whenever the dialog
// closes, so a callback never fires for a later, unrelated question. fOpen
// without callbacks or button texts, and fNotice, show a notice.
Popup {
    id: dialog
    property string title: ""
    property string m_text: ""
    property string m_cancelText: qsTr("取消")
    property string m_okText: qsTr("确定")
    property bool m_notice: false
    property var fOKFun: null
    property var fCancelFun: null

    // Wide enough for both buttons' texts in either language.
    width: Math.max(300, okButton.implicitWidth + (cancelButton.visible ? cancelButton.implicitWidth + 10 : 0) + 20)
    // 200 pixels high, taller when the message needs more lines, so a long
    // result (paths, counts) is never cut off under the buttons.
    height: Math.max(200, 40 + message.implicitHeight + 24 + 32 + 8)
    anchors.centerIn: Overlay.overlay
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    function fOpen(inTitle, inMsg, inCancelText, inOkText) {
        title = inTitle;
        m_text = inMsg;
        m_cancelText = inCancelText !== undefined ? inCancelText : qsTr("取消");
        m_okText = inOkText !== undefined ? inOkText : qsTr("确定");
        // Nothing to decide: a notice, closed with OK alone.
        m_notice = !fOKFun && !fCancelFun && inCancelText === undefined;
        open();
    }
    function fNotice(inTitle, inMsg) {
        fOKFun = null;
        fCancelFun = null;
        fOpen(inTitle, inMsg);
    }

    onClosed: {
        fOKFun = null;
        fCancelFun = null;
    }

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
                anchors.right: closeMark.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font.pixelSize: 16
                color: dialog.m_night ? "#c0c6cc" : "#333333"
                elide: Text.ElideRight
            }
            Text {
                id: closeMark
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                font.pixelSize: 16
                color: dialog.m_night ? "#c0c6cc" : "#333333"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: dialog.close()
                }
            }
        }
        Item {
            width: dialog.width
            height: dialog.height - header.height
            Text {
                id: message
                objectName: "messageText"
                width: parent.width - 20
                x: 10
                height: parent.height - buttons.height - 8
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
                height: 32
                spacing: 10
                layoutDirection: Qt.RightToLeft
                OnlyTextBtnStyle {
                    id: cancelButton
                    objectName: "cancelButton"
                    visible: !dialog.m_notice
                    height: buttons.height
                    width: Math.max(height * 2, implicitWidth)
                    leftPadding: 8
                    rightPadding: 8
                    text: dialog.m_cancelText
                    m_fontSize: 18
                    padding: 0
                    onClicked: {
                        var f = dialog.fCancelFun;
                        if (f)
                            f();
                        dialog.close();
                    }
                }
                OnlyTextBtnStyle {
                    id: okButton
                    objectName: "okButton"
                    height: buttons.height
                    width: Math.max(height * 2, implicitWidth)
                    leftPadding: 8
                    rightPadding: 8
                    text: dialog.m_okText
                    m_fontSize: 18
                    padding: 0
                    onClicked: {
                        var f = dialog.fOKFun;
                        if (f)
                            f();
                        dialog.close();
                    }
                }
            }
        }
    }
}
