import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import FileDialogAssist.module 1.0
import "../MyStyle"

// The sonar's working parameters and maintenance operations. Fields show the
// device's current values until the operator starts typing in them; the set
// buttons take no focus, so the typed text is what they send.
Flickable {
    id: page
    clip: true
    contentWidth: width
    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    readonly property bool m_isConnectedDev: c_cppInformationCenter.isConnectedDev
    readonly property int m_rowHeight: 36
    readonly property real m_rowWidth: width - 20
    readonly property int m_fontSize: 18
    readonly property real m_comboWidth: m_rowHeight * 0.7 * 9
    readonly property var m_ipPattern: /^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$/
    readonly property var m_powerPattern: /^(100|[1-9]?[0-9]|255)$/
    readonly property var m_signalModes: ["Auto", "CW 30us", "CHIRP 1.6ms", "CHIRP 3.2ms", "CHIRP 6.4ms",
                                          "CW 10us", "CHIRP 1.0ms", "CHIRP 2.5ms", "CW 5us"]
    readonly property alias upgradeDialog: upgradeFileDialog
    readonly property alias dbToXtfDialog: dbFileDialog
    property string m_fpgaText: ""
    // The recording last opened for playback (a file URL), offered to the GeoTIFF export.
    property string m_loadedFile: ""
    // The recording the next GeoTIFF save dialog exports.
    property string m_geoTiffInput: ""
    // Width the widest row needs; the panel is sized by it. Rows whose buttons
    // share the row's width say what they need themselves.
    readonly property real m_neededWidth: {
        var w = 0;
        for (var i = 0; i < column.children.length; ++i) {
            var c = column.children[i];
            w = Math.max(w, c.m_neededWidth !== undefined ? c.m_neededWidth : c.implicitWidth);
        }
        return w + column.leftPadding + 12;
    }

    function fNum(v, decimals) {
        return c_cppInformationCenter.fToFixedRemoveInvalidZeroAndDot(v, decimals);
    }

    Rectangle {
        width: page.width
        height: Math.max(page.height, column.height)
        color: c_cppInformationCenter.nightMode ? "#2e3946" : Qt.rgba(197 / 255, 221 / 255, 255 / 255, 1)
    }

    component RowLabel: Text {
        height: page.m_rowHeight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: page.m_fontSize
        color: c_cppInformationCenter.nightMode ? "#a8b0ba" : "#001d41"
    }
    // Sized from the page's constants rather than from the row, so the button's
    // padding does not feed back into its own size.
    component SetButton: MySettingBtnStyle {
        width: Math.max(66, implicitWidth)
        height: page.m_rowHeight
        padding: page.m_rowHeight * 0.1
        leftPadding: page.m_rowHeight * 0.1
        rightPadding: page.m_rowHeight * 0.1
    }
    component ParamRow: Row {
        width: page.m_rowWidth
        height: page.m_rowHeight
        spacing: 6
        enabled: page.m_isConnectedDev
    }
    // Button with a pie mark of its running operation over it.
    component ProgressButton: OnlyTextBtnStyle {
        id: pb
        property alias m_process: pie.m_process
        height: page.m_rowHeight
        m_fontSize: page.m_fontSize
        focusPolicy: Qt.NoFocus
        MyCircularProgressStyle {
            id: pie
            anchors.centerIn: parent
            width: pb.height
            height: pb.height
        }
    }

    // One navigation setting: metres, taken when the field loses focus or Enter is
    // pressed; a refused value is told and the field shows the kept one again.
    component NavField: Row {
        id: nf
        property string m_key
        property alias m_label: nfLabel.text
        height: page.m_rowHeight
        spacing: 4
        RowLabel { id: nfLabel }
        MyTextInputStyle {
            id: nfField
            objectName: "nav_" + nf.m_key
            maximumLength: 7
            function fShow() { text = cCppNavigationSetup.fvalue(nf.m_key); }
            Component.onCompleted: fShow()
            Connections {
                target: cCppNavigationSetup
                function onSettingsChanged() { nfField.fShow(); }
            }
            onEditingFinished: {
                var why = cCppNavigationSetup.fset(nf.m_key, text);
                if (why !== "") {
                    cMyMessageDialog.fOpen(qsTr("提示"), why);
                    fShow();
                }
            }
        }
    }

    Column {
        id: column
        leftPadding: 10
        topPadding: 6
        bottomPadding: 6
        spacing: 3

        // 1 signal mode
        ParamRow {
            RowLabel { text: qsTr("信号模式:") }
            MyComboBoxStyle {
                id: sigModeBox
                objectName: "sigModeBox"
                width: page.m_comboWidth
                height: page.m_rowHeight
                model: page.m_signalModes
                onActivated: function(index) { cCppCmdDialog.sigModeSetting(index); }
                Binding on currentIndex {
                    when: !sigModeBox.activeFocus
                    value: cCppDevInfo.sigModel
                    restoreMode: Binding.RestoreNone
                }
            }
        }

        // 2 dynamic improvement
        ParamRow {
            RowLabel { text: qsTr("动态改善：") }
            MyComboBoxStyle {
                id: dynBox
                objectName: "dynImproveBox"
                width: page.m_comboWidth
                height: page.m_rowHeight
                model: [qsTr("关"), qsTr("开")]
                onActivated: function(index) { cCppCmdDialog.dynImproveSetting(index); }
                Binding on currentIndex {
                    when: !dynBox.activeFocus
                    value: cCppDevInfo.dynImprove ? 1 : 0
                    restoreMode: Binding.RestoreNone
                }
            }
        }

        // 3 swath width
        ParamRow {
            RowLabel { text: qsTr("扫测宽度(m):") }
            MyTextInputStyle {
                id: maxField
                objectName: "maxDistField"
                maximumLength: 10
                Binding on text {
                    when: !maxField.activeFocus
                    value: page.fNum(cCppDevInfo.maxDist, 2)
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "maxDistSetButton"
                onClicked: cCppCmdDialog.maxSetting(maxField.text)
            }
        }

        // 4 centre frequency. The header carries no frequency, so the field is
        // not filled from the device; the hidden second value repeats the first
        // (one centre frequency, sent as both values of the command).
        ParamRow {
            RowLabel { text: qsTr("中心频率(kHz):") }
            MyTextInputStyle {
                id: fcField
                objectName: "centreFrequencyField"
                maximumLength: 5
                text: ""
            }
            MyTextInputStyle {
                id: fcHighField
                visible: false
                maximumLength: 5
                text: fcField.text
            }
            SetButton {
                objectName: "centreFrequencySetButton"
                onClicked: cCppCmdDialog.realFcSetting(fcField.text, fcHighField.text)
            }
        }

        // 5 sound speed
        ParamRow {
            RowLabel { text: qsTr("声速(m/s):") }
            MyTextInputStyle {
                id: soundSpeedField
                objectName: "soundSpeedField"
                maximumLength: 10
                Binding on text {
                    when: !soundSpeedField.activeFocus
                    value: page.fNum(cCppDevInfo.acousticVelocity, 2)
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "soundSpeedSetButton"
                onClicked: cCppCmdDialog.speedSetting(soundSpeedField.text)
            }
        }

        // 6 pulse width
        ParamRow {
            RowLabel { text: qsTr("脉宽(us):") }
            MyTextInputStyle {
                id: pulseField
                objectName: "pulseWidthField"
                maximumLength: 10
                Binding on text {
                    when: !pulseField.activeFocus
                    value: String(cCppDevInfo.chirpPulstT)
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "pulseWidthSetButton"
                onClicked: cCppCmdDialog.fchirpPulstT(pulseField.text)
            }
        }

        // 7 TVG
        ParamRow {
            id: tvgRow
            readonly property bool m_editing: tvgA.activeFocus || tvgB.activeFocus || tvgC.activeFocus
            RowLabel { text: "TVG:" }
            MyTextInputStyle {
                id: tvgA
                objectName: "tvgAField"
                maximumLength: 6
                Binding on text {
                    when: !tvgRow.m_editing
                    value: page.fNum(cCppDevInfo.TVGA, 4)
                    restoreMode: Binding.RestoreNone
                }
            }
            MyTextInputStyle {
                id: tvgB
                objectName: "tvgBField"
                maximumLength: 6
                Binding on text {
                    when: !tvgRow.m_editing
                    value: page.fNum(cCppDevInfo.TVGB, 4)
                    restoreMode: Binding.RestoreNone
                }
            }
            MyTextInputStyle {
                id: tvgC
                objectName: "tvgCField"
                maximumLength: 6
                Binding on text {
                    when: !tvgRow.m_editing
                    value: page.fNum(cCppDevInfo.TVGC, 4)
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "tvgSetButton"
                onClicked: cCppCmdDialog.adtvgSetting(tvgA.text, tvgB.text, tvgC.text)
            }
        }

        // 8 working cycle
        ParamRow {
            RowLabel { text: qsTr("工作周期(s/帧):") }
            MyTextInputStyle {
                id: periodField
                objectName: "periodField"
                maximumLength: 10
                Binding on text {
                    when: !periodField.activeFocus
                    value: page.fNum(cCppDevInfo.workCycle, 3)
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "periodSetButton"
                onClicked: cCppCmdDialog.periodSetting(periodField.text)
            }
            SetButton {
                objectName: "periodAutoButton"
                text: qsTr("自动")
                onClicked: cCppCmdDialog.periodSetting("0")
            }
        }

        // 9 transmit power: 0 to 100, or 255 (automatic)
        ParamRow {
            RowLabel { text: qsTr("发射功率:") }
            MyTextInputStyle {
                id: powerField
                objectName: "powerField"
                maximumLength: 10
                readonly property bool m_valid: page.m_powerPattern.test(text)
                color: !enabled ? "#7d8690" : (m_valid ? "blue" : "red")
                Binding on text {
                    when: !powerField.activeFocus
                    value: String(cCppDevInfo.power)
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "powerSetButton"
                enabled: powerField.m_valid
                onClicked: {
                    cCppCmdDialog.txSetting(powerField.text);
                    cFunctionBtn.emitText = powerField.text === "0" ? "0" : powerField.text;
                }
            }
            SetButton {
                objectName: "powerAutoButton"
                text: qsTr("自动")
                enabled: powerField.m_valid
                onClicked: {
                    cCppCmdDialog.txSetting("255");
                    cFunctionBtn.emitText = "255";
                }
            }
        }

        // 10 where the sonar sends its data
        ParamRow {
            id: ipRow
            readonly property bool m_editing: hostIpField.activeFocus || hostPortField.activeFocus
            RowLabel { id: ipLabel; text: qsTr("接收IP:") }
            MyTextInputStyle {
                id: hostIpField
                objectName: "hostIpField"
                maximumLength: 15
                font.pixelSize: 17
                Binding on text {
                    when: !ipRow.m_editing
                    value: c_cppInformationCenter.hostIp
                    restoreMode: Binding.RestoreNone
                }
            }
            RowLabel { id: portLabel; text: qsTr(" 端口:") }
            MyTextInputStyle {
                id: hostPortField
                objectName: "hostPortField"
                maximumLength: 5
                Binding on text {
                    when: !ipRow.m_editing
                    value: c_cppInformationCenter.recvSonarUdpDataPort
                    restoreMode: Binding.RestoreNone
                }
            }
            SetButton {
                objectName: "hostIpSetButton"
                onClicked: {
                    if (page.m_ipPattern.test(hostIpField.text)) {
                        cCppCmdDialog.ipAndPortSetting(hostIpField.text, hostPortField.text);
                    } else {
                        c_warnMsgDialog.title = qsTr("警告");
                        c_warnMsgDialog.m_text = qsTr("ip 地址格式错误,例如：192.168.1.100");
                        c_warnMsgDialog.open();
                    }
                }
            }
        }

        // 11 read an FPGA register
        ParamRow {
            MyTextInputStyle {
                id: readAddrField
                objectName: "fpgaReadAddressField"
                maximumLength: 4
                text: ""
                placeholderText: qsTr("地址")
            }
            RowLabel {
                objectName: "fpgaReadText"
                width: Math.max(60, implicitWidth)
                text: page.m_fpgaText
            }
            SetButton {
                objectName: "fpgaReadButton"
                text: qsTr("读fpga")
                onClicked: cCppCmdDialog.fReadFpga(readAddrField.text, 4)
            }
        }

        // 12 write an FPGA register
        ParamRow {
            MyTextInputStyle {
                id: writeAddrField
                objectName: "fpgaWriteAddressField"
                maximumLength: 4
                text: ""
                placeholderText: qsTr("地址")
            }
            MyTextInputStyle {
                id: writeValueField
                objectName: "fpgaWriteValueField"
                maximumLength: 8
                text: ""
                placeholderText: qsTr("内容")
            }
            SetButton {
                objectName: "fpgaWriteButton"
                text: qsTr("写fpga")
                onClicked: cCppCmdDialog.fWriteFpga(writeAddrField.text, writeValueField.text)
            }
        }

        // 13 calibrations
        ParamRow {
            id: calRow
            readonly property real m_widestButton: Math.max(compassButton.implicitWidth, attitudeButton.implicitWidth,
                                                            pressureButton.implicitWidth)
            readonly property real m_neededWidth: m_widestButton * 3 + spacing * 2
            readonly property real m_buttonWidth: Math.max(m_widestButton, (width - spacing * 2) / 3)
            ProgressButton {
                id: compassButton
                objectName: "compassButton"
                width: calRow.m_buttonWidth
                text: qsTr("罗经校准")
                onClicked: {
                    cMyMessageDialog.fOKFun = function() { page.fStartCalibration(compassButton, compassTimer, "fCompassSetting"); };
                    cMyMessageDialog.fOpen(qsTr("提示"), qsTr("是否需要罗经校准？"));
                }
            }
            ProgressButton {
                id: attitudeButton
                objectName: "attitudeButton"
                width: calRow.m_buttonWidth
                text: qsTr("姿态校准")
                onClicked: {
                    cMyMessageDialog.fOKFun = function() { page.fStartCalibration(attitudeButton, attitudeTimer, "fAttitudeSetting"); };
                    cMyMessageDialog.fOpen(qsTr("提示"), qsTr("是否需要姿态校准？"));
                }
            }
            OnlyTextBtnStyle {
                id: pressureButton
                objectName: "pressureButton"
                width: calRow.m_buttonWidth
                height: page.m_rowHeight
                m_fontSize: page.m_fontSize
                focusPolicy: Qt.NoFocus
                text: qsTr("压力归零")
                onClicked: cCppCmdDialog.fPressureSetting()
            }
        }

        // 14 information, upgrade, conversion
        Row {
            id: toolRow
            width: page.m_rowWidth
            height: page.m_rowHeight
            spacing: 6
            readonly property real m_widestButton: Math.max(versionButton.implicitWidth, upgradeButton.implicitWidth,
                                                            dbToXtfButton.implicitWidth)
            readonly property real m_neededWidth: m_widestButton * 3 + spacing * 2
            readonly property real m_buttonWidth: Math.max(m_widestButton, (width - spacing * 2) / 3)
            OnlyTextBtnStyle {
                id: versionButton
                objectName: "versionButton"
                width: toolRow.m_buttonWidth
                height: page.m_rowHeight
                m_fontSize: page.m_fontSize
                focusPolicy: Qt.NoFocus
                enabled: page.m_isConnectedDev
                text: qsTr("声纳信息")
                onClicked: cCppCmdDialog.getVersionInfo()
            }
            ProgressButton {
                id: upgradeButton
                objectName: "upgradeButton"
                width: toolRow.m_buttonWidth
                enabled: page.m_isConnectedDev
                text: qsTr("声纳升级")
                onClicked: upgradeFileDialog.open()
            }
            ProgressButton {
                id: dbToXtfButton
                objectName: "dbToXtfButton"
                width: toolRow.m_buttonWidth
                text: qsTr("DB转XTF")
                onClicked: dbFileDialog.open()
            }
        }
        CheckBox {
            objectName: "sidescanOnlyCheckBox"
            height: page.m_rowHeight
            font.pixelSize: page.m_fontSize
            text: qsTr("XTF只含左右舷侧扫通道")
            checked: cCppFileConverter.sidescanOnly
            onToggled: cCppFileConverter.sidescanOnly = checked
        }

        // 15 georeferenced line image of the loaded (or a chosen) recording
        Row {
            id: geoTiffRow
            visible: cCppGeoTiffExporter.favailable()
            width: page.m_rowWidth
            height: page.m_rowHeight
            spacing: 6
            // The button is at least as wide as the tool row's: the box's whole text fits beside it.
            readonly property real m_neededWidth: Math.max(geoTiffButton.implicitWidth, toolRow.m_widestButton) + spacing
                                                  + slantCheckBox.implicitWidth
            ProgressButton {
                id: geoTiffButton
                objectName: "geoTiffButton"
                width: Math.max(implicitWidth, toolRow.m_buttonWidth)
                text: qsTr("导出GeoTIFF")
                ToolTip.visible: hovered
                ToolTip.delay: 300
                ToolTip.text: page.m_loadedFile !== ""
                              ? qsTr("把正在回放的文件导出为带地理坐标的图像：%1").arg(decodeURIComponent(page.m_loadedFile).replace(/^file:\/\//, ""))
                              : qsTr("选择DB或XTF文件，导出为带地理坐标的图像")
                onClicked: {
                    if (page.m_loadedFile !== "")
                        page.fAskGeoTiffOutput(page.m_loadedFile);
                    else
                        geoTiffInputDialog.open();
                }
            }
            CheckBox {
                id: slantCheckBox
                objectName: "slantCorrectCheckBox"
                height: page.m_rowHeight
                font.pixelSize: page.m_fontSize
                text: qsTr("斜距校正（去除水柱）")
                checked: cCppGeoTiffExporter.slantCorrect
                onToggled: cCppGeoTiffExporter.slantCorrect = checked
            }
        }

        // 16 where the sonar is, from the GPS antenna (metres; see README). Used by
        // the waterfall's positions, the GeoTIFF export and the XTF conversion, and
        // saved with every recording.
        RowLabel { text: qsTr("声纳相对GPS天线的位置(m):") }
        Row {
            spacing: 12
            NavField { m_key: "forward"; m_label: qsTr("向前") }
            NavField { m_key: "starboard"; m_label: qsTr("向右舷") }
            NavField { m_key: "below"; m_label: qsTr("向下") }
        }
        RowLabel { text: qsTr("拖曳(缆长0为固定安装):") }
        Row {
            spacing: 12
            NavField { m_key: "cable-out"; m_label: qsTr("缆长") }
            NavField { m_key: "towfish-depth"; m_label: qsTr("拖鱼深度") }
            NavField { m_key: "water-depth"; m_label: qsTr("水深") }
        }
    }

    // Calibration countdown: a tick at once and then every second, 1/25 (compass)
    // or 1/10 (attitude) of the pie each; the sonar's answer completes it early.
    function fStartCalibration(button, timer, slot) {
        cCppCmdDialog[slot]();
        button.enabled = false;
        button.m_process = 0;
        timer.restart();
    }
    function fTick(button, timer) {
        button.m_process += timer.m_step;
        if (button.m_process > 1.0) {
            timer.stop();
            button.enabled = Qt.binding(function() { return page.m_isConnectedDev; });
        }
    }
    function fFinish(button, timer) {
        timer.stop();
        button.m_process = 1.0;
        button.enabled = Qt.binding(function() { return page.m_isConnectedDev; });
    }
    Timer {
        id: compassTimer
        readonly property real m_step: 1 / 25
        interval: 1000
        repeat: true
        triggeredOnStart: true
        onTriggered: page.fTick(compassButton, compassTimer)
    }
    Timer {
        id: attitudeTimer
        readonly property real m_step: 1 / 10
        interval: 1000
        repeat: true
        triggeredOnStart: true
        onTriggered: page.fTick(attitudeButton, attitudeTimer)
    }

    Connections {
        target: cCppCmdDialog
        function onSigCompassOk() { page.fFinish(compassButton, compassTimer); }
        function onSigAttitudeOk() { page.fFinish(attitudeButton, attitudeTimer); }
        function onSigUpdateProcess(inProcess) { upgradeButton.m_process = inProcess; }
        function onSigReadFpgaText(fpgaText) { page.m_fpgaText = fpgaText; }
    }
    Connections {
        target: cCppFileConverter
        function onSigconversionProgress(inprogress) { dbToXtfButton.m_process = inprogress; }
    }
    Connections {
        target: cCppGeoTiffExporter
        function onSigexportProgress(inprogress) { geoTiffButton.m_process = inprogress; }
    }
    Connections {
        target: c_cppInformationCenter
        function onSigReadFile(inFileName) { page.m_loadedFile = inFileName; }
    }

    // First the resolution (with the size it gives), then where to save.
    function fAskGeoTiffOutput(file) {
        page.m_geoTiffInput = file;
        geoTiffResolutionDialog.fOpen(file, function(resolution) {
            cCppGeoTiffExporter.resolution = resolution;
            page.fAskGeoTiffFile(file);
        });
    }
    function fAskGeoTiffFile(file) {
        // The image goes next to its recording unless the operator picks another folder.
        var slash = file.lastIndexOf("/");
        if (file.indexOf("file:") === 0 && slash > 0)
            geoTiffSaveDialog.currentFolder = file.substring(0, slash);
        geoTiffSaveAssist.fileName = cCppGeoTiffExporter.fsuggestedName(file);
        geoTiffSaveDialog.open();
    }
    function fStartGeoTiff(outFile) {
        var start = function() {
            cCppGeoTiffExporter.fexport(page.m_geoTiffInput, outFile, c_cppInformationCenter.colorTable);
        };
        if (cCppGeoTiffExporter.fisBusy()) {
            cMyMessageDialog.fOKFun = start;
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("正在导出GeoTIFF，是否停止并开始新的导出"));
        } else {
            start();
        }
    }

    FileDialog {
        id: upgradeFileDialog
        objectName: "upgradeFileDialog"
        title: qsTr("选择声纳升级文件")
        nameFilters: [qsTr("升级文件 (*.oq7105up)")]
        onAccepted: cCppCmdDialog.updateApp(selectedFile.toString())
    }
    FileDialog {
        id: dbFileDialog
        objectName: "dbToXtfFileDialog"
        title: qsTr("选择要转换为XTF的DB文件")
        nameFilters: [qsTr("DB文件 (*.DB)")]
        onAccepted: page.fConvertToXtf(selectedFile.toString())
    }
    // A conversion that would replace an XTF file, or stop a running one, asks first.
    function fConvertToXtf(file) {
        var convert = function() { cCppFileConverter.fdbToXtf(file); };
        var replace = function() {
            if (!cCppFileConverter.foutputExists(file))
                return convert();
            cMyMessageDialog.fOKFun = convert;
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("文件已存在，是否替换？") + "\n" + cCppFileConverter.foutputPath(file),
                                   qsTr("取消"), qsTr("替换"));
        };
        if (cCppFileConverter.fisBusy()) {
            cMyMessageDialog.fOKFun = function() { Qt.callLater(replace); };
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("正在转换文件，是否停止并开始新的文件转换"));
        } else {
            replace();
        }
    }
    FileDialog {
        id: geoTiffInputDialog
        objectName: "geoTiffInputDialog"
        title: qsTr("选择要导出为GeoTIFF的文件")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("DB文件 (*.DB *.xtf *.XTF)")]
        onAccepted: page.fAskGeoTiffOutput(selectedFile.toString())
    }
    GeoTiffResolutionDialog {
        id: geoTiffResolutionDialog
        m_exporter: cCppGeoTiffExporter
    }
    FileDialog {
        id: geoTiffSaveDialog
        objectName: "geoTiffSaveDialog"
        title: qsTr("保存GeoTIFF文件")
        fileMode: FileDialog.SaveFile
        defaultSuffix: "tif"
        nameFilters: [qsTr("GeoTIFF文件 (*.tif)")]
        onAccepted: page.fStartGeoTiff(selectedFile.toString())
    }
    FileDialogAssist {
        id: geoTiffSaveAssist
        dialog: geoTiffSaveDialog
        acceptText: qsTr("保存")
    }
}
