import QtQuick
import QtQuick.Controls

// Swath width: sent to the sonar; the slider follows the range the frames
// report except while the operator holds it or a request is on its way.
MyPopupBase {
    id: popup
    property real uiScale: 1.0
    property bool m_outOfSync: false
    readonly property alias slider: box.slider

    contentItem: VerticalValueSlider {
        id: box
        uiScale: popup.uiScale
        valueText: String(c_cppInformationCenter.fGetMaxDistFromMaxDistScale(box.slider.value))
        slider.from: 0
        slider.to: c_cppInformationCenter.fGetMaxDistScaleFromMaxDist(c_cppInformationCenter.maxRange)
        slider.value: 1
        slider.onMoved: {
            popup.m_outOfSync = true;
            syncTimer.restart();
            cCppCmdDialog.maxSetting(String(c_cppInformationCenter.fGetMaxDistFromMaxDistScale(box.slider.value)));
        }
    }

    function fSyncToDevice() {
        box.slider.value = c_cppInformationCenter.fGetMaxDistScaleFromMaxDist(cCppDevInfo.maxDist);
    }

    Timer {
        id: syncTimer
        interval: 2000
        onTriggered: {
            popup.m_outOfSync = false;
            popup.fSyncToDevice();
        }
    }
    Connections {
        target: cCppDevInfo
        function onMaxDistChanged() {
            if (!box.slider.pressed && !popup.m_outOfSync)
                popup.fSyncToDevice();
        }
    }
}
