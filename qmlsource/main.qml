import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: root
    objectName: "mainWindow"
    title: "OrlenquisterSideScan"
    color: "#001d41"
    width: 1200
    height: 800
    minimumWidth: 640
    minimumHeight: 480
    visible: true
}
