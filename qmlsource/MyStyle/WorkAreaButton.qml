import QtQuick

// Small framed button of the sonar views.
Item {
    id: control
    property string text: ""
    property bool checked: false
    property bool checkable: false
    property real uiScale: 1.0
    signal clicked()

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 12
    width: implicitWidth
    height: implicitHeight
    opacity: enabled ? 1.0 : 0.5
    readonly property bool m_night: typeof c_cppInformationCenter !== "undefined" && c_cppInformationCenter
                                    && !!c_cppInformationCenter.nightMode

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 5
        color: Qt.rgba(129 / 255, 147 / 255, 166 / 255, 1)
        border.color: Qt.rgba(119 / 255, 137 / 255, 156 / 255, 1)
        Behavior on scale { NumberAnimation { duration: 10 } }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 5
            color: control.checked ? (control.m_night ? "#1f5f80" : Qt.rgba(61 / 255, 174 / 255, 233 / 255, 1))
                                   : (control.m_night ? "#3a4656" : Qt.rgba(227 / 255, 233 / 255, 247 / 255, 1))
            border.color: Qt.rgba(159 / 255, 177 / 255, 186 / 255, 1)
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: control.text
        color: control.m_night ? "#c0c6cc" : "black"
        // Never below 11 px, however narrow the pane: a label must stay readable.
        font.pixelSize: Math.max(11, Math.floor(((typeof _mLanguageSet !== "undefined" && _mLanguageSet && !_mLanguageSet.isChinese) ? 12 : 14) * control.uiScale))
    }
    MouseArea {
        anchors.fill: parent
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
        onPressed: frame.scale = 0.9
        onReleased: frame.scale = 1.0
        onCanceled: frame.scale = 1.0
        onClicked: {
            if (control.checkable)
                control.checked = !control.checked;
            control.clicked();
        }
    }
}
