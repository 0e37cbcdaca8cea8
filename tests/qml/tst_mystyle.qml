import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qmlsource/MyStyle"

Item {
    width: 800
    height: 600

    MyMessageDialog { id: dialog }
    MyPopupBase { id: popup; width: 50; height: 50 }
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

        function test_singleClickAfter250ms() {
            area.clicks = [];
            mouseClick(area, 40, 50);
            wait(400);
            compare(area.clicks.length, 1);
            compare(area.clicks[0][0], 40);
        }
    }
}
