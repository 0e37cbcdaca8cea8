import QtQuick
import QtQuick.Controls
import "MyStyle"
import "StatusLogic.js" as SL

// Status line: link, recording, GPS and data counters at the left (a row of its
// own above the tips when the window is too narrow for one line), the command
// tips in the middle (growing upwards on demand), language and version at the right.
Rectangle {
    id: footer
    readonly property int m_rowHeight: 30
    readonly property int m_maxTips: 50
    readonly property int m_minTipsWidth: 300
    // What the session says of the sonar: connected, started, reconnecting, or a
    // device whose commands go unanswered while its data still arrive.
    readonly property var m_center: c_cppInformationCenter
    readonly property bool m_connected: m_center.f_connnectStatusIsConnected(m_center.m_connectStatus)
    readonly property bool m_commandsMute: m_connected && !m_center.commandsAnswered
    property bool m_stoppedHere: false
    property string m_sonarStatusText: m_center.reconnectAttempt > 0
                                           ? qsTr("重新连接中（第 %1 次）").arg(m_center.reconnectAttempt)
                                           : m_commandsMute ? qsTr("命令无应答")
                                           : m_connected ? (m_center.sonarStarted ? qsTr("已启动")
                                                            : m_stoppedHere ? qsTr("未启动") : qsTr("已连接"))
                                           : m_center.f_connectStatusIsTryConnect(m_center.m_connectStatus) ? qsTr("连接中")
                                           : qsTr("未连接")
    onM_connectedChanged: m_stoppedHere = false
    Connections {
        target: footer.m_center
        function onSonarStartedChanged() {
            if (!footer.m_center.sonarStarted && footer.m_connected)
                footer.m_stoppedHere = true;
        }
    }
    property alias m_tipsListView: tipsList
    property alias m_tipsModel: tipsModel
    property int m_visibleRows: 1

    // What the indicators read (the wiring's status object, the start button).
    readonly property var m_status: typeof cStatusMonitor !== "undefined" ? cStatusMonitor : null
    readonly property bool m_sonarStarted: !!c_cppInformationCenter.sonarStarted
    readonly property bool m_night: !!c_cppInformationCenter.nightMode
    readonly property color m_textColor: m_night ? "#a8b0ba" : "white"
    // While the link is down (a reconnection under way) the sonar text says so; the
    // dot is grey, not the green of the frames before the fault.
    readonly property string m_linkState: SL.linkState(m_sonarStarted && m_connected, m_status ? m_status.secondsSinceFrame : 0)
    readonly property string m_gpsState: gpsStatus.m_state
    readonly property bool m_recording: m_status ? m_status.recording : false
    readonly property bool m_diskLow: m_recording && SL.diskLow(m_status.freeDiskBytes, m_status.recordingRate)
    property bool m_diskWarned: false
    // Status items and tips share one line while they fit.
    readonly property bool m_twoRows: statusRow.implicitWidth + statsRow.implicitWidth + rightGroup.implicitWidth
                                      + m_minTipsWidth > width

    height: m_twoRows ? 2 * m_rowHeight : m_rowHeight
    color: m_night ? "#1c232c" : "#4b627f"

    onM_recordingChanged: m_diskWarned = false
    onM_diskLowChanged: {
        if (m_diskLow && !m_diskWarned) {
            m_diskWarned = true;
            var minutes = Math.floor(SL.secondsLeft(m_status.freeDiskBytes, m_status.recordingRate) / 60);
            f_addTipsText(qsTr("磁盘空间不足：按当前速率只够再录制 %1 分钟").arg(minutes));
        }
    }
    Connections {
        target: c_cppInformationCenter
        function onSonarStartedChanged() { if (footer.m_status) footer.m_status.fRestartLinkClock(); }
    }

    function f_linkText() {
        if (m_linkState === "silent")
            return qsTr("无数据 %1 s").arg(SL.wholeSeconds(m_status.secondsSinceFrame));
        return "";
    }
    function f_recText() {
        if (!m_status)
            return "";
        return "REC " + SL.duration(m_status.recordingSeconds) + "  " + SL.bytes(m_status.recordedBytes)
                + "  " + qsTr("剩余 %1").arg(SL.bytes(m_status.freeDiskBytes));
    }
    function f_lossText() {
        if (!m_status)
            return "";
        return qsTr("丢 %1/%2/%3/%4").arg(m_status.socketDrops).arg(m_status.processingOverruns)
                .arg(m_status.recordingOverruns).arg(m_status.refusedPackets);
    }
    readonly property bool m_anyLoss: m_status ? (m_status.socketDrops + m_status.processingOverruns
                                                  + m_status.recordingOverruns + m_status.refusedPackets) > 0 : false

    function f_addTipsText(inMsg) {
        if (tipsModel.count >= m_maxTips)
            tipsModel.remove(0);
        tipsModel.append({ "m_tipsText": String(inMsg) });
        tipsList.positionViewAtEnd();
    }

    // The tips in order, oldest first.
    function f_tipTexts() {
        var out = [];
        for (var i = 0; i < tipsModel.count; ++i)
            out.push(tipsModel.get(i).m_tipsText);
        return out;
    }

    function f_fileStatusText() {
        var c = c_cppInformationCenter;
        if (c.f_filestatusIsNone(c.m_fileStatus))
            return "";
        if (c.f_fileStatusIsReading(c.m_fileStatus))
            return qsTr("回放中");
        if (c.f_fileStatusIsSaving(c.m_fileStatus))
            return qsTr("保存中");
        return qsTr("未设置该文件状态");
    }

    component Separator: Item {
        width: 3
        height: footer.m_rowHeight
        Rectangle {
            width: 2
            height: parent.height * 0.8
            anchors.verticalCenter: parent.verticalCenter
            color: "#334e70"
        }
        Rectangle {
            x: 2
            width: 1
            height: parent.height * 0.8
            anchors.verticalCenter: parent.verticalCenter
            color: "#687e9a"
        }
    }

    component StatusText: Text {
        height: footer.m_rowHeight
        leftPadding: 6
        rightPadding: 6
        verticalAlignment: Text.AlignVCenter
        color: footer.m_textColor
        font.pixelSize: 14
    }

    Row {
        id: statusRow
        objectName: "statusRow"
        x: 0
        y: 0
        height: footer.m_rowHeight
        // Link: the sonar's state, red with the silence when a started sonar sends nothing.
        Rectangle {
            id: linkIndicator
            objectName: "linkIndicator"
            readonly property string m_state: footer.m_linkState
            height: footer.m_rowHeight
            width: linkRow.implicitWidth
            color: m_state === "silent" ? "#c62828" : footer.m_commandsMute ? "#ef8f00" : "transparent"
            Row {
                id: linkRow
                height: parent.height
                leftPadding: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: footer.m_commandsMute ? "white"
                         : linkIndicator.m_state === "ok" ? "#4caf50"
                         : linkIndicator.m_state === "silent" ? "white" : "#8a96a6"
                }
                StatusText {
                    objectName: "sonarStatusText"
                    text: footer.m_sonarStatusText
                    font.pixelSize: 16
                }
                StatusText {
                    objectName: "linkSilenceText"
                    visible: text !== ""
                    text: footer.f_linkText()
                    color: "white"
                    font.bold: true
                }
            }
        }
        Separator {}
        StatusText {
            id: fileStatusLabel
            objectName: "fileStatusText"
            visible: text !== ""
            text: footer.m_recording ? "" : footer.f_fileStatusText()
            font.pixelSize: 16
        }
        // Recording: elapsed time, bytes on disk, free space; amber once the free
        // space lasts less than ten minutes at the current rate.
        Rectangle {
            id: recBadge
            objectName: "recBadge"
            visible: footer.m_recording
            anchors.verticalCenter: parent.verticalCenter
            height: footer.m_rowHeight - 6
            width: visible ? recText.implicitWidth : 0
            radius: 4
            color: footer.m_diskLow ? "#ef8f00" : "#b71c1c"
            StatusText {
                id: recText
                objectName: "recText"
                height: parent.height
                text: footer.f_recText()
                color: "white"
            }
        }
        Separator { visible: recBadge.visible || fileStatusLabel.visible }
        GpsStatusText {
            id: gpsStatus
            objectName: "gpsStatusText"
            height: footer.m_rowHeight
            leftPadding: 6
            rightPadding: 6
            font.pixelSize: 14
            hasGps: !!c_cppInformationCenter.hasGps
            fixAge: footer.m_status ? footer.m_status.gpsFixAge : -1
            normalColor: footer.m_textColor
        }
        Separator {}
    }
    // Ping rate and losses: after the status, or first on the tips' line when
    // the status has a line of its own.
    Row {
        id: statsRow
        objectName: "statsRow"
        x: footer.m_twoRows ? 0 : statusRow.width
        y: footer.m_twoRows ? footer.m_rowHeight : 0
        height: footer.m_rowHeight
        StatusText {
            id: dataStats
            objectName: "dataStatsText"
            text: qsTr("%1 次/秒").arg(SL.rate(footer.m_status ? footer.m_status.pingRate : 0)) + "  " + footer.f_lossText()
            color: footer.m_anyLoss ? "#ffb74d" : footer.m_textColor
            MouseArea {
                id: statsHover
                anchors.fill: parent
                hoverEnabled: true
            }
            ToolTip.visible: statsHover.containsMouse
            ToolTip.text: qsTr("每秒帧数；丢失：套接字（超长数据报）/ 处理环溢出 / 录制环溢出 / 拒收包（帧不完整）")
        }
        Separator {}
    }
    ListModel { id: tipsModel }

    ListView {
        id: tipsList
        objectName: "tipsList"
        x: statsRow.x + statsRow.width
        width: Math.max(0, rightGroup.x - x)
        anchors.bottom: parent.bottom
        height: footer.m_rowHeight * footer.m_visibleRows
        clip: true
        model: tipsModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Rectangle {
            width: tipsList.width
            height: footer.m_rowHeight
            color: footer.m_night ? (index % 2 === 0 ? "#232b35" : "#1f262f")
                                  : (index % 2 === 0 ? "#5b627f" : "#5b626f")
            border.width: 1
            border.color: "lightgrey"
            Text {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                text: m_tipsText
                color: footer.m_textColor
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
            }
        }
    }

    Row {
        id: rightGroup
        x: footer.width - width
        anchors.bottom: parent.bottom
        height: footer.m_rowHeight
        IconBtnStyle {
            id: moreButton
            objectName: "moreButton"
            width: footer.m_rowHeight
            height: footer.m_rowHeight
            icon.source: "image/icon-more.svg"
            onClicked: {
                if (tipsList.height > footer.m_rowHeight) {
                    footer.m_visibleRows = 1;
                    tipsList.positionViewAtEnd();
                } else {
                    footer.m_visibleRows = 5;
                }
            }
        }
        Separator {}
        Item {
            width: footer.m_rowHeight * 0.8 + 8
            height: footer.m_rowHeight
            IconBtnStyle {
                id: languageButton
                objectName: "languageButton"
                property int m_state: _mLanguageSet.getLanguageIdx(_mLanguageSet.getCurrentLanguage())
                anchors.centerIn: parent
                width: footer.m_rowHeight * 0.8
                height: footer.m_rowHeight * 0.8
                icon.source: _mLanguageSet.isChinese ? "image/cn.svg" : "image/en.svg"
                onClicked: {
                    m_state = m_state === 0 ? 1 : 0;
                    _mLanguageSet.setLanguage(_mLanguageSet.getLanguageName(m_state));
                }
            }
        }
        Separator {}
        Text {
            height: parent.height
            leftPadding: 10
            rightPadding: 10
            verticalAlignment: Text.AlignVCenter
            text: def_version_num + " " + def_build_time
            color: footer.m_textColor
            font.pixelSize: 16
        }
    }
}
