import QtQuick
import QtQuick.Controls

// Contrast of one view, applied while the handle moves.
MyPopupBase {
    id: popup
    property real uiScale: 1.0
    // "sideContrast" or "downContrast" of the display manager.
    property string m_targetProperty: "sideContrast"
    readonly property alias slider: box.slider

    contentItem: VerticalValueSlider {
        id: box
        uiScale: popup.uiScale
        valueText: box.slider.value.toFixed(1)
        slider.from: 0.1
        slider.to: 2
        slider.stepSize: 0.1
        slider.value: 1
        slider.live: true
        slider.onMoved: cCppScanDisplayManager[popup.m_targetProperty] = Math.round(box.slider.value * 10) / 10
    }
}
