import QtQuick
import QtQuick.Controls
import "../MyStyle"

// Finds sonars on the network and connects to one of them.
Rectangle {
    id: panel
    property bool m_searching: true
    property bool m_tryConnecting: false
    readonly property var m_ipPattern: /^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$/
    readonly property alias ipField: ipInput
    readonly property alias deviceList: list
    readonly property alias searchButton: searchBtn
    readonly property alias connectButton: connectBtn
    readonly property alias statusText: status

    width: 650
    height: 450
    anchors.centerIn: parent
    visible: false
    border.width: 2
    border.color: "#d9eaff"
    color: c_cppInformationCenter.nightMode ? "#2a323c" : "#d0e5ff"

    function f_tryConnectFailed(inMsg) {
        m_tryConnecting = false;
    }

    function f_addressOf(entry) {
        var parts = String(entry).split("\n");
        return parts.length > 1 ? parts[1] : "";
    }
    function f_nameOf(entry) {
        return String(entry).split("\n")[0];
    }
    function f_checkIpColour() {
        ipInput.color = m_ipPattern.test(ipInput.text) ? "black" : "red";
    }

    onVisibleChanged: {
        if (visible) {
            m_searching = true;
            m_tryConnecting = false;
            searchBtn.checked = true;
            status.visible = true;
            ipInput.forceActiveFocus();
        } else {
            c_cppInformationCenter.sigCreateSearchThread(false);
        }
    }

    Connections {
        target: c_cppInformationCenter
        function onSearchedNameAndIpChanged() {
            if (ipInput.text === "" && list.currentIndex >= 0 && list.currentIndex < list.count)
                ipInput.text = panel.f_addressOf(c_cppInformationCenter.searchedNameAndIp[list.currentIndex]);
        }
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: 50
        color: c_cppInformationCenter.nightMode ? "#1c2a36" : "#006484"
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr(" 连接声呐")
            color: "white"
            font.pixelSize: 24
        }
        Text {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "✖ "
            color: "white"
            font.pixelSize: 30
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    c_cppInformationCenter.f_setConnectStatusNone();
                    panel.visible = false;
                }
            }
        }
    }

    Rectangle {
        id: content
        anchors.top: titleBar.bottom
        width: parent.width
        height: parent.height * 0.9
        // Dark at night like the rest of the window.
        color: c_cppInformationCenter.nightMode ? "#2e3946" : "lightblue"

        Column {
            anchors.fill: parent
            padding: 10
            spacing: 10
            readonly property real innerHeight: height - 2 * padding - 2 * spacing
            readonly property real innerWidth: width - 2 * padding

            Item {
                width: parent.innerWidth
                height: parent.height * 0.7
                Text {
                    id: status
                    objectName: "connectStatusText"
                    anchors.centerIn: parent
                    font.pixelSize: 30
                    color: c_cppInformationCenter.nightMode ? "#a8b0ba" : "black"
                    text: panel.m_tryConnecting ? qsTr("连接中") : (panel.m_searching ? qsTr("搜索中") : "")
                }
                ListView {
                    id: list
                    objectName: "deviceList"
                    anchors.fill: parent
                    clip: true
                    model: c_cppInformationCenter.searchedNameAndIp
                    spacing: 2
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: Rectangle {
                        width: list.width
                        height: 80
                        color: c_cppInformationCenter.nightMode ? (ListView.isCurrentItem ? "#1f5f80" : "#3a4656")
                                                                : (ListView.isCurrentItem ? "#6cc0db" : "#cae4f6")
                        border.color: "white"
                        Column {
                            anchors.centerIn: parent
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: panel.f_nameOf(modelData)
                                font.pixelSize: 24
                                color: c_cppInformationCenter.nightMode ? "#c0c6cc" : "#004c65"
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: panel.f_addressOf(modelData)
                                font.pixelSize: 22
                                color: c_cppInformationCenter.nightMode ? "#c0c6cc" : "#004c65"
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                list.currentIndex = index;
                                ipInput.text = panel.f_addressOf(modelData);
                                panel.f_checkIpColour();
                            }
                        }
                    }
                }
            }

            Row {
                width: parent.innerWidth
                height: parent.height * 0.1
                spacing: 10
                Text {
                    id: ipLabel
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("IP：")
                    color: c_cppInformationCenter.nightMode ? "#a8b0ba" : "black"
                    font.pixelSize: 22
                }
                TextField {
                    id: ipInput
                    objectName: "ipField"
                    width: parent.width - ipLabel.width - parent.spacing
                    height: parent.height
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    font.pixelSize: 22
                    enabled: !panel.m_tryConnecting
                    onTextEdited: panel.f_checkIpColour()
                }
            }

            Row {
                width: parent.innerWidth
                height: parent.height * 0.1
                spacing: parent.innerWidth * 0.02
                OnlyTextBtnStyle {
                    id: searchBtn
                    objectName: "searchButton"
                    width: parent.width * 0.49
                    height: parent.height
                    checkable: true
                    checked: true
                    focusPolicy: Qt.NoFocus
                    m_fontSize: 20
                    text: panel.m_searching ? qsTr("停止") : qsTr("查找")
                    onClicked: {
                        if (panel.m_searching) {
                            panel.m_searching = false;
                            status.visible = false;
                            c_cppInformationCenter.sigSearching(false);
                        } else {
                            panel.m_searching = true;
                            status.visible = true;
                            c_cppInformationCenter.sigSearching(true);
                        }
                    }
                }
                OnlyTextBtnStyle {
                    id: connectBtn
                    objectName: "connectSonarButton"
                    width: parent.width * 0.49
                    height: parent.height
                    focusPolicy: Qt.NoFocus
                    m_fontSize: 20
                    text: panel.m_tryConnecting ? qsTr("停止") : qsTr("连接")
                    onClicked: {
                        if (panel.m_tryConnecting) {
                            c_cppInformationCenter.sigConnecting(false, ipInput.text);
                            panel.m_tryConnecting = false;
                        } else if (panel.m_ipPattern.test(ipInput.text)) {
                            c_cppInformationCenter.sigConnecting(true, ipInput.text);
                            panel.m_tryConnecting = true;
                        } else {
                            c_cppInformationCenter.sigTipsCMD(qsTr("ip 地址格式错误,例如：192.168.1.100"));
                        }
                    }
                }
            }
        }
    }
}
