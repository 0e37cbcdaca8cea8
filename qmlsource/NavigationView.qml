import QtQuick
import QtQuick.Controls
import "PublicFunction.js" as PF

// Navigation values of the current frame, rewritten five times a second from
// the frame-header mirror.
Item {
    id: nav
    readonly property real m_fontSize: Math.max(14, Math.min(width * 0.06, 28))
    // The eleven lines as shown (tests read them here).
    property var m_lines: fLines()

    function fNum(value, decimals) {
        return c_cppInformationCenter.fToFixedRemoveInvalidZeroAndDot(value, decimals);
    }

    function fLines() {
        var d = cCppDevInfo;
        return [
            qsTr("设备名：") + PF.fBytesToText(d.deviceName),
            qsTr("帧号：") + d.frameSerialNum,
            "UTC：" + d.receptionTimeText,
            qsTr("经度：") + (isFinite(d.longitude) ? fNum(d.longitude, 7) + "°" : qsTr("无位置")),
            qsTr("纬度：") + (isFinite(d.latitude) ? fNum(d.latitude, 7) + "°" : qsTr("无位置")),
            qsTr("深度：") + fNum(d.press / 100, 2),
            qsTr("航向：") + fNum(d.direction, 2),
            qsTr("速度：") + fNum(d.speed, 4),
            "Pitch：" + fNum(d.pitch, 1),
            "Roll：" + fNum(d.roll, 1),
            "Yaw：" + fNum(d.yaw, 1)
        ];
    }

    Timer {
        interval: 200
        repeat: true
        running: true
        onTriggered: nav.m_lines = nav.fLines()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            width: 10
            minimumSize: 0.2
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: 10
                radius: 5
                color: "#001d61"
                opacity: parent.pressed ? 1.0 : parent.hovered ? 0.9 : 0.8
            }
            background: Item {}
        }

        Column {
            id: column
            objectName: "navigationColumn"
            width: flick.width
            padding: nav.m_fontSize * 0.4
            spacing: nav.m_fontSize * 0.3
            Repeater {
                model: nav.m_lines
                Text {
                    width: column.width - column.padding * 2
                    text: modelData
                    font.pixelSize: nav.m_fontSize
                    color: "white"
                    elide: Text.ElideRight
                }
            }
        }
    }
}
