import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qmlsource/MyStyle"

Item {
    width: 800
    height: 600

    MyMessageDialog { id: dialog }
    MyPopupBase { id: popup; width: 50; height: 50 }
    Row {
        y: 500
        OnlyTextBtnStyle { id: liveButton; text: "设置" }
        OnlyTextBtnStyle { id: deadButton; text: "设置"; enabled: false }
        MyTextInputStyle { id: liveField; height: 36; maximumLength: 4 }
        MyTextInputStyle { id: deadField; height: 36; maximumLength: 4; enabled: false }
    }
    ClickDragMouseArea {
        id: area
        anchors.fill: parent
        property var clicks: []
        property real dragged: 0
        onSingleClicked: function(x, y) { clicks.push([x, y]); }
        onDragMoved: function(dx, dy) { dragged += dx; }
    }

    TestCase {
        name: "MyStyle"
        when: windowShown

        function test_messageDialogDropsCallbacksOnClose() {
            var calls = 0;
            dialog.fOKFun = function() { calls++; };
            dialog.fOpen("t", "m");
            tryCompare(dialog, "visible", true);
            dialog.close();                         // Escape, close mark or outside press
            tryCompare(dialog, "visible", false);
            compare(dialog.fOKFun, null);
            compare(dialog.fCancelFun, null);
            compare(calls, 0);
        }

        function test_messageDialogGrowsForALongMessage() {
            dialog.fOpen("t", "short");
            tryCompare(dialog, "visible", true);
            compare(dialog.height, 200);
            dialog.close();
            var longText = "GeoTIFF saved: /a/rather/long/folder/name/of/a/survey/line.tif\n"
                    + "4020 x 876 pixels, 0.025 m per pixel, EPSG:32650\n"
                    + "171 pings used, 5 pings without position skipped";
            dialog.fOpen("t", longText);
            tryCompare(dialog, "visible", true);
            var text = findChild(dialog.contentItem, "messageText");
            var ok = findChild(dialog.contentItem, "okButton");
            verify(dialog.height > 200);
            // Every line is shown, and above the buttons.
            verify(text.contentHeight <= text.height, text.contentHeight + " > " + text.height);
            verify(text.mapToItem(null, 0, text.height).y <= ok.mapToItem(null, 0, 0).y + 0.5);
            dialog.close();
            tryCompare(dialog, "visible", false);
        }

        function test_popupCannotReopenAtOnce() {
            verify(popup.fToggle());
            tryCompare(popup, "visible", true);
            popup.close();
            tryCompare(popup, "visible", false);
            verify(!popup.fToggle());               // within 200 ms
            wait(260);
            verify(popup.fToggle());
            popup.close();
        }

        function test_secondPressWithin250msDragsAndSelectsNothing() {
            area.clicks = [];
            area.dragged = 0;
            mousePress(area, 100, 100);
            mouseRelease(area, 100, 100);
            mousePress(area, 100, 100);
            mouseMove(area, 130, 100);
            mouseRelease(area, 130, 100);
            wait(400);
            compare(area.clicks.length, 0);
            verify(area.dragged > 0);
        }

        // A control that does nothing must not look as if it did something.
        function test_disabledControlsLookDisabled() {
            verify(!Qt.colorEqual(deadButton.contentItem.color, liveButton.contentItem.color));
            verify(!Qt.colorEqual(deadField.color, liveField.color));
            verify(deadField.opacity < liveField.opacity);
            var clicked = 0;
            deadButton.clicked.connect(function() { clicked++; });
            mouseClick(deadButton);
            compare(clicked, 0);
        }

        function test_singleClickAfter250ms() {
            area.clicks = [];
            mouseClick(area, 40, 50);
            wait(400);
            compare(area.clicks.length, 1);
            compare(area.clicks[0][0], 40);
        }
    }
}
