import QtQuick
import QtQuick.Controls

ComboBox {
    id: control
    padding: 0
    font.pixelSize: 18
    opacity: enabled ? 1.0 : 0.8

    contentItem: Text {
        text: control.displayText
        font: control.font
        color: "#003f8c"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        rightPadding: 26
    }

    delegate: ItemDelegate {
        width: control.width
        height: control.height
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: modelData
            font: control.font
            color: "#001d41"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    indicator: Canvas {
        id: chevron
        width: 12
        height: 12
        x: control.width - width - 10
        y: (control.height - height) / 2
        property bool open: control.popup.visible
        onOpenChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d");
            ctx.reset();
            ctx.strokeStyle = "#001d41";
            ctx.lineWidth = 2;
            ctx.beginPath();
            if (open) {
                ctx.moveTo(3, 1); ctx.lineTo(9, 6); ctx.lineTo(3, 11);
            } else {
                ctx.moveTo(1, 3); ctx.lineTo(6, 9); ctx.lineTo(11, 3);
            }
            ctx.stroke();
        }
    }

    popup: Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight, 300)
        padding: 1
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            color: Qt.rgba(129 / 255, 147 / 255, 166 / 255, 1)
            border.color: "lightgrey"
            radius: 2
        }
    }

    background: MyBGRectStyle {
        implicitWidth: 120
        implicitHeight: 40
    }
}
