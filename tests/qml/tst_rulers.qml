import QtQuick
import QtTest
import "qrc:/qmlsource"
import "qrc:/qmlsource/RulerLogic.js" as RL

// Ruler labels never collide, whatever the width and range, and the depth
// ruler's top label stays inside the ruler.
Item {
    width: 1920
    height: 400

    SidescanRuler { id: side }
    DownscanRuler { id: depth; height: 300 }

    TestCase {
        name: "Rulers"

        function test_sidescanLabelsSpacedByTheirWidth_data() {
            return [
                { tag: "640 px, 150 m", width: 640, range: 300, pan: 0 },
                { tag: "640 px, 12 m", width: 640, range: 24, pan: 0 },
                { tag: "300 px, 600 m, panned", width: 300, range: 1200, pan: 410 },
                { tag: "1920 px, 75 m", width: 1920, range: 150, pan: -3 }
            ];
        }
        function test_sidescanLabelsSpacedByTheirWidth(data) {
            side.width = data.width;
            side.resolution = data.range / data.width;
            side.pan = data.pan;
            var ticks = side.fMajorTicks();
            verify(ticks.length >= 3);
            var step = side.fStep();
            var decimals = side.fDecimals(step);
            for (var i = 1; i < ticks.length; ++i) {
                var a = ticks[i - 1].toFixed(decimals) + "m";
                var b = ticks[i].toFixed(decimals) + "m";
                var gap = side.fXOf(ticks[i]) - side.fXOf(ticks[i - 1]);
                verify(gap >= RL.labelPixels(Math.max(a.length, b.length)),
                       "ticks " + a + " and " + b + " only " + gap + " px apart");
            }
        }

        function test_depthLabelsStayInsideAndApart() {
            depth.resolution = 40 / depth.height;
            depth.pan = 0;
            compare(depth.fLabelY(depth.fYOf(0)), 8);               // "0m" at the top, whole
            compare(depth.fLabelY(depth.fYOf(40)), depth.height - 8);
            compare(depth.fLabelY(150), 150);
            depth.resolution = 400 / depth.height;                  // a long range in a short ruler
            verify(depth.fStep() / depth.resolution >= RL.labelPixels(1));
        }
    }
}
