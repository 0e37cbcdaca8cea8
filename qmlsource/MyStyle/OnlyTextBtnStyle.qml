import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// Text button on a double frame; the frame and text shrink a little while pressed.
// A disabled button is greyed (flat grey face, grey text) so it does not invite a click.
T.Button {
    id: control
    property int horizontalAlignment: Text.AlignHCenter
    // Dimmed at night like the rest of the window.
    readonly property bool m_night: typeof c_cppInformationCenter !== "undefined" && c_cppInformationCenter
                                    && !!c_cppInformationCenter.nightMode
    property color m_externalRectBorderColor: m_night ? "#4a5868" : Qt.rgba(119 / 255, 137 / 255, 156 / 255, 1)
    property color m_externalRectColor: m_night ? "#4a5868" : Qt.rgba(129 / 255, 147 / 255, 166 / 255, 1)
    property color m_interalRectBorderColor: m_night ? "#56657a" : Qt.rgba(159 / 255, 177 / 255, 186 / 255, 1)
    property color m_interalRectColor: m_night ? "#3a4656" : Qt.rgba(227 / 255, 233 / 255, 247 / 255, 1)
    property color m_textColor: m_night ? "#c0c6cc" : "black"
    readonly property real m_pressRatio: 0.9
    readonly property int m_animMs: 100
    property real m_fontSize: font.pixelSize > 0 ? font.pixelSize : 14

    padding: 6
    leftPadding: 8
    rightPadding: 8
    icon.width: 24
    icon.height: 24
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Text {
        id: label
        text: control.text
        font.family: control.font.family
        font.pixelSize: control.m_fontSize
        color: control.enabled ? control.m_textColor : "#7d8690"
        horizontalAlignment: control.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        implicitWidth: 80
        implicitHeight: 32
        Rectangle {
            id: outer
            anchors.centerIn: parent
            width: control.width
            height: control.height
            radius: 5
            color: control.m_externalRectColor
            border.color: control.m_externalRectBorderColor
            opacity: control.enabled ? 1.0 : 0.6
            Rectangle {
                id: inner
                anchors.fill: parent
                anchors.margins: 2
                radius: 5
                color: control.enabled ? control.m_interalRectColor : "#b9c0c9"
                border.color: control.m_interalRectBorderColor
            }
        }
    }

    function f_animate(ratio) {
        if (control.width <= 0 || control.height <= 0)
            return;
        anim.ratio = ratio;
        anim.restart();
    }
    onPressed: f_animate(m_pressRatio)
    onReleased: f_animate(1.0)
    onCanceled: f_animate(1.0)

    ParallelAnimation {
        id: anim
        property real ratio: 1.0
        NumberAnimation { target: outer; property: "width"; to: control.width * anim.ratio; duration: control.m_animMs; easing.type: Easing.OutExpo }
        NumberAnimation { target: outer; property: "height"; to: control.height * anim.ratio; duration: control.m_animMs; easing.type: Easing.OutExpo }
        NumberAnimation { target: label; property: "font.pixelSize"; to: Math.max(1, control.m_fontSize * anim.ratio); duration: control.m_animMs; easing.type: Easing.OutExpo }
        NumberAnimation { target: inner; property: "opacity"; to: anim.ratio < 1 ? 0.8 : 1.0; duration: control.m_animMs; easing.type: Easing.OutExpo }
    }
}
