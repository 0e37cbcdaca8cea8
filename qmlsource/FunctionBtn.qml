import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import FileDialogAssist.module 1.0
import "MyStyle"
import "PublicFunction.js" as PF

// The function bar. Every enabled state, icon and tip follows the information
// centre and the display manager, so the bar never disagrees with the back end.
Row {
    id: bar
    readonly property var c: c_cppInformationCenter
    readonly property bool m_isConnectStatusNone: c.f_connectStatusIsNone(c.m_connectStatus)
    readonly property bool m_isSearchingOrTryConnecting: c.f_connectStatusIsTryConnect(c.m_connectStatus)
    readonly property bool m_isConnected: c.f_connnectStatusIsConnected(c.m_connectStatus)
    readonly property bool m_isFileStatusNone: c.f_filestatusIsNone(c.m_fileStatus)
    readonly property bool m_readingFile: c.f_fileStatusIsReading(c.m_fileStatus)
    readonly property bool m_savingFile: c.f_fileStatusIsSaving(c.m_fileStatus)
    property bool m_showCursorRuler: false
    // The sidescan view's contact measuring (length, width, shadow); the plain
    // measuring line and it take turns.
    property bool m_measureContacts: false
    onM_showCursorRulerChanged: if (m_showCursorRuler) m_measureContacts = false
    onM_measureContactsChanged: if (m_measureContacts) m_showCursorRuler = false
    // A reconnection after a fault is under way (the session keeps the sonar).
    readonly property bool m_reconnecting: c.reconnectAttempt > 0
    // The operator chose "record anyway" without a GPS fix: asked once a run.
    property bool m_recordWithoutFixAccepted: false
    // Transmit power last set from the parameter page (shown nowhere else yet).
    property string emitText: ""

    readonly property alias connectButton: connectBtn
    readonly property alias startButton: startBtn
    readonly property alias recordButton: recordBtn
    readonly property alias loadButton: loadBtn
    readonly property alias saveDialog: saveFileDialog
    readonly property alias openDialog: openFileDialog

    // In a narrow window (the smallest is 640 pixels) the buttons move closer
    // together so the whole bar, POI group included, stays inside.
    readonly property bool m_compact: Window.width > 0 && Window.width < 720

    height: 40
    spacing: m_compact ? 3 : 8

    // 1. Connect / stop searching / disconnect.
    IconBtnStyle {
        id: connectBtn
        objectName: "connectButton"
        icon.source: bar.m_isConnected ? "image/icon-connect-active.png" : "image/icon-connect.png"
        toolTipText: bar.m_isConnected ? qsTr("断开") : (bar.m_isSearchingOrTryConnecting ? qsTr("停止") : qsTr("连接"))
        Rectangle {
            anchors.fill: parent
            color: "#00377B"
            opacity: 0.5
            radius: 4
            visible: bar.m_isSearchingOrTryConnecting
        }
        AnimatedImage {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height) * 0.7
            height: width
            source: "image/searching.gif"
            visible: bar.m_isSearchingOrTryConnecting
            playing: visible
        }
        // Disconnecting while recording ends the recording: asked first.
        function fDisconnect() {
            if (bar.m_savingFile)
                bar.c.sigStopSaveFile();
            cCppCmdDialog.disconnected();
        }
        onClicked: {
            if (bar.m_isConnectStatusNone && bar.m_reconnecting)
                bar.c.sigStopReconnecting();   // the operator takes over: a search of their own
            if (bar.m_isConnectStatusNone) {
                bar.c.sigCreateSearchThread(true);
                bar.c.sigSearching(true);
                bar.c.f_setConnectStatusTryConnect();
                c_connectToSonar.visible = true;
            } else if (bar.m_isSearchingOrTryConnecting) {
                bar.c.sigCreateSearchThread(false);
                bar.c.f_setConnectStatusNone();
                c_connectToSonar.visible = false;
            } else if (bar.m_savingFile) {
                // The back end stops the sonar and closes the link on its own thread;
                // the status turns to none when it reports the link closed.
                cMyMessageDialog.fOKFun = function() { connectBtn.fDisconnect(); };
                cMyMessageDialog.fOpen(qsTr("提示"), qsTr("正在录制：断开连接将结束录制。是否断开？"),
                                       qsTr("取消"), qsTr("断开"));
            } else {
                fDisconnect();
            }
        }
    }

    // 2. Start / stop the sonar.
    IconBtnStyle {
        id: startBtn
        objectName: "startButton"
        // The session's own account: started is what was last asked for, and a
        // reconnection starts the sonar again, so after one the button still
        // says what the next click does.
        checked: bar.c.sonarStarted
        enabled: bar.m_isConnected
        opacity: enabled ? 1.0 : 0.5
        icon.source: checked ? "image/icon-stopSonar.png" : "image/icon-startSonar.png"
        toolTipText: checked ? qsTr("停止") : qsTr("启动")
        onClicked: {
            if (!bar.c.sonarStarted) {
                cCppCmdDialog.startSetting(1);
                bar.c.colorTable = 6;
            } else {
                cCppCmdDialog.startSetting(0);
            }
        }
    }

    // 3. Record.
    IconBtnStyle {
        id: recordBtn
        objectName: "recordButton"
        // A recording goes on through a reconnection (the same files, a gap) and can
        // always be stopped.
        enabled: bar.m_isConnected || bar.m_readingFile || bar.m_savingFile
        opacity: enabled ? 1.0 : 0.5
        icon.source: bar.m_savingFile ? "image/icon-stopFile.png" : "image/icon-saveFile.png"
        toolTipText: bar.m_savingFile ? qsTr("停止") : qsTr("保存")
        function fChooseFile() {
            saveAssist.fileName = bar.c.f_suggestedSaveFileName(PF.fBytesToText(bar.c.connectedDevName));
            saveFileDialog.open();
        }
        onClicked: {
            if (bar.m_savingFile) {
                bar.c.sigStopSaveFile();
            } else if (bar.m_isConnected && cMainWindowFooter.m_gpsState !== "fix" && !bar.m_recordWithoutFixAccepted) {
                // Pings without a position cannot be placed on a map: said once.
                cMyMessageDialog.fOKFun = function() {
                    bar.m_recordWithoutFixAccepted = true;
                    recordBtn.fChooseFile();
                };
                cMyMessageDialog.fOpen(qsTr("提示"), qsTr("没有GPS定位：录制的数据将没有位置。"),
                                       qsTr("取消"), qsTr("仍然录制"));
            } else {
                fChooseFile();
            }
        }
    }

    // 4. Load a recording.
    IconBtnStyle {
        id: loadBtn
        objectName: "loadButton"
        // Not while a sonar is connected or being reconnected, nor while a load
        // runs: a second file would start before the first one ended.
        enabled: !bar.m_isConnected && !bar.m_reconnecting && !bar.m_savingFile && !bar.c.fileLoading
        opacity: enabled ? 1.0 : 0.5
        icon.source: bar.m_readingFile ? "image/icon-readFile-active.png" : "image/icon-readFile.png"
        toolTipText: qsTr("加载")
        onClicked: {
            if (bar.m_savingFile) {
                console.log("回放文件时正在保存文件");
                bar.c.sigStopSaveFile();
            }
            // Points of the session so far: kept with the recording loaded, or cleared.
            if (cPOIImageProvider.poiCount > 0) {
                cMyMessageDialog.fOKFun = function() { openFileDialog.open(); };
                cMyMessageDialog.fCancelFun = function() {
                    cPOIImageProvider.fClearPoi();
                    openFileDialog.open();
                };
                cMyMessageDialog.fOpen(qsTr("提示"), qsTr("POI 列表中有 %1 个POI：加载文件后保留还是清空？")
                                       .arg(cPOIImageProvider.poiCount), qsTr("清空"), qsTr("保留"));
                return;
            }
            openFileDialog.open();
        }
    }

    // 5. Advanced settings panel.
    IconBtnStyle {
        objectName: "settingsButton"
        icon.source: c_setting.visible ? "image/icon-settings-active.png" : "image/icon-settings.png"
        toolTipText: qsTr("设置")
        onClicked: {
            c_setting.visible = !c_setting.visible;
            var w = g_rootWindow.width, h = g_rootWindow.height;
            if (c_setting.x < 0 || c_setting.x > w)
                c_setting.x = 0.3 * w;
            if (c_setting.y < 0 || c_setting.y > h)
                c_setting.y = 0.1 * h;
        }
    }

    // 6. Measuring tool.
    IconBtnStyle {
        objectName: "measureButton"
        icon.source: bar.m_showCursorRuler ? "image/icon-distances-active.png" : "image/icon-distances.png"
        toolTipText: qsTr("测量")
        onClicked: bar.m_showCursorRuler = !bar.m_showCursorRuler
    }

    // 7. Pause / resume the waterfall.
    IconBtnStyle {
        objectName: "waterfallButton"
        checkable: true
        icon.source: cCppScanDisplayManager.isWaterfallRefresh ? "image/water_fall_pause.png" : "image/water_fall_play.png"
        toolTipText: cCppScanDisplayManager.isWaterfallRefresh ? qsTr("暂停滚动") : qsTr("继续滚动")
        onClicked: {
            if (cCppScanDisplayManager.isWaterfallRefresh)
                cCppScanDisplayManager.fStopWaterfallUpdate();
            else
                cCppScanDisplayManager.fStartWaterfallUpdate();
        }
    }

    // 8. GPS settings.
    IconBtnStyle {
        objectName: "gpsButton"
        checkable: true
        icon.source: cGpsSetting.visible ? "image/gps_setting.png" : "image/gps_setting_active.png"
        toolTipText: qsTr("GPS设置")
        onClicked: cGpsSetting.visible ? cGpsSetting.close() : cGpsSetting.open()
    }

    // Points of interest.
    Rectangle {
        height: bar.height
        width: poiRow.width
        color: "transparent"
        border.width: 2
        border.color: "lightgrey"
        Row {
            id: poiRow
            height: parent.height
            spacing: bar.m_compact ? 4 : 10
            padding: 5
            Item {
                height: poiRow.height - 2 * poiRow.padding
                width: poiLabel.implicitWidth
                Text {
                    id: poiLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: "POI"
                    color: "yellow"
                    font.pixelSize: Math.max(1, poiRow.height / 2)
                }
            }
            Item {
                height: poiRow.height - 2 * poiRow.padding
                width: childrenRect.width
                Row {
                    height: parent.height
                    spacing: bar.m_compact ? 4 : 10
                    IconBtnStyle {
                        objectName: "poiSettingButton"
                        icon.source: cPoiSetting.visible ? "image/poi_setting.png" : "image/poi_setting_active.png"
                        toolTipText: qsTr("POI设置")
                        onClicked: cPoiSetting.visible ? cPoiSetting.close() : cPoiSetting.open()
                    }
                    IconBtnStyle {
                        objectName: "poiReadButton"
                        icon.source: "image/poi_read.png"
                        toolTipText: qsTr("读取POI")
                        onClicked: poiReadDialog.open()
                    }
                    IconBtnStyle {
                        objectName: "poiSaveButton"
                        icon.source: "image/poi_save.png"
                        toolTipText: qsTr("保存POI")
                        enabled: cPOIImageProvider.poiCount > 0
                        onClicked: {
                            poiSaveAssist.fileName = "POI_" + Qt.formatDateTime(new Date(), "yyyyMMdd_HHmmss") + ".POI";
                            poiSaveDialog.open();
                        }
                    }
                    IconBtnStyle {
                        objectName: "poiExportButton"
                        icon.source: "image/poi_export.png"
                        toolTipText: qsTr("导出目标报告")
                        enabled: cPOIImageProvider.poiCount > 0 && !cPOIImageProvider.targetExportRunning
                        onClicked: {
                            poiExportAssist.fileName = "Targets_" + Qt.formatDateTime(new Date(), "yyyyMMdd_HHmmss") + ".kml";
                            poiExportDialog.open();
                        }
                    }
                    IconBtnStyle {
                        objectName: "poiClearButton"
                        checkable: true
                        icon.source: "image/poi_clear.png"
                        toolTipText: qsTr("清空POI")
                        enabled: cPOIImageProvider.poiCount > 0
                        onClicked: {
                            cMyMessageDialog.fOKFun = function() {
                                cPOIImageProvider.fClearPoi();
                                cCppScanDisplayManager.fupdate();
                            };
                            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("是否清空POI 列表？"));
                        }
                    }
                    IconBtnStyle {
                        objectName: "poiMeasureButton"
                        icon.source: bar.m_measureContacts ? "image/poi_measure_active.png" : "image/poi_measure.png"
                        toolTipText: bar.m_measureContacts ? qsTr("结束目标测量") : qsTr("测量目标")
                        onClicked: bar.m_measureContacts = !bar.m_measureContacts
                    }
                    IconBtnStyle {
                        objectName: "poiAddButton"
                        checkable: true
                        icon.source: cCppScanDisplayManager.isSelectPoiPoint ? "image/poi_add.png" : "image/poi_sub.png"
                        toolTipText: cCppScanDisplayManager.isSelectPoiPoint ? qsTr("添加POI") : qsTr("移除POI")
                        enabled: cCppScanDisplayManager.isSelectPoiPoint || cCppScanDisplayManager.isSelectActivePoi
                        onClicked: {
                            if (cCppScanDisplayManager.isSelectActivePoi)
                                cCppScanDisplayManager.fRemovePoi(cCppScanDisplayManager.curActivePoi);
                            else
                                cCppScanDisplayManager.fAddPoiFromSelected();
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: saveFileDialog
        objectName: "saveFileDialog"
        title: qsTr("保存录制文件")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "DB"
        nameFilters: [qsTr("DB文件 (*.DB)")]
        onAccepted: bar.c.sigSaveFile(selectedFile.toString())
    }
    FileDialogAssist {
        id: saveAssist
        dialog: saveFileDialog
        acceptText: qsTr("保存")
    }

    FileDialog {
        id: openFileDialog
        objectName: "openFileDialog"
        title: qsTr("选择文件")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("DB文件 (*.DB *.xtf *.XTF)")]
        onAccepted: {
            bar.c.sigReadFile(selectedFile.toString());
            console.log("回放文件：", selectedFile.toString());
        }
    }

    FileDialog {
        id: poiReadDialog
        objectName: "poiReadDialog"
        title: qsTr("选择文件")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("POI文件 (*.POI)")]
        onAccepted: {
            var url = selectedFile;
            if (cPOIImageProvider.fGetPoiCount() > 0) {
                cMyMessageDialog.fOKFun = function() { cPOIImageProvider.fReadPoiToBinaryFile(url, true); };
                cMyMessageDialog.fCancelFun = function() { cPOIImageProvider.fReadPoiToBinaryFile(url, false); };
                cMyMessageDialog.fOpen(qsTr("提示"), qsTr("POI 列表中已有POI"), qsTr("追加"), qsTr("替换"));
            } else {
                cPOIImageProvider.fReadPoiToBinaryFile(url, true);
            }
        }
    }

    FileDialog {
        id: poiSaveDialog
        objectName: "poiSaveDialog"
        title: qsTr("保存POI文件")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "POI"
        nameFilters: [qsTr("POI文件 (*.POI)")]
        onAccepted: bar.fAskAndSavePoiFile(selectedFile)
    }
    // Writing over an existing POI file asks first; the footer tells where the
    // points went.
    function fAskAndSavePoiFile(url) {
        var save = function() {
            var path = PF.fUrlToLocalPath(url.toString());
            // A failure is told by the store, with its reason.
            if (cPOIImageProvider.fSavePoiToBinaryFile(url))
                cMainWindowFooter.f_addTipsText(qsTr("POI文件已保存：") + path);
        };
        if (poiSaveAssist.fileExists(url)) {
            cMyMessageDialog.fOKFun = save;
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("文件已存在，是否替换？") + "\n" + PF.fUrlToLocalPath(url.toString()),
                                   qsTr("取消"), qsTr("替换"));
        } else {
            save();
        }
    }
    FileDialogAssist {
        id: poiSaveAssist
        dialog: poiSaveDialog
        acceptText: qsTr("保存")
    }

    // The target report: the format follows the file's suffix, or the chosen filter.
    FileDialog {
        id: poiExportDialog
        objectName: "poiExportDialog"
        title: qsTr("导出目标报告")
        fileMode: FileDialog.SaveFile
        nameFilters: [qsTr("KML文件 (*.kml)"), qsTr("KMZ文件 (*.kmz)"), qsTr("GeoJSON文件 (*.geojson)"),
                      qsTr("CSV文件 (*.csv)"), qsTr("HTML报告 (*.html)"), qsTr("PDF报告 (*.pdf)")]
        onAccepted: cPOIImageProvider.fExportTargets(selectedFile, selectedNameFilter.index)
    }
    FileDialogAssist {
        id: poiExportAssist
        dialog: poiExportDialog
        acceptText: qsTr("导出")
    }
}
