import QtQuick
import QtQuick.Controls
import Qt.labs.settings
import "PublicFunction.js" as PF

// Navigation values of the current frame, rewritten five times a second from
// the frame-header mirror.
Item {
    id: nav
    readonly property real m_fontSize: Math.max(14, Math.min(width * 0.06, 28))
    // Speed in knots instead of m/s: the operator's choice (a click on the pane), kept.
    property bool m_speedInKnots: navSettings.speedInKnots
    // Positions in decimal degrees or degrees and minutes (a click on them), kept;
    // the POI store holds the choice for the POI window and the reports.
    property string m_coordinateFormat: navSettings.coordinateFormat
    // The lines as shown (tests read them here).
    property var m_lines: fLines()

    Settings {
        id: navSettings
        objectName: "navSettings"
        fileName: PF.fUrlToLocalPath(iniUrl)
        category: "display"
        property bool speedInKnots: settingsSchema.defaultValue("display/speedInKnots")
        property string coordinateFormat: settingsSchema.defaultValue("display/coordinateFormat")
    }
    // The store follows the kept choice from the start, whenever the settings are read.
    onM_coordinateFormatChanged: cPOIImageProvider.coordinateFormat = m_coordinateFormat
    Component.onCompleted: cPOIImageProvider.coordinateFormat = m_coordinateFormat
    function fToggleCoordinateFormat() {
        navSettings.coordinateFormat = navSettings.coordinateFormat === "dm" ? "decimal" : "dm";
        nav.m_lines = nav.fLines();
    }
    function fCoordinate(value, latitude) {
        if (!isFinite(value))
            return qsTr("无位置");
        return m_coordinateFormat === "dm" ? cPOIImageProvider.fCoordinateText(value, latitude) : fNum(value, 7) + "°";
    }

    // Fixed decimals, so a value does not jump about as its digits change.
    function fNum(value, decimals) {
        return Number(value).toFixed(decimals);
    }
    function fSpeed(metresPerSecond) {
        return m_speedInKnots ? fNum(metresPerSecond * 3600 / 1852, 2) + " kn" : fNum(metresPerSecond, 2) + " m/s";
    }
    // Time (UTC) the last GPS fix arrived, or a dash without one.
    function fFixTime() {
        var ms = typeof cStatusMonitor !== "undefined" && cStatusMonitor ? cStatusMonitor.gpsFixUtcMs : -1;
        if (!(ms > 0) || !c_cppInformationCenter.hasGps)
            return "--";
        return new Date(ms).toISOString().substring(11, 19);
    }

    function fLines() {
        var d = cCppDevInfo;
        return [
            qsTr("设备名：") + PF.fBytesToText(d.deviceName),
            qsTr("帧号：") + d.frameSerialNum,
            "UTC：" + d.receptionTimeText,
            qsTr("经度：") + fCoordinate(d.longitude, false),
            qsTr("纬度：") + fCoordinate(d.latitude, true),
            qsTr("深度：") + fNum(d.press / 100, 2) + " m",
            qsTr("高度（海底）：") + (isFinite(d.altitude) ? fNum(d.altitude, 2) + " m" : "--"),
            qsTr("航向：") + fNum(d.direction, 1) + "°",
            qsTr("速度：") + fSpeed(d.speed),
            qsTr("纵摇：") + fNum(d.pitch, 1) + "°",
            qsTr("横摇：") + fNum(d.roll, 1) + "°",
            qsTr("艏摇：") + fNum(d.yaw, 1) + "°",
            qsTr("定位时间(UTC)：") + fFixTime()
        ];
    }

    Timer {
        interval: 200
        repeat: true
        running: true
        onTriggered: nav.m_lines = nav.fLines()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            width: 10
            minimumSize: 0.2
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: 10
                radius: 5
                color: "#001d61"
                opacity: parent.pressed ? 1.0 : parent.hovered ? 0.9 : 0.8
            }
            background: Item {}
        }

        MouseArea {
            objectName: "navigationUnitToggle"
            width: flick.width
            height: Math.max(flick.height, column.height)
            // The position lines switch between decimal degrees and degrees and
            // minutes, the rest between m/s and knots.
            onClicked: function(mouse) {
                var line = column.childAt(column.width / 2, mouse.y - column.y);
                if (line && (line.m_index === 3 || line.m_index === 4)) {
                    nav.fToggleCoordinateFormat();
                    return;
                }
                navSettings.speedInKnots = !navSettings.speedInKnots;
                nav.m_lines = nav.fLines();
            }
        }

        Column {
            id: column
            objectName: "navigationColumn"
            width: flick.width
            padding: nav.m_fontSize * 0.4
            spacing: nav.m_fontSize * 0.3
            // One line item per line, kept while the texts change five times a
            // second (a model of the texts themselves would make them anew each
            // time, and a click meeting that could be lost).
            Repeater {
                model: nav.m_lines.length
                Text {
                    width: column.width - column.padding * 2
                    text: nav.m_lines[index]
                    font.pixelSize: nav.m_fontSize
                    color: c_cppInformationCenter.nightMode ? "#a8b0ba" : "white"
                    // A narrow pane shrinks the line before it cuts a value off.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    elide: Text.ElideRight
                    objectName: "navigationLine" + index
                    readonly property int m_index: index
                }
            }
        }
    }
}
