import QtQuick
import QtQuick.Controls

// Brightness: while a sonar is connected the value goes to the device (0..16);
// otherwise (playback) it sets both display brightness steps (-5..5).
MyPopupBase {
    id: popup
    property real uiScale: 1.0
    property bool m_outOfSync: false
    readonly property alias slider: box.slider

    contentItem: VerticalValueSlider {
        id: box
        uiScale: popup.uiScale
        valueText: String(Math.round(box.slider.value))
        slider.from: 0
        slider.to: 16
        slider.value: 0
        slider.onMoved: popup.fApply(Math.round(box.slider.value))
    }

    function fApply(v) {
        if (c_cppInformationCenter.isConnectedDev) {
            if (v < 0 || v > 16) {
                c_cppInformationCenter.sigTipsDialog(qsTr("提示"), qsTr("亮度设置超出范围（0~16）"));
                return;
            }
            m_outOfSync = true;
            cCppCmdDialog.luminSetting(String(v));
            syncTimer.restart();
        } else {
            cCppScanDisplayManager.sideBrightness = v;
            cCppScanDisplayManager.downBrightness = v;
        }
    }

    Timer {
        id: syncTimer
        interval: 2000
        onTriggered: {
            popup.m_outOfSync = false;
            box.slider.value = cCppDevInfo.brightness;
        }
    }
    Connections {
        target: c_cppInformationCenter
        function onSigfileLoaded() {
            syncTimer.stop();
            popup.m_outOfSync = false;
            box.slider.from = -5;
            box.slider.to = 5;
            box.slider.value = 0;
        }
        function onIsConnectedDevChanged() {
            if (c_cppInformationCenter.isConnectedDev) {
                box.slider.from = 0;
                box.slider.to = 16;
                box.slider.value = cCppDevInfo.brightness;
            }
        }
    }
    Connections {
        target: cCppDevInfo
        function onBrightnessChanged() {
            if (c_cppInformationCenter.isConnectedDev && !popup.m_outOfSync && !box.slider.pressed)
                box.slider.value = cCppDevInfo.brightness;
        }
    }
}
