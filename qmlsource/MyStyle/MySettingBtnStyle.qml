import QtQuick

// The "set" button of the parameter rows. It never takes keyboard focus, so a
// text field being edited keeps its typed text while the action reads it.
OnlyTextBtnStyle {
    width: 66
    height: parent ? parent.height : 36
    padding: height * 0.1
    leftPadding: height * 0.1
    rightPadding: height * 0.1
    text: qsTr("设置")
    m_fontSize: 18
    focusPolicy: Qt.NoFocus
}
