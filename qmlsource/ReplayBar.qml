import QtQuick
import QtQuick.Controls
import Qt.labs.settings
import "MyStyle"
import "PublicFunction.js" as PF

// The replay bar, shown while a recording is loaded: step back, play/pause,
// step forward, speed, and a slider over the recording's times (UTC) that
// seeks. It only reads the replay control's values and calls its slots. The
// speed last chosen is kept in the ini file and set again at the next start.
Rectangle {
    id: bar
    objectName: "replayBar"
    readonly property var rc: cReplayControl
    readonly property bool m_night: c_cppInformationCenter.nightMode
    readonly property color m_ink: m_night ? "#a8b0ba" : "white"
    // Speeds offered: 0 is as fast as possible.
    readonly property var m_speeds: [0, 1, 2, 5, 10, 20]
    // A narrow window: the position without its date, so the slider keeps room.
    readonly property bool m_narrow: width < 1100

    // Hidden again for a file that turned out to hold nothing to show.
    visible: rc.active && (rc.indexing || rc.pingCount > 0)
    height: visible ? 40 : 0
    color: m_night ? "#101821" : "#00306b"

    Settings {
        id: replaySettings
        objectName: "replaySettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "replay"
        property real speed: settingsSchema.defaultValue("replay/speed")
    }
    Component.onCompleted: bar.rc.fSetSpeed(replaySettings.speed)

    // A seek while the handle is dragged, at most ten times a second.
    Timer {
        id: seekTimer
        interval: 100
        onTriggered: bar.rc.fSeekTimeMs(slider.value)
    }

    component BarButton: AbstractButton {
        id: btn
        width: 36
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        property string m_shape: "play"
        background: Rectangle {
            radius: 4
            color: btn.pressed ? "#3ab1e8" : btn.hovered ? "#1a5a9a" : "transparent"
            border.color: bar.m_ink
            border.width: 1
            opacity: btn.enabled ? 1.0 : 0.4
        }
        // Our own pictograms, drawn as the shape asks.
        contentItem: Canvas {
            id: canvas
            property string shape: btn.m_shape
            property color ink: bar.m_ink
            onShapeChanged: requestPaint()
            onInkChanged: requestPaint()
            onPaint: {
                var g = getContext("2d");
                g.reset();
                g.fillStyle = ink;
                var w = width, h = height, cx = w / 2, cy = h / 2, s = Math.min(w, h) * 0.32;
                function tri(x0, dir) {
                    g.beginPath();
                    g.moveTo(x0, cy - s);
                    g.lineTo(x0 + dir * s * 1.5, cy);
                    g.lineTo(x0, cy + s);
                    g.closePath();
                    g.fill();
                }
                if (shape === "play") {
                    tri(cx - s * 0.6, 1);
                } else if (shape === "pause") {
                    g.fillRect(cx - s * 0.8, cy - s, s * 0.55, s * 2);
                    g.fillRect(cx + s * 0.25, cy - s, s * 0.55, s * 2);
                } else if (shape === "back") {
                    g.fillRect(cx - s * 1.0, cy - s, s * 0.35, s * 2);
                    tri(cx + s * 0.9, -1);
                } else {
                    tri(cx - s * 0.9, 1);
                    g.fillRect(cx + s * 0.65, cy - s, s * 0.35, s * 2);
                }
            }
        }
    }

    Row {
        id: buttons
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        spacing: 6

        BarButton {
            objectName: "replayStepBack"
            m_shape: "back"
            enabled: bar.rc.ping > 0
            ToolTip.visible: hovered
            ToolTip.text: qsTr("后退一帧")
            onClicked: bar.rc.fStep(-1)
        }
        BarButton {
            objectName: "replayPlay"
            m_shape: bar.rc.playing ? "pause" : "play"
            ToolTip.visible: hovered
            ToolTip.text: bar.rc.playing ? qsTr("暂停回放") : qsTr("开始回放")
            onClicked: bar.rc.fTogglePlay()
        }
        BarButton {
            objectName: "replayStepForward"
            m_shape: "forward"
            enabled: !bar.rc.atEnd
            ToolTip.visible: hovered
            ToolTip.text: qsTr("前进一帧")
            onClicked: bar.rc.fStep(1)
        }
        MyComboBoxStyle {
            id: speedBox
            objectName: "replaySpeed"
            width: bar.m_narrow ? 84 : 110
            height: 30
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 15
            model: [qsTr("最快"), "1×", "2×", "5×", "10×", "20×"]
            currentIndex: Math.max(0, bar.m_speeds.indexOf(bar.rc.speed))
            onActivated: function (i) {
                bar.rc.fSetSpeed(bar.m_speeds[i]);
                replaySettings.speed = bar.rc.speed;
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTr("回放速度")
        }
    }

    Text {
        id: startLabel
        objectName: "replayStartTime"
        anchors.left: buttons.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        color: bar.m_ink
        font.pixelSize: 14
        text: bar.rc.fUtcText(bar.rc.firstTimeMs, false)
    }

    Slider {
        id: slider
        objectName: "replaySlider"
        anchors.left: startLabel.right
        anchors.right: endLabel.left
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        focusPolicy: Qt.NoFocus
        enabled: bar.rc.pingCount > 1
        from: bar.rc.firstTimeMs
        to: Math.max(bar.rc.lastTimeMs, bar.rc.firstTimeMs + 1)
        // Follows the replay except while the operator holds the handle and
        // until the replay has gone where it was let go.
        Binding on value {
            value: bar.rc.timeMs
            when: !slider.pressed && !bar.rc.seeking
            restoreMode: Binding.RestoreNone
        }
        onMoved: seekTimer.restart()
        onPressedChanged: {
            if (!pressed) {
                seekTimer.stop();
                bar.rc.fSeekTimeMs(value);
            }
        }
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 6
            radius: 3
            color: bar.m_night ? "#2a3440" : "#0a4a8a"
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 3
                color: bar.m_night ? "#5a6c80" : "#3ab1e8"
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 16
            height: 16
            radius: 8
            color: slider.pressed ? "#3ab1e8" : bar.m_ink
        }
        ToolTip {
            parent: slider.handle
            visible: slider.pressed
            text: bar.rc.fUtcText(slider.value, true) + (bar.rc.fIsUtc(slider.value) ? " UTC" : "")
        }
    }

    Text {
        id: endLabel
        objectName: "replayEndTime"
        anchors.right: posLabel.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        color: bar.m_ink
        font.pixelSize: 14
        text: bar.rc.fUtcText(bar.rc.lastTimeMs, false)
    }

    Text {
        id: posLabel
        objectName: "replayPosition"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: bar.m_narrow ? 200 : 350
        horizontalAlignment: Text.AlignRight
        color: bar.m_ink
        font.pixelSize: 14
        elide: Text.ElideLeft
        readonly property string m_time: bar.rc.fUtcText(bar.rc.timeMs, true)
        readonly property bool m_utc: bar.rc.fIsUtc(bar.rc.timeMs)
        text: (m_utc && !bar.m_narrow ? "UTC " : "")
              + (m_utc && bar.m_narrow ? m_time.substring(11) : m_time) + "  "
              + qsTr("第 %1 / %2 帧").arg(bar.rc.ping + 1).arg(bar.rc.pingCount)
              + (bar.rc.indexing ? "  " + qsTr("正在建立索引…") : "")
    }
}
