import QtQuick
import "../StatusLogic.js" as SL

// The GPS in three words: closed, open without a fix, or a fix and its age.
Text {
    id: label
    property bool hasGps: false
    // Seconds since the last fix, -1 when none arrived since the GPS was opened.
    property real fixAge: -1
    property color normalColor: "white"
    readonly property string m_state: SL.gpsState(hasGps, fixAge)

    text: m_state === "off" ? qsTr("GPS 关")
        : m_state === "nofix" ? qsTr("GPS 无定位")
        : qsTr("GPS 定位 %1 s").arg(SL.wholeSeconds(fixAge))
    color: m_state === "fix" ? normalColor : (m_state === "nofix" ? "#ffb74d" : "#9aa6b4")
    verticalAlignment: Text.AlignVCenter
}
