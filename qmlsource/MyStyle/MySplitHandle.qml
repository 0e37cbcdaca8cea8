import QtQuick

Rectangle {
    implicitWidth: 7
    implicitHeight: 7
    color: "#555555"
    opacity: 0.6
    radius: 3
}
