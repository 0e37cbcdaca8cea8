import QtQuick
import QtQuick.Controls

// Vertical slider of the view popups with its value written above it.
Column {
    id: box
    property real uiScale: 1.0
    property alias slider: s
    property string valueText: ""
    spacing: 4 * uiScale
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: box.valueText
        color: "yellow"
        font.pixelSize: Math.max(1, 18 * box.uiScale)
    }
    MySliderStyle {
        id: s
        anchors.horizontalCenter: parent.horizontalCenter
        orientation: Qt.Vertical
        width: 25 * box.uiScale
        height: 96 * box.uiScale
        padding: 0
        background: Rectangle {
            x: (s.width - width) / 2
            y: 0
            width: 10 * box.uiScale
            height: s.height
            radius: 5
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#007cb6" }
                GradientStop { position: 1.0; color: "#3ab1e8" }
            }
        }
        handle: Rectangle {
            x: (s.width - width) / 2
            y: s.visualPosition * (s.height - height)
            width: 24 * box.uiScale
            height: width
            radius: width / 2
            color: s.pressed ? "red" : "#edc900"
            border.color: "white"
            border.width: 3 * box.uiScale
        }
    }
}
