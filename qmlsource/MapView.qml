import QtQuick
import "MyStyle"

// The map pane: the map and its buttons at the bottom right.
Item {
    id: view
    property bool m_fullScreen: false
    signal fullScreenRequested(bool inFull)

    readonly property real uiScale: Math.min(Math.max(0.3, width / 288), 2.0)
    readonly property alias map: cDrawMap
    clip: true

    GpsMap {
        id: cDrawMap
        objectName: "cDrawMap"
        anchors.fill: parent
        trackPipeline: cCppGpsTrackCompressor
        displayManager: cCppScanDisplayManager
        poiStore: cPOIImageProvider
    }

    Row {
        objectName: "mapButtons"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        padding: 5
        spacing: 5
        z: 200
        WorkAreaButton {
            objectName: "mapClearButton"
            text: qsTr("清除")
            uiScale: view.uiScale
            onClicked: cCppGpsTrackCompressor.fclear()
        }
        WorkAreaButton {
            objectName: "mapZoomInButton"
            text: qsTr("放大")
            uiScale: view.uiScale
            onClicked: cDrawMap.fZoomIn()
        }
        WorkAreaButton {
            objectName: "mapZoomOutButton"
            text: qsTr("缩小")
            uiScale: view.uiScale
            onClicked: cDrawMap.fZoomOut()
        }
        WorkAreaButton {
            objectName: "mapCenterButton"
            text: qsTr("居中")
            uiScale: view.uiScale
            onClicked: cDrawMap.fCenterOnCurrentLocation()
        }
        WorkAreaButton {
            objectName: "mapFitButton"
            text: qsTr("自适应")
            uiScale: view.uiScale
            checked: cDrawMap.m_isFitToView
            onClicked: cDrawMap.fFitToView(!cDrawMap.m_isFitToView)
        }
        WorkAreaButton {
            objectName: "mapFullScreenButton"
            text: view.m_fullScreen ? qsTr("退出") : qsTr("全屏")
            uiScale: view.uiScale
            checked: view.m_fullScreen
            onClicked: view.fullScreenRequested(!view.m_fullScreen)
        }
    }
}
