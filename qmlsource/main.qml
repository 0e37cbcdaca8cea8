import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt.labs.settings
import StatusMonitor.module 1.0
import ReplayControl.module 1.0
import FileDialogFolders.module 1.0
import "MyStyle"
import "CppClass"
import "FunctionBtnContent"
import "PublicFunction.js" as PF

ApplicationWindow {
    id: root
    objectName: "mainWindow"
    // Every document reaches the window under this name.
    readonly property var g_rootWindow: root

    width: 1024
    height: 768
    minimumWidth: 640
    minimumHeight: 480
    title: def_app_name
    color: c_cppInformationCenter.nightMode ? "#0b1118" : "#001d41"
    visible: false

    // Geometry of the normal (not maximized) window, kept while it is normal so
    // that closing a maximized window still stores where it will come back.
    property int m_normalX: x
    property int m_normalY: y
    property int m_normalWidth: width
    property int m_normalHeight: height
    onXChanged: if (visibility === Window.Windowed) m_normalX = x
    onYChanged: if (visibility === Window.Windowed) m_normalY = y
    onWidthChanged: if (visibility === Window.Windowed) m_normalWidth = width
    onHeightChanged: if (visibility === Window.Windowed) m_normalHeight = height

    // Night: the controls' own colours (fields, lists, boxes) dimmed as well.
    readonly property bool m_night: !!c_cppInformationCenter.nightMode
    Binding { target: root; property: "palette.window"; value: "#26303c"; when: root.m_night }
    Binding { target: root; property: "palette.windowText"; value: "#c0c6cc"; when: root.m_night }
    Binding { target: root; property: "palette.base"; value: "#2e3946"; when: root.m_night }
    Binding { target: root; property: "palette.alternateBase"; value: "#26303c"; when: root.m_night }
    Binding { target: root; property: "palette.text"; value: "#c0c6cc"; when: root.m_night }
    Binding { target: root; property: "palette.button"; value: "#3a4656"; when: root.m_night }
    Binding { target: root; property: "palette.buttonText"; value: "#c0c6cc"; when: root.m_night }

    Settings {
        id: windowSettings
        objectName: "windowSettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "window"
        property int x: settingsSchema.defaultValue("window/x")
        property int y: settingsSchema.defaultValue("window/y")
        property int width: settingsSchema.defaultValue("window/width")
        property int height: settingsSchema.defaultValue("window/height")
        property bool maximized: settingsSchema.defaultValue("window/maximized")
    }

    // The folder of the file last opened or saved: every file dialog starts there.
    Settings {
        id: fileSettings
        objectName: "fileSettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "files"
        property string lastFolder: settingsSchema.defaultValue("files/lastFolder")
    }
    FileDialogFolders {
        id: cFileDialogFolders
        objectName: "cFileDialogFolders"
        settings: fileSettings
    }

    // Night mode is the operator's choice (settings panel), kept across starts.
    Settings {
        id: displaySettings
        objectName: "displaySettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "display"
        property bool nightMode: settingsSchema.defaultValue("display/nightMode")
        property bool slantCorrection: settingsSchema.defaultValue("display/slantCorrection")
        // The palette the operator chose in each sonar view (-1: none yet).
        property int sidePalette: settingsSchema.defaultValue("display/sidePalette")
        property int downPalette: settingsSchema.defaultValue("display/downPalette")
        // The map's notices folded away by the operator.
        property bool mapNoticesHidden: settingsSchema.defaultValue("display/mapNoticesHidden")
    }
    Connections {
        target: c_cppInformationCenter
        function onNightModeChanged() { displaySettings.nightMode = c_cppInformationCenter.nightMode; }
    }
    Connections {
        target: cCppScanDisplayManager
        function onSlantCorrectionChanged() { displaySettings.slantCorrection = cCppScanDisplayManager.slantCorrection; }
    }

    // Room kept for the title bar the window system adds above the window's own area.
    readonly property int m_titleBarAllowance: Qt.platform.pluginName === "offscreen"
                                               || Qt.platform.pluginName === "minimal" ? 0 : 32

    function fApplyStoredGeometry() {
        var screens = Qt.application.screens;
        // Never larger than the first screen's free area (panels and title bar left
        // out): on a small laptop the footer stays on the screen.
        var fitted = PF.fFitWindowSize(windowSettings.width, windowSettings.height, root.minimumWidth,
                                       root.minimumHeight,
                                       screens.length > 0 ? Math.min(screens[0].width, screens[0].desktopAvailableWidth) : 0,
                                       screens.length > 0 ? Math.min(screens[0].height, screens[0].desktopAvailableHeight)
                                                            - m_titleBarAllowance : 0);
        var w = fitted.width;
        var h = fitted.height;
        var px = windowSettings.x;
        var py = windowSettings.y;
        var left = Number.POSITIVE_INFINITY, top = Number.POSITIVE_INFINITY;
        var right = Number.NEGATIVE_INFINITY, bottom = Number.NEGATIVE_INFINITY;
        for (var i = 0; i < screens.length; ++i) {
            var s = screens[i];
            left = Math.min(left, s.virtualX);
            top = Math.min(top, s.virtualY);
            right = Math.max(right, s.virtualX + s.width);
            bottom = Math.max(bottom, s.virtualY + s.height);
        }
        var margin = 100;
        var valid = px + w > left + margin && py + h > top + margin
                && px < right - margin && py < bottom - margin && py > 0;
        if (!valid) {
            console.warn("窗口位置越界，自动居中");
            if (screens.length > 0) {
                var first = screens[0];
                // Centred on the first screen, but never with the title bar above
                // or left of it: a window larger than the screen stays reachable.
                px = first.virtualX + Math.max(0, Math.floor((first.width - w) / 2));
                py = first.virtualY + Math.max(0, Math.floor((first.height - h) / 2));
            }
        } else {
            // A stored place that would put part of the (reduced) window off the
            // desktop moves it back onto it.
            px = Math.max(left, Math.min(px, right - w));
            py = Math.max(top, Math.min(py, bottom - h - m_titleBarAllowance));
        }
        root.width = w;
        root.height = h;
        root.x = px;
        root.y = py;
        m_normalX = px;
        m_normalY = py;
        m_normalWidth = w;
        m_normalHeight = h;
        if (windowSettings.maximized)
            root.showMaximized();
        else
            root.show();
        // The frame counted too, once the window system tells its size.
        windowFit.keepOnScreen(root);
        frameCheck.start();
        console.log("窗口初始化完成:", px, py, w, h, "screen", screens.length > 0 ? screens[0].width + "x" + screens[0].height
                    + " free " + screens[0].desktopAvailableWidth + "x" + screens[0].desktopAvailableHeight : "none");
    }

    Timer {
        id: frameCheck
        interval: 500
        onTriggered: windowFit.keepOnScreen(root)
    }

    function fSaveGeometry() {
        var maximized = root.visibility === Window.Maximized;
        windowSettings.maximized = maximized;
        if (maximized) {
            root.showNormal();
            windowSettings.x = m_normalX;
            windowSettings.y = m_normalY;
            windowSettings.width = m_normalWidth;
            windowSettings.height = m_normalHeight;
        } else {
            windowSettings.x = root.x;
            windowSettings.y = root.y;
            windowSettings.width = root.width;
            windowSettings.height = root.height;
        }
        console.log("窗口关闭，配置已保存");
    }

    Component.onCompleted: {
        cFileDialogFolders.fWatch(root);
        c_cppInformationCenter.nightMode = displaySettings.nightMode;
        cCppScanDisplayManager.slantCorrection = displaySettings.slantCorrection;
        fApplyStoredGeometry();
    }
    // Closing while recording is asked first; the answer ends the recording.
    property bool m_closeConfirmed: false
    onClosing: function(close) {
        if (!m_closeConfirmed && c_cppInformationCenter.f_fileStatusIsSaving(c_cppInformationCenter.m_fileStatus)) {
            close.accepted = false;
            cMyMessageDialog.fOKFun = function() {
                root.m_closeConfirmed = true;
                c_cppInformationCenter.sigStopSaveFile();
                root.close();
            };
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("正在录制：退出将结束录制。是否退出？"), qsTr("取消"), qsTr("退出"));
            return;
        }
        fSaveGeometry();
    }

    CppGpsDeviceBase {
        id: cCppGpsDeviceBase
        objectName: "cCppGpsDeviceBase"
    }
    CppGpsTrackCompressor {
        id: cCppGpsTrackCompressor
        objectName: "cCppGpsTrackCompressor"
    }
    GpsSetting {
        id: cGpsSetting
        objectName: "cGpsSetting"
    }
    PoiSetting {
        id: cPoiSetting
        objectName: "cPoiSetting"
    }
    CppFileConverter {
        id: cCppFileConverter
        objectName: "cCppFileConverter"
    }
    CppGeoTiffExporter {
        id: cCppGeoTiffExporter
        objectName: "cCppGeoTiffExporter"
    }
    CppNavigationSetup {
        id: cCppNavigationSetup
        objectName: "cCppNavigationSetup"
    }

    WorkspaceArea {
        id: cWorkspaceArea
        objectName: "cWorkspaceArea"
        anchors.top: cFunctionBtn.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: cMainWindowFooter.height + cReplayBar.height
    }

    ReplayBar {
        id: cReplayBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: cMainWindowFooter.top
        z: 30
    }

    ConnectToSonar {
        id: c_connectToSonar
        objectName: "c_connectToSonar"
        z: 100
    }

    Setting {
        id: c_setting
        objectName: "c_setting"
        z: 60
    }

    FunctionBtn {
        id: cFunctionBtn
        objectName: "cFunctionBtn"
        anchors.top: parent.top
        anchors.left: parent.left
    }

    CppScanDisplayManager {
        id: cCppScanDisplayManager
        objectName: "cCppScanDisplayManager"
        pOIImageProvider: cPOIImageProvider
    }

    MainWindowFooter {
        id: cMainWindowFooter
        objectName: "cMainWindowFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // The expanded tip list lies over the panels.
        z: m_visibleRows > 1 ? 150 : 40
    }

    WarnMsgDialog {
        id: c_warnMsgDialog
        objectName: "c_warnMsgDialog"
        width: 300
        height: 240
    }

    MyMessageDialog {
        id: cMyMessageDialog
        objectName: "cMyMessageDialog"
    }

    CppInformationCenter {
        id: c_cppInformationCenter
        objectName: "c_cppInformationCenter"
    }

    StatusMonitor {
        id: cStatusMonitor
        objectName: "cStatusMonitor"
    }

    ReplayControl {
        id: cReplayControl
        objectName: "cReplayControl"
    }

    CppDevInfo {
        id: cCppDevInfo
        objectName: "cCppDevInfo"
    }

    CppCmdDialog {
        id: cCppCmdDialog
        objectName: "cCppCmdDialog"
    }
}
