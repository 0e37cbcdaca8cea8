import QtQuick

// Says on a waterfall that it stands still, so a paused picture is not taken
// for a sonar that stopped sending.
Rectangle {
    id: badge
    property bool paused: false
    visible: paused
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    y: 30
    width: label.implicitWidth
    height: label.implicitHeight
    radius: 4
    color: "#cc1c232c"
    Text {
        id: label
        leftPadding: 12
        rightPadding: 12
        topPadding: 4
        bottomPadding: 4
        text: qsTr("已暂停")
        color: "#ffd54f"
        font.pixelSize: 18
        font.bold: true
    }
}
