import QtQuick
import QtQuick.Dialogs
import FileDialogAssist.module 1.0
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
        m_noticeTop: gpsBadge.y + gpsBadge.height + 2
        swathHalfWidth: typeof cCppDevInfo !== "undefined" && cCppDevInfo ? cCppDevInfo.maxDist : 0
        // Hidden notices stay hidden across starts.
        m_noticesHidden: typeof displaySettings !== "undefined" && displaySettings.mapNoticesHidden
        onNoticesHiddenRequested: function(inHidden) {
            if (typeof displaySettings !== "undefined")
                displaySettings.mapNoticesHidden = inHidden;
        }
    }

    // Night: the light map is dimmed under the buttons.
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.45
        visible: !!c_cppInformationCenter.nightMode
        z: 150
    }

    // The GPS state where the track is drawn.
    Rectangle {
        id: gpsBadge
        objectName: "mapGpsBadge"
        x: 4
        y: 4
        z: 200
        width: mapGpsText.implicitWidth
        height: mapGpsText.implicitHeight
        radius: 3
        color: "#cc1c232c"
        GpsStatusText {
            id: mapGpsText
            objectName: "mapGpsText"
            leftPadding: 6
            rightPadding: 6
            topPadding: 2
            bottomPadding: 2
            font.pixelSize: 12
            hasGps: !!c_cppInformationCenter.hasGps
            fixAge: typeof cStatusMonitor !== "undefined" && cStatusMonitor ? cStatusMonitor.gpsFixAge : -1
        }
    }

    ButtonFlow {
        objectName: "mapButtons"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        padding: 5
        maxWidth: parent.width
        z: 200
        WorkAreaButton {
            objectName: "mapClearButton"
            text: qsTr("清除")
            uiScale: view.uiScale
            // The track cannot be brought back: asked first.
            onClicked: {
                cMyMessageDialog.fOKFun = function() { cCppGpsTrackCompressor.fclear(); };
                cMyMessageDialog.fOpen(qsTr("提示"), qsTr("是否清除地图上的航迹？"), qsTr("取消"), qsTr("清除"));
            }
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
        // A GeoTIFF line image over the map; a second click takes it away.
        WorkAreaButton {
            objectName: "mapImageButton"
            text: cDrawMap.mapImage.loaded ? qsTr("清除图像") : qsTr("图像")
            uiScale: view.uiScale
            checked: cDrawMap.mapImage.loaded
            onClicked: {
                if (cDrawMap.mapImage.loaded)
                    cDrawMap.mapImage.clear();
                else
                    mapImageDialog.open();
            }
        }
        // The live survey mosaic on the map; its clear is asked first, as the track's.
        WorkAreaButton {
            objectName: "mapCoverageButton"
            text: qsTr("覆盖")
            uiScale: view.uiScale
            checked: cDrawMap.coverage.visible
            onClicked: cDrawMap.coverage.visible = !cDrawMap.coverage.visible
        }
        WorkAreaButton {
            objectName: "mapCoverageClearButton"
            visible: cDrawMap.coverage.visible
            enabled: !cDrawMap.coverage.empty
            text: qsTr("清除覆盖")
            uiScale: view.uiScale
            onClicked: {
                cMyMessageDialog.fOKFun = function() { cDrawMap.coverage.clear(); };
                cMyMessageDialog.fOpen(qsTr("提示"), qsTr("是否清除地图上的覆盖图？"), qsTr("取消"), qsTr("清除"));
            }
        }
        WorkAreaButton {
            objectName: "mapAreaButton"
            visible: cDrawMap.coverage.visible
            text: cDrawMap.coverage.areaLoaded ? qsTr("清除测区") : qsTr("测区")
            uiScale: view.uiScale
            checked: cDrawMap.coverage.areaLoaded
            onClicked: {
                if (cDrawMap.coverage.areaLoaded)
                    cDrawMap.coverage.clearArea();
                else
                    mapAreaDialog.open();
            }
        }
        WorkAreaButton {
            objectName: "mapSaveMosaicButton"
            visible: cDrawMap.coverage.visible
            enabled: !cDrawMap.coverage.empty && !cDrawMap.coverage.saving
            text: qsTr("保存拼图")
            uiScale: view.uiScale
            onClicked: mapMosaicDialog.open()
        }
        WorkAreaButton {
            objectName: "mapFullScreenButton"
            text: view.m_fullScreen ? qsTr("退出") : qsTr("全屏")
            uiScale: view.uiScale
            checked: view.m_fullScreen
            onClicked: view.fullScreenRequested(!view.m_fullScreen)
        }
    }

    FileDialog {
        id: mapImageDialog
        objectName: "mapImageDialog"
        title: qsTr("选择GeoTIFF图像")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("GeoTIFF图像 (*.tif *.tiff *.TIF *.TIFF)")]
        onAccepted: view.fOpenMapImage(selectedFile.toString())
    }

    FileDialog {
        id: mapAreaDialog
        objectName: "mapAreaDialog"
        title: qsTr("选择测区文件")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("测区 (*.geojson *.json *.shp *.kml *.gpkg)")]
        onAccepted: cDrawMap.coverage.loadArea(selectedFile.toString())
    }
    FileDialog {
        id: mapMosaicDialog
        objectName: "mapMosaicDialog"
        title: qsTr("保存拼图")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "tif"
        nameFilters: [qsTr("GeoTIFF图像 (*.tif *.tiff *.TIF *.TIFF)")]
        onAccepted: cDrawMap.coverage.saveMosaic(selectedFile.toString())
    }
    FileDialogAssist {
        dialog: mapMosaicDialog
        fileName: "coverage.tif"
        acceptText: qsTr("保存")
    }
    Connections {
        target: cDrawMap.coverage
        function onSigAreaRefused(why) {
            var text = qsTr("无法读取测区文件：") + why;
            c_cppInformationCenter.sigTipsCMD(text);
            if (typeof cMyMessageDialog !== "undefined" && cMyMessageDialog)
                cMyMessageDialog.fOpen(qsTr("提示"), text);
        }
        function onSigSaved(ok, text) {
            c_cppInformationCenter.sigTipsCMD(ok ? qsTr("拼图已保存：") + text : qsTr("拼图保存失败：") + text);
        }
    }
    // What the mosaic covers of the area, under the GPS state.
    Rectangle {
        objectName: "mapCoverageBadge"
        visible: cDrawMap.coverage.visible && cDrawMap.coverage.areaLoaded && cDrawMap.coverage.covered1Percent >= 0
        x: 4
        y: gpsBadge.y + gpsBadge.height + 24
        z: 200
        width: coverageText.implicitWidth
        height: coverageText.implicitHeight
        radius: 3
        color: "#cc1c232c"
        Text {
            id: coverageText
            objectName: "mapCoverageText"
            leftPadding: 6
            rightPadding: 6
            topPadding: 2
            bottomPadding: 2
            font.pixelSize: 12
            color: "white"
            text: qsTr("覆盖 1×：%1%  2×：%2%  空白：%3").arg(cDrawMap.coverage.covered1Percent.toFixed(1))
                  .arg(cDrawMap.coverage.covered2Percent.toFixed(1)).arg(cDrawMap.coverage.holidayPaths.length)
        }
    }

    // The file is read off the UI thread: a refusal comes with sigOpened.
    function fOpenMapImage(url) {
        return cDrawMap.fOpenImage(url);
    }
    Connections {
        target: cDrawMap.mapImage
        function onSigOpened(ok) {
            if (ok)
                return;
            var why = cDrawMap.mapImage.errorString;
            c_cppInformationCenter.sigTipsCMD(why);
            if (typeof cMyMessageDialog !== "undefined" && cMyMessageDialog)
                cMyMessageDialog.fOpen(qsTr("提示"), why);
        }
    }
}
