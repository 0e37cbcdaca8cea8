import QtQuick
import QtQuick.Controls

TextField {
    id: control
    text: "0.0"
    height: parent ? parent.height : 36
    width: height * 0.7 * (maximumLength + 2) * 0.5
    // Grey text on a faded frame when the field cannot be used.
    color: enabled ? "blue" : "#7d8690"
    opacity: enabled ? 1.0 : 0.6
    font.pixelSize: 18
    horizontalAlignment: TextInput.AlignHCenter
    verticalAlignment: TextInput.AlignVCenter
    padding: 2
    background: MyBGRectStyle {}
    // A field that reappears must show the device's value, not stale typing.
    onVisibleChanged: if (visible) focus = false
}
