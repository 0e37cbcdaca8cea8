import QtQuick
import QtQuick.Controls

Slider {
    id: control
    from: 0
    value: 0
    stepSize: 1
    snapMode: Slider.SnapAlways
    live: false
    focusPolicy: Qt.NoFocus
    readonly property real m_windowWidth: Window.window ? Window.window.width : 1024
    readonly property bool m_narrow: m_windowWidth < 1024
    readonly property real m_handleSize: m_narrow ? m_windowWidth * 0.012 : 24

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: control.m_narrow ? 5 : 10
        radius: 5
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#007cb6" }
            GradientStop { position: 1.0; color: "#3ab1e8" }
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.m_handleSize
        height: control.m_handleSize
        radius: width / 2
        color: control.pressed ? "red" : "#edc900"
        border.color: "white"
        border.width: control.m_narrow ? width * 0.2 : 3
    }
}
