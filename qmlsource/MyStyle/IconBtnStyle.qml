import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// Square icon button sized by its parent's height; the icon shrinks and fades
// while pressed.
T.Button {
    id: control
    property string toolTipText: ""
    readonly property real m_pressRatio: 0.6
    readonly property int m_animMs: 200
    // The icon's grouped source keeps a relative path as written; every document
    // names icons relative to the qmlsource folder ("image/...").
    readonly property url m_iconUrl: {
        var s = icon.source.toString();
        return (s === "" || s.indexOf(":") >= 0) ? s : "qrc:/qmlsource/" + s;
    }

    width: parent ? parent.height : 0
    height: parent ? parent.height : 0
    implicitWidth: width
    implicitHeight: height
    padding: 0
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1.0 : 0.6
    font.pixelSize: Math.max(1, height * 0.4)
    hoverEnabled: true

    ToolTip.visible: hovered && toolTipText !== ""
    ToolTip.text: toolTipText
    ToolTip.timeout: 1000
    ToolTip.delay: 300

    background: Item {}
    contentItem: Item {
        id: content
        Image {
            id: iconLabel
            anchors.centerIn: parent
            width: control.width
            height: control.height
            source: control.m_iconUrl
            sourceSize: Qt.size(Math.max(1, control.width * 2), Math.max(1, control.height * 2))
            fillMode: Image.PreserveAspectFit
            smooth: true
            visible: control.width > 0 && control.height > 0
        }
        Text {
            anchors.centerIn: parent
            text: control.text
            font: control.font
            color: "white"
            visible: control.text !== "" && control.width > 0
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
        NumberAnimation { target: iconLabel; property: "opacity"; to: anim.ratio; duration: control.m_animMs; easing.type: Easing.OutExpo }
        NumberAnimation { target: iconLabel; property: "width"; to: control.width * anim.ratio; duration: control.m_animMs; easing.type: Easing.OutExpo }
        NumberAnimation { target: iconLabel; property: "height"; to: control.height * anim.ratio; duration: control.m_animMs; easing.type: Easing.OutExpo }
    }
}
