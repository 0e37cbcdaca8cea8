import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.settings
import GpsDeviceBase.module 1.0
import "PublicFunction.js" as PF

// GPS settings: open a receiver on a serial line or on UDP, or enter the
// vessel's speed by hand while none is open. The last successful choices are
// kept in the "gps" group of the ini file (keys, defaults and ranges in
// SettingsSchema) and offered again at the next start; a receiver that was open
// when the program ended is opened again (a failure is told in the footer).
Popup {
    id: popup
    modal: true
    focus: true
    width: 352
    height: 368
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property var m_gps: cCppGpsDeviceBase
    readonly property bool m_isOpened: m_gps.isOpened
    readonly property bool m_openedOnSerial: m_isOpened && m_gps.protocol === GpsDeviceBase.Serial
    readonly property bool m_openedOnUdp: m_isOpened && m_gps.protocol === GpsDeviceBase.Udp
    readonly property var m_baudRates: [4800, 9600, 19200, 38400, 57600, 115200]
    readonly property color m_textColor: "#e8eaed"

    // For tests and tools: the controls by name.
    readonly property alias serialPortBox: portBox
    readonly property alias baudRateBox: baudBox
    readonly property alias udpIpBox: ipBox
    readonly property alias udpPortField: portField
    readonly property alias speedField: speedInput

    Settings {
        id: gpsSettings
        objectName: "gpsSettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "gps"
        property bool mapVisible: settingsSchema.defaultValue("gps/mapVisible")
        property string serialPortName: settingsSchema.defaultValue("gps/serialPortName")
        property int serialPortBaudRate: settingsSchema.defaultValue("gps/serialPortBaudRate")
        property string udpIp: settingsSchema.defaultValue("gps/udpIp")
        property string udpPort: settingsSchema.defaultValue("gps/udpPort")
        property string userSpeed: settingsSchema.defaultValue("gps/userSpeed")
        property bool initialized: settingsSchema.defaultValue("gps/initialized")
        // The transport opened last ("serial" or "udp"): both transports' fields
        // stay filled in, and the recorder given this file must use the one the
        // surveyor actually had open.
        property string protocol: settingsSchema.defaultValue("gps/protocol")
        property bool open: settingsSchema.defaultValue("gps/open")
    }

    function fIndexOf(model, role, value) {
        if (!model)
            return -1;
        for (var i = 0; i < model.length; ++i)
            if (model[i][role] === value)
                return i;
        return -1;
    }

    function fRestore() {
        if (gpsSettings.initialized) {
            c_cppInformationCenter.mapVisible = gpsSettings.mapVisible;
            var p = fIndexOf(m_gps.serialPortNameModel, "display", gpsSettings.serialPortName);
            if (gpsSettings.serialPortName !== "" && p >= 0)
                portBox.currentIndex = p;
            var b = m_baudRates.indexOf(gpsSettings.serialPortBaudRate);
            if (b >= 0)
                baudBox.currentIndex = b;
            var a = fIndexOf(m_gps.localIpModel, "ip", gpsSettings.udpIp);
            if (gpsSettings.udpIp !== "" && a >= 0)
                ipBox.currentIndex = a;
            else if (gpsSettings.udpIp !== "")
                ipBox.editText = gpsSettings.udpIp;
            portField.text = gpsSettings.udpPort;
            speedInput.text = gpsSettings.userSpeed;
            var speed = Number(gpsSettings.userSpeed);
            if (isFinite(speed) && speed >= 0) {
                cCppDevInfo.speed = speed;
                c_cppInformationCenter.userSpeed = speed;
            }
        }
        gpsSettings.initialized = true;
        if (gpsSettings.open)
            fReopen();
    }

    // The receiver the surveyor had open at the last end, on the same transport.
    function fReopen() {
        if (gpsSettings.protocol === "serial") {
            m_gps.protocol = GpsDeviceBase.Serial;
            m_gps.serialPortName = gpsSettings.serialPortName;
            m_gps.baudRate = gpsSettings.serialPortBaudRate;
        } else if (gpsSettings.protocol === "udp") {
            m_gps.protocol = GpsDeviceBase.Udp;
            m_gps.ip = gpsSettings.udpIp;
            m_gps.port = parseInt(gpsSettings.udpPort, 10);
        } else {
            return;
        }
        if (m_gps.fopen())
            c_cppInformationCenter.mapVisible = true;
        else
            cMainWindowFooter.f_addTipsText(qsTr("上次打开的GPS无法重新打开，请在GPS设置中检查"));
    }

    Component.onCompleted: fRestore()

    // Closing a receiver: the hand-entered speed applies again.
    function fCloseGps() {
        m_gps.fclose();
        gpsSettings.open = false;
        speedInput.text = PF.f_fixed(c_cppInformationCenter.userSpeed, 3);
        popup.close();
    }

    function fOpenSerial() {
        if (m_isOpened) {
            fCloseGps();
            return;
        }
        if (portBox.currentIndex < 0) {
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("打开串口失败，请检查串口是否被占用"));
            return;
        }
        m_gps.protocol = GpsDeviceBase.Serial;
        m_gps.serialPortName = portBox.currentValue;
        m_gps.baudRate = m_baudRates[baudBox.currentIndex];
        if (!m_gps.fopen()) {
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("打开串口失败，请检查串口是否被占用"));
            return;
        }
        c_cppInformationCenter.mapVisible = true;
        popup.close();
        gpsSettings.open = true;
        gpsSettings.serialPortName = portBox.currentText;
        gpsSettings.serialPortBaudRate = m_baudRates[baudBox.currentIndex];
        gpsSettings.protocol = "serial";
    }

    // The address box lists the interfaces' addresses but also takes a typed
    // one: loopback (a forwarder on this PC) is never listed, and a PC whose
    // interfaces are all down lists nothing.
    function fChosenIp() {
        if (ipBox.currentIndex >= 0 && ipBox.editText === ipBox.currentText)
            return ipBox.currentValue;
        return ipBox.editText.trim();
    }

    function fOpenUdp() {
        if (m_isOpened) {
            fCloseGps();
            return;
        }
        var port = parseInt(portField.text, 10);
        var ip = fChosenIp();
        // Typing mistakes get their own message; "in use" is only for a bind that failed.
        if (!PF.fIsIpv4(ip)) {
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("接收IP地址无效：“%1”，请填写如 192.168.1.10 的地址").arg(ip));
            return;
        }
        if (!/^[0-9]+$/.test(portField.text.trim()) || port > 65535) {
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("端口无效：“%1”，请填写 0-65535 之间的数字").arg(portField.text));
            return;
        }
        m_gps.protocol = GpsDeviceBase.Udp;
        m_gps.ip = ip;
        m_gps.port = port;
        if (!m_gps.fopen()) {
            cMyMessageDialog.fOpen(qsTr("提示"), qsTr("绑定接收Ip 和端口失败，请检查端口是否被占用"));
            return;
        }
        c_cppInformationCenter.mapVisible = true;
        popup.close();
        gpsSettings.open = true;
        gpsSettings.udpIp = m_gps.ip;
        gpsSettings.udpPort = portField.text;
        gpsSettings.protocol = "udp";
    }

    function fSetUserSpeed() {
        console.log("手动设置航速:", speedInput.text);
        var speed = Number(speedInput.text);
        if (speedInput.text === "" || !isFinite(speed) || speed < 0)
            return;
        c_cppInformationCenter.userSpeed = speed;
        gpsSettings.userSpeed = speedInput.text;
    }

    Connections {
        target: c_cppInformationCenter
        function onMapVisibleChanged() {
            gpsSettings.mapVisible = c_cppInformationCenter.mapVisible;
        }
    }

    // While a receiver is open the speed field shows the speed of the frames.
    Connections {
        target: cCppDevInfo
        enabled: popup.m_isOpened
        function onSpeedChanged() {
            speedInput.text = c_cppInformationCenter.fToFixedRemoveInvalidZeroAndDot(cCppDevInfo.speed, 3);
        }
    }

    background: Rectangle {
        color: "#2b2b2b"
        radius: 8
    }

    component SectionLabel: Label {
        color: popup.m_textColor
        font.pixelSize: 14
    }
    component GpsButton: Button {
        focusPolicy: Qt.NoFocus
        Layout.preferredWidth: 72
    }

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("GPS 设置")
                font.pixelSize: 18
                color: "white"
                Layout.fillWidth: true
            }
            Label {
                text: qsTr("地图")
                color: "#9aa0a6"
                font.pixelSize: 14
            }
            Rectangle {
                width: 1
                height: 14
                color: "#5f6368"
            }
            Label {
                objectName: "gpsMapSwitch"
                text: c_cppInformationCenter.mapVisible ? qsTr("隐藏") : qsTr("显示")
                color: "#7fb9d6"
                font.bold: true
                font.pixelSize: 14
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: c_cppInformationCenter.mapVisible = !c_cppInformationCenter.mapVisible
                }
            }
            Item {
                width: 30
                height: 30
                Text {
                    id: refreshMark
                    anchors.centerIn: parent
                    text: "⟳"
                    font.pixelSize: 26
                    color: refreshArea.containsMouse ? "#4fc3f7" : "#cccccc"
                }
                Text {
                    anchors.top: refreshMark.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: refreshArea.containsMouse
                    text: qsTr("刷新")
                    color: "#4fc3f7"
                    font.pixelSize: 11
                }
                MouseArea {
                    id: refreshArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: popup.m_gps.frefresh()
                }
            }
        }

        // Serial line.
        ColumnLayout {
            Layout.fillWidth: true
            enabled: !popup.m_isOpened || popup.m_openedOnSerial
            spacing: 4
            SectionLabel { text: qsTr("串口") }
            RowLayout {
                Layout.fillWidth: true
                ComboBox {
                    id: portBox
                    objectName: "gpsSerialPortBox"
                    Layout.fillWidth: true
                    model: popup.m_gps.serialPortNameModel
                    textRole: "display"
                    valueRole: "portName"
                }
                ComboBox {
                    id: baudBox
                    objectName: "gpsBaudRateBox"
                    Layout.preferredWidth: 90
                    model: popup.m_baudRates
                    currentIndex: 5
                }
                GpsButton {
                    objectName: "gpsSerialOpenButton"
                    text: popup.m_openedOnSerial ? qsTr("关闭") : qsTr("打开")
                    onClicked: popup.fOpenSerial()
                }
            }
        }

        // UDP.
        ColumnLayout {
            Layout.fillWidth: true
            enabled: !popup.m_isOpened || popup.m_openedOnUdp
            spacing: 4
            SectionLabel { text: "UDP" }
            RowLayout {
                Layout.fillWidth: true
                ComboBox {
                    id: ipBox
                    objectName: "gpsUdpIpBox"
                    Layout.fillWidth: true
                    model: popup.m_gps.localIpModel
                    textRole: "display"
                    valueRole: "ip"
                    editable: true
                    onActivated: console.log("IP:", currentValue)
                }
                TextField {
                    id: portField
                    objectName: "gpsUdpPortField"
                    Layout.preferredWidth: 70
                    text: "1026"
                    placeholderText: qsTr("端口")
                    maximumLength: 5
                    validator: RegularExpressionValidator { regularExpression: /^[0-9]*$/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                }
                GpsButton {
                    objectName: "gpsUdpOpenButton"
                    text: popup.m_openedOnUdp ? qsTr("关闭") : qsTr("打开")
                    onClicked: popup.fOpenUdp()
                }
            }
        }

        // Speed by hand.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            SectionLabel {
                objectName: "gpsSpeedLabel"
                text: popup.m_isOpened ? qsTr("GPS 已连接，航速自动获取m/s") : qsTr("未连接 GPS，可手动设置航速m/s")
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: speedInput
                    objectName: "gpsSpeedField"
                    Layout.fillWidth: true
                    enabled: !popup.m_isOpened
                    text: "1"
                    placeholderText: qsTr("请输入航速1(m/s)")
                    validator: RegularExpressionValidator { regularExpression: /^[0-9]*(\.[0-9]{0,3})?$/ }
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }
                GpsButton {
                    objectName: "gpsSpeedSetButton"
                    text: qsTr("设置")
                    enabled: !popup.m_isOpened
                    onClicked: popup.fSetUserSpeed()
                }
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "gpsCloseButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("关闭")
            focusPolicy: Qt.NoFocus
            onClicked: popup.close()
        }
    }
}
