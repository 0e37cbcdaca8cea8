import QtQuick
import QtQuick.Controls

// Depth shown by the downscan view, chosen on the range scale marks.
MyPopupBase {
    id: popup
    property real uiScale: 1.0
    readonly property alias slider: box.slider

    contentItem: VerticalValueSlider {
        id: box
        uiScale: popup.uiScale
        valueText: String(c_cppInformationCenter.fGetMaxDistFromMaxDistScale(box.slider.value))
        slider.from: 0
        slider.to: 11
        slider.value: c_cppInformationCenter.fGetMaxDistScaleFromMaxDist(20)
        slider.onMoved: cCppScanDisplayManager.downVShowDist = c_cppInformationCenter.fGetMaxDistFromMaxDistScale(box.slider.value)
    }
}
