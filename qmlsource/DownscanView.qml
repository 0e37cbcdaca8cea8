import QtQuick
import QtQuick.Controls
import ShowImage.module 1.0
import "MyStyle"
import "CppClass"

// Downscan view: along-track to the right, depth downwards.
Item {
    id: view
    property bool m_fullScreen: false
    signal fullScreenRequested(bool inFull)

    readonly property real uiScale: Math.min(Math.max(0.3, width / 288), 2.0)
    readonly property var m: cCppScanDisplayManager
    readonly property alias image: image

    CppShowImage {
        id: image
        objectName: "cShowImageDownscan"
        sonarType: ShowImage.DownScan
        anchors.fill: parent
    }

    ClickDragMouseArea {
        anchors.fill: image
        // A single click selects nothing here.
        onDragMoved: function(dx, dy) { view.m.fdownPanByDrag(dx, -dy); }
        onWheel: function(wheel) {
            var up = wheel.angleDelta.y > 0;
            if (wheel.modifiers & Qt.ControlModifier)
                view.m.fDownZoom(up, wheel.x, wheel.y);
            else if (wheel.modifiers & Qt.ShiftModifier)
                view.m.fDownPanV(up);
            else
                view.m.fDownPanH(up);
        }
    }

    DownscanRuler {
        anchors.left: image.left
        anchors.top: image.top
        anchors.bottom: image.bottom
        resolution: view.m.downVZoom
        pan: view.m.downPanV
    }

    ButtonFlow {
        objectName: "downButtons"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 5
        maxWidth: parent.width - 10
        WorkAreaButton {
            text: qsTr("对比度")
            uiScale: view.uiScale
            onClicked: contrastPopup.fToggle()
            ContrastSliderStyle { id: contrastPopup; uiScale: view.uiScale; m_targetProperty: "downContrast" }
        }
        WorkAreaButton {
            text: qsTr("色板")
            uiScale: view.uiScale
            onClicked: palettePopup.fToggle()
            MyColorTableStyle { id: palettePopup; settingsKey: "downPalette"; objectName: "downPalettePopup"; uiScale: view.uiScale; target: image }
        }
        WorkAreaButton {
            text: qsTr("显示高度")
            uiScale: view.uiScale
            onClicked: heightPopup.fToggle()
            DownDisplayHeightSliderStyle { id: heightPopup; uiScale: view.uiScale }
        }
        WorkAreaButton {
            text: view.m_fullScreen ? qsTr("退出") : qsTr("全屏")
            uiScale: view.uiScale
            checked: view.m_fullScreen
            onClicked: view.fullScreenRequested(!view.m_fullScreen)
        }
    }

    DownCrusorRuler {
        objectName: "downCursorRuler"
        anchors.fill: image
        visible: cFunctionBtn.m_showCursorRuler
        hResolution: view.m.downHZoom
        vResolution: view.m.downVZoom
    }

    PausedBadge {
        objectName: "downPausedBadge"
        paused: !view.m.isWaterfallRefresh
    }
}
