import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtQuick.Dialogs
import FileDialogAssist.module 1.0
import "MyStyle"
import "MeasureLogic.js" as ML
import "PublicFunction.js" as PF

// The list of points of interest with their thumbnails, and the detail window
// of one of them.
Rectangle {
    id: poiView
    color: c_cppInformationCenter.nightMode ? "#1f262f" : "grey"
    readonly property real uiScale: Math.min(Math.max(0.3, width / 256), 2.0)
    readonly property var m: cCppScanDisplayManager
    readonly property alias listView: list
    readonly property alias detailWindow: poiWindow
    // Thumbnails are drawn in the sidescan view's palette: redraw them when it changes.
    readonly property int m_palette: typeof cWorkspaceArea !== "undefined" && cWorkspaceArea
                                     && cWorkspaceArea.sidescanView ? cWorkspaceArea.sidescanView.m_palette : -1
    signal thumbnailsStale()
    onM_paletteChanged: Qt.callLater(function() {
        poiView.thumbnailsStale();
        poiWindow.fReload();
    })

    function fActivate(id) {
        m.curActivePoi = id;
        m.isSelectPoiPoint = false;
        m.isSelectActivePoi = true;
    }
    function fLocate(id) {
        fActivate(id);
        m.fStopWaterfallUpdate();
        m.fLocateToPoi(id);
        poiWindow.close();
    }
    function fRemove(id) {
        fActivate(id);
        poiWindow.close();
        m.fRemovePoi(id);
    }
    // A point's picture as a PNG: the operator names the file, offered beside the
    // recording being made or replayed (else where the dialogs last were).
    property int m_pngPoiId: -1
    function fAskPngFile(id) {
        m_pngPoiId = id;
        var folder = cPOIImageProvider.fRecordingFolder();
        if (folder.toString() !== "")
            pngSaveDialog.currentFolder = folder;
        pngSaveAssist.fileName = cPOIImageProvider.fPngNameFor(id);
        pngSaveDialog.open();
    }
    function fSavePng(url) {
        var id = m_pngPoiId;
        var save = function() { cPOIImageProvider.fSavePoiToPng(id, url); };
        if (pngSaveAssist.fileExists(url)) {
            cMyMessageDialog.fOKFun = save;
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("文件已存在，是否替换？") + "\n" + PF.fUrlToLocalPath(url.toString()),
                                   qsTr("取消"), qsTr("替换"));
        } else {
            save();
        }
    }
    FileDialog {
        id: pngSaveDialog
        objectName: "poiPngSaveDialog"
        title: qsTr("保存POI图片")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "PNG"
        nameFilters: [qsTr("PNG图片 (*.PNG *.png)")]
        onAccepted: poiView.fSavePng(selectedFile)
    }
    FileDialogAssist {
        id: pngSaveAssist
        dialog: pngSaveDialog
        acceptText: qsTr("保存")
    }

    function fShowDetails(id, lat, lon) {
        fActivate(id);
        poiWindow.fFill(id, lat, lon);
        // Over the middle of the main window, never at the desktop's corner.
        var main = typeof g_rootWindow !== "undefined" ? g_rootWindow : null;
        if (main && !poiWindow.visible) {
            poiWindow.x = main.x + Math.max(0, Math.round((main.width - poiWindow.width) / 2));
            poiWindow.y = main.y + Math.max(0, Math.round((main.height - poiWindow.height) / 2));
        }
        poiWindow.show();
        poiWindow.raise();
    }

    Text {
        id: title
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("POI列表")
        font.pixelSize: Math.max(1, poiView.width / 5)
        color: c_cppInformationCenter.nightMode ? "#a8b0ba" : "white"
    }

    ListView {
        id: list
        objectName: "poiList"
        anchors.top: title.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 5
        topMargin: 5
        bottomMargin: 5
        boundsBehavior: Flickable.StopAtBounds
        model: cPOIImageProvider.poiModel
        ScrollBar.vertical: ScrollBar {
            width: 10
            minimumSize: 0.2
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: 10
                radius: 5
                color: "#001d61"
                opacity: parent.pressed ? 1.0 : parent.hovered ? 0.9 : 0.8
            }
            background: Item {}
        }

        // The contacts that are one object on the seabed follow each other under
        // a header: the merged position and spread, and the operator's decision.
        section.property: "modelObject"
        section.criteria: ViewSection.FullString
        section.delegate: Item {
            id: objectHeader
            required property string section
            readonly property var m_info: cPOIImageProvider.objectsRevision >= 0
                                          ? cPOIImageProvider.fGetObjectInfo(Number(section)) : ({})
            readonly property bool m_group: (m_info.observations || 0) > 1
            objectName: m_group ? "poiObjectHeader" + section : ""
            width: list.width
            height: m_group ? headerColumn.implicitHeight + 10 : 0
            // (The list shows every section item itself: a contact alone gets an
            // empty one.)
            Item {
            anchors.fill: parent
            visible: objectHeader.m_group
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: 5
                radius: 4
                color: objectHeader.m_info.status === "confirmed" ? "#2d5a3a" : "#5a4a1e"
            }
            Column {
                id: headerColumn
                x: 10
                y: 5
                width: parent.width - 20
                spacing: 2
                Text {
                    objectName: "poiObjectTitle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("目标 %1：%2 次观测（id %3）").arg(objectHeader.section)
                          .arg(objectHeader.m_info.observations || 0).arg(objectHeader.m_info.ids || "")
                          + "  " + (objectHeader.m_info.status === "confirmed" ? qsTr("已确认") : qsTr("待确认"))
                    color: "white"
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    objectName: "poiObjectPosition"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: isFinite(objectHeader.m_info.latitude)
                          ? qsTr("合并位置：%1, %2  离散：%3 m")
                                .arg(cPOIImageProvider.fCoordinateText(objectHeader.m_info.latitude, true))
                                .arg(cPOIImageProvider.fCoordinateText(objectHeader.m_info.longitude, false))
                                .arg(Number(objectHeader.m_info.spread).toFixed(2))
                          : qsTr("合并位置：无位置")
                    color: "white"
                    font.pixelSize: 13
                }
                Text {
                    width: parent.width
                    visible: !!objectHeader.m_info.lines
                    wrapMode: Text.Wrap
                    text: qsTr("测线：") + (objectHeader.m_info.lines || "")
                    color: "#d8dde3"
                    font.pixelSize: 12
                }
                Row {
                    spacing: 4
                    WorkAreaButton {
                        objectName: "poiObjectConfirmButton"
                        visible: objectHeader.m_info.status === "offered"
                        uiScale: poiView.uiScale
                        text: qsTr("确认同一目标")
                        onClicked: cPOIImageProvider.fConfirmObject(Number(objectHeader.section))
                    }
                    WorkAreaButton {
                        objectName: "poiObjectSplitButton"
                        uiScale: poiView.uiScale
                        text: qsTr("拆分")
                        onClicked: cPOIImageProvider.fSplitObject(Number(objectHeader.section))
                    }
                }
            }
            }
        }

        delegate: Item {
            id: entry
            required property int modelPoiId
            required property real modelLat
            required property real modelLon
            required property int modelObservations
            required property int modelObservation
            readonly property bool m_active: poiView.m.isSelectActivePoi && poiView.m.curActivePoi === modelPoiId
            // A contact's figures (entries are made afresh on every change of the list).
            readonly property var m_info: cPOIImageProvider.fGetPoiInfo(modelPoiId)
            // The observations of one object stand in from its header.
            x: modelObservations > 1 ? 15 : 5
            width: list.width - x - 5
            height: width * 0.75

            Image {
                id: thumb
                anchors.fill: parent
                cache: false
                asynchronous: false
                fillMode: Image.Stretch
                source: "image://cPOIImageProvider/" + entry.modelPoiId
                opacity: entry.m_active ? 1.0 : 0.5
                Connections {
                    target: poiView
                    function onThumbnailsStale() {
                        var url = thumb.source;
                        thumb.source = "";
                        thumb.source = url;
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: poiView.fActivate(entry.modelPoiId)
                onDoubleClicked: poiView.fShowDetails(entry.modelPoiId, entry.modelLat, entry.modelLon)
            }
            Rectangle {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 4
                width: idText.implicitWidth
                height: idText.implicitHeight
                radius: 3
                color: "#aa000000"
                Text {
                    id: idText
                    objectName: "poiEntryLabel"
                    leftPadding: 4
                    rightPadding: 4
                    text: "id:" + entry.modelPoiId
                          + (isFinite(entry.modelLat) && isFinite(entry.modelLon) ? "" : "  " + qsTr("无位置"))
                          + (entry.modelObservations > 1
                             ? "  " + qsTr("观测 %1/%2").arg(entry.modelObservation + 1).arg(entry.modelObservations)
                             : "")
                    color: "yellow"
                    font.pixelSize: 18
                }
            }
            Rectangle {
                visible: !!entry.m_info.contact
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.leftMargin: 4
                anchors.topMargin: idText.implicitHeight + 8
                width: figuresText.implicitWidth
                height: figuresText.implicitHeight
                radius: 3
                color: "#aa000000"
                Text {
                    id: figuresText
                    objectName: "poiEntryFigures"
                    leftPadding: 4
                    rightPadding: 4
                    text: ML.summary(entry.m_info.lengthM, entry.m_info.widthM, entry.m_info.heightM)
                    color: "white"
                    font.pixelSize: 14
                }
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                spacing: 4
                WorkAreaButton {
                    objectName: "poiLocateButton"
                    uiScale: poiView.uiScale
                    text: qsTr("定位")
                    onClicked: poiView.fLocate(entry.modelPoiId)
                }
                WorkAreaButton {
                    objectName: "poiRemoveButton"
                    uiScale: poiView.uiScale
                    text: qsTr("移除")
                    onClicked: poiView.fRemove(entry.modelPoiId)
                }
                WorkAreaButton {
                    objectName: "poiDetailsButton"
                    uiScale: poiView.uiScale
                    text: qsTr("查看")
                    onClicked: poiView.fShowDetails(entry.modelPoiId, entry.modelLat, entry.modelLon)
                }
            }
        }
    }

    // A newly added point shows at the bottom: scroll there once its entry exists.
    Connections {
        target: cPOIImageProvider
        function onSigUpdatePois() {
            Qt.callLater(poiView.fScrollToEnd);
        }
    }
    function fScrollToEnd() {
        if (list.contentHeight > list.height)
            list.positionViewAtEnd();
    }

    Window {
        id: poiWindow
        objectName: "poiDetailWindow"
        title: "POI " + m_poiId
        transientParent: typeof g_rootWindow !== "undefined" ? g_rootWindow : null
        width: Math.max(1, poiView.m.showPoiViewWidth)
        height: Math.max(1, poiView.m.showPoiViewHeight)
        color: "black"
        property int m_poiId: -1
        property real m_lat: 0
        property real m_lon: 0
        property var m_info: ({})
        readonly property real poiWindowScale: Math.min(Math.max(0.3, width / 640), 2.0)
        readonly property alias image: poiImage

        function fReload() {
            poiImage.source = "";
            if (m_poiId >= 0)
                poiImage.source = "image://cPOIImageProvider/" + m_poiId;
        }
        function fFill(id, lat, lon) {
            fKeepNotes();
            m_poiId = id;
            m_lat = lat;
            m_lon = lon;
            notesField.text = cPOIImageProvider.fGetPoiNotes(id);
            m_info = cPOIImageProvider.fGetPoiInfo(id);
            fReload();
        }
        // The notes go to the point when typing ends, another point is shown or the
        // window closes.
        function fKeepNotes() {
            if (m_poiId >= 0 && notesField.text !== cPOIImageProvider.fGetPoiNotes(m_poiId))
                cPOIImageProvider.fSetPoiNotes(m_poiId, notesField.text);
        }
        onVisibleChanged: if (!visible) fKeepNotes()
        onWidthChanged: fReload()
        onHeightChanged: fReload()

        Image {
            id: poiImage
            anchors.fill: parent
            cache: false
            asynchronous: true
            fillMode: Image.Stretch
        }
        // The point sits at the centre of its picture: a crosshair marks it,
        // light lines on a dark outline so it shows on any palette.
        Item {
            objectName: "poiDetailCrosshair"
            anchors.centerIn: parent
            width: 41
            height: 41
            Repeater {
                model: [[0, 18, 16, 5], [25, 18, 16, 5], [18, 0, 5, 16], [18, 25, 5, 16]]
                Rectangle {
                    x: modelData[0]
                    y: modelData[1]
                    width: modelData[2]
                    height: modelData[3]
                    color: "black"
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        color: "#00e5ff"
                    }
                }
            }
        }
        // The position on a dark backing: readable over a pale picture.
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 6
            width: detailText.width
            height: detailText.height
            radius: 4
            color: "#b0000000"
            Column {
                id: detailText
                padding: 6
                Text {
                    objectName: "poiDetailId"
                    text: qsTr("id：%1").arg(poiWindow.m_poiId)
                    color: "yellow"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "poiDetailTime"
                    // Marking time in UTC, as the navigation pane shows times.
                    text: qsTr("时间：") + (poiWindow.m_info.markedMs > 0
                                            ? new Date(poiWindow.m_info.markedMs).toISOString().substring(0, 19).replace("T", " ") + " UTC"
                                            : qsTr("未知"))
                    color: "yellow"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "poiDetailFigures"
                    visible: !!poiWindow.m_info.contact
                    text: qsTr("长 × 宽 × 高：") + ML.summary(poiWindow.m_info.lengthM, poiWindow.m_info.widthM,
                                                          poiWindow.m_info.heightM)
                          + "    " + qsTr("阴影：") + ML.figure(poiWindow.m_info.shadowM)
                          + (ML.isKnown(poiWindow.m_info.shadowM) ? " m" : "")
                    color: "yellow"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "poiDetailLine"
                    visible: !!poiWindow.m_info.contact
                    text: qsTr("测线：") + (poiWindow.m_info.line || "-") + "    "
                          + (poiWindow.m_info.channel === 1 ? qsTr("右舷") : poiWindow.m_info.channel === 0 ? qsTr("左舷") : "-")
                    color: "yellow"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "poiDetailSize"
                    text: qsTr("图像：%1 × %2").arg(poiWindow.m_info.width || 0).arg(poiWindow.m_info.height || 0)
                    color: "yellow"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "poiDetailLongitude"
                    text: qsTr("经度：") + (!isFinite(poiWindow.m_lon) ? qsTr("无位置")
                                            : cPOIImageProvider.coordinateFormat === "dm"
                                            ? cPOIImageProvider.fCoordinateText(poiWindow.m_lon, false)
                                            : c_cppInformationCenter.fToFixedRemoveInvalidZeroAndDot(poiWindow.m_lon, 7))
                    color: "yellow"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "poiDetailLatitude"
                    text: qsTr("纬度：") + (!isFinite(poiWindow.m_lat) ? qsTr("无位置")
                                            : cPOIImageProvider.coordinateFormat === "dm"
                                            ? cPOIImageProvider.fCoordinateText(poiWindow.m_lat, true)
                                            : c_cppInformationCenter.fToFixedRemoveInvalidZeroAndDot(poiWindow.m_lat, 7))
                    color: "yellow"
                    font.pixelSize: 18
                }
                Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("备注：")
                        color: "yellow"
                        font.pixelSize: 18
                    }
                    TextField {
                        id: notesField
                        objectName: "poiDetailNotes"
                        width: Math.max(120, poiWindow.width * 0.4)
                        font.pixelSize: 16
                        maximumLength: 2000
                        onEditingFinished: poiWindow.fKeepNotes()
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            spacing: 6
            WorkAreaButton {
                objectName: "poiDetailLocateButton"
                uiScale: poiWindow.poiWindowScale
                text: qsTr("定位")
                onClicked: {
                    poiView.m.fStopWaterfallUpdate();
                    poiView.m.fLocateToPoi(poiWindow.m_poiId);
                    poiWindow.close();
                }
            }
            WorkAreaButton {
                objectName: "poiDetailSaveButton"
                uiScale: poiWindow.poiWindowScale
                text: qsTr("保存")
                onClicked: {
                    var id = poiWindow.m_poiId;
                    poiWindow.close();
                    poiView.fAskPngFile(id);
                }
            }
            WorkAreaButton {
                objectName: "poiDetailRemoveButton"
                uiScale: poiWindow.poiWindowScale
                text: qsTr("移除")
                onClicked: {
                    poiView.m.fRemovePoi(poiWindow.m_poiId);
                    poiWindow.close();
                }
            }
            WorkAreaButton {
                objectName: "poiDetailCloseButton"
                uiScale: poiWindow.poiWindowScale
                text: qsTr("关闭")
                onClicked: poiWindow.close()
            }
        }
    }
}
