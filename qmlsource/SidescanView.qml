import QtQuick
import QtQuick.Controls
import ShowImage.module 1.0
import "MyStyle"
import "CppClass"
import "PublicFunction.js" as PF

// Sidescan waterfall: the image item, its rulers and scroll bar, and the
// controls that set how it is shown. All image work is the back end's.
Item {
    id: view
    property bool m_fullScreen: false
    signal fullScreenRequested(bool inFull)

    readonly property real uiScale: Math.min(Math.max(0.3, width / 512), 2.0)
    readonly property var m: cCppScanDisplayManager
    readonly property real m_resolution: isFinite(m.scanZoom) ? m.scanZoom : 60 / Math.max(1, image.width)
    readonly property alias image: image
    // The palette the operator chose here; thumbnails of points marked here use it too.
    readonly property int m_palette: palettePopup.m_currentIndex
    onM_paletteChanged: cPOIImageProvider.fSetColorTable(m_palette)

    CppShowImage {
        id: image
        objectName: "cShowImageSidescan"
        sonarType: ShowImage.Sidescan
        anchors.fill: parent
    }

    ClickDragMouseArea {
        id: mouseArea
        anchors.fill: image
        onSingleClicked: function(x, y) {
            var id = PF.fHitPoi(view.m.fGetActivePois(), x, y);
            if (id >= 0) {
                view.m.curActivePoi = id;
                view.m.isSelectActivePoi = true;
                view.m.isSelectPoiPoint = false;
            } else {
                view.m.fAddSelectPoi(x, y);
            }
        }
        onDragMoved: function(dx, dy) { view.m.fSidePanByDrag(dx, dy); }
        onWheel: function(wheel) {
            var up = wheel.angleDelta.y > 0;
            if (wheel.modifiers & Qt.ControlModifier)
                view.m.fScanZoom(up, wheel.x, wheel.y);
            else if (wheel.modifiers & Qt.ShiftModifier)
                view.m.fScanPanH(up);
            else
                view.m.fScanPanV(up);
        }
    }

    // Under the ruler, the scroll bar and the buttons, which stay in use while measuring.
    ContactMeasureOverlay {
        id: contactOverlay
        objectName: "contactMeasureOverlay"
        manager: view.m
        anchors.fill: image
        bottomClearance: buttons.height + buttons.anchors.bottomMargin + 6
        visible: cFunctionBtn.m_measureContacts
    }

    SidescanRuler {
        anchors.top: image.top
        anchors.left: image.left
        anchors.right: image.right
        resolution: view.m_resolution
        pan: view.m.scanPanH
    }

    SideDistanceScrollBar {
        anchors.right: image.right
        anchors.top: image.top
        anchors.bottom: image.bottom
        uiScale: view.uiScale
        imageHeight: image.height
    }

    ButtonFlow {
        id: buttons
        objectName: "sideButtons"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 5 + 10 * view.uiScale
        anchors.bottomMargin: 5
        maxWidth: parent.width - anchors.rightMargin - 5
        WorkAreaButton {
            objectName: "sideBrightnessButton"
            text: qsTr("亮度")
            uiScale: view.uiScale
            onClicked: brightnessPopup.fToggle()
            BrightnessSliderStyle { id: brightnessPopup; uiScale: view.uiScale }
        }
        WorkAreaButton {
            text: qsTr("对比度")
            uiScale: view.uiScale
            onClicked: contrastPopup.fToggle()
            ContrastSliderStyle { id: contrastPopup; uiScale: view.uiScale; m_targetProperty: "sideContrast" }
        }
        WorkAreaButton {
            objectName: "sidePaletteButton"
            text: qsTr("色板")
            uiScale: view.uiScale
            onClicked: palettePopup.fToggle()
            MyColorTableStyle { id: palettePopup; settingsKey: "sidePalette"; objectName: "sidePalettePopup"; uiScale: view.uiScale; target: image }
        }
        // Ground range instead of slant range: the water column goes and the
        // seabed starts at the track line. Applies to the rows already shown too.
        WorkAreaButton {
            objectName: "sideSlantButton"
            text: qsTr("斜距校正")
            uiScale: view.uiScale
            checked: view.m.slantCorrection
            onClicked: view.m.slantCorrection = !view.m.slantCorrection
        }
        WorkAreaButton {
            text: qsTr("扫测宽度")
            uiScale: view.uiScale
            enabled: c_cppInformationCenter.isConnectedDev
            onClicked: rangePopup.fToggle()
            ScanRangeSliderStyle { id: rangePopup; uiScale: view.uiScale }
        }
        WorkAreaButton {
            text: view.m_fullScreen ? qsTr("退出") : qsTr("全屏")
            uiScale: view.uiScale
            checked: view.m_fullScreen
            onClicked: view.fullScreenRequested(!view.m_fullScreen)
        }
    }

    SideCursorRuler {
        objectName: "sideCursorRuler"
        manager: view.m
        anchors.fill: image
        visible: cFunctionBtn.m_showCursorRuler
        resolution: view.m_resolution
    }

    PausedBadge {
        objectName: "sidePausedBadge"
        y: 66   // below the ruler
        paused: !view.m.isWaterfallRefresh
    }
}
