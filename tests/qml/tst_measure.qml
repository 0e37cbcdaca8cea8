import QtQuick
import QtTest
import "qrc:/qmlsource/MeasureLogic.js" as ML

// The contact measuring tool's figures and the order of its drags.
TestCase {
    name: "MeasureLogic"

    function test_figure_data() {
        return [
            { tag: "unknown (NaN)", v: NaN, text: "-" },
            { tag: "unknown (missing)", v: undefined, text: "-" },
            { tag: "infinite", v: Infinity, text: "-" },
            { tag: "zero is a measurement", v: 0, text: "0.00" },
            { tag: "centimetres", v: 2.345, text: "2.35" },
            { tag: "long", v: 123.46, text: "123.5" }
        ];
    }
    function test_figure(data) {
        compare(ML.figure(data.v), data.text);
    }

    function test_summaryShowsUnknownsAsDash() {
        compare(ML.summary(4.021, 1.5, NaN), "4.02 × 1.50 × - m");
        compare(ML.summary(NaN, NaN, NaN), "- × - × - m");
        compare(ML.summary(3, undefined, 1.04), "3.00 × - × 1.04 m");
    }

    // length, width, shadow, done; a click (a press that hardly moves) measures
    // nothing and keeps its place in the order.
    function test_stages_data() {
        return [
            { tag: "length drag", stage: ML.kLength, pixels: 40, next: ML.kWidth },
            { tag: "width drag", stage: ML.kWidth, pixels: 12, next: ML.kShadow },
            { tag: "shadow drag", stage: ML.kShadow, pixels: 30, next: ML.kDone },
            { tag: "done stays done", stage: ML.kDone, pixels: 30, next: ML.kDone },
            { tag: "click on length", stage: ML.kLength, pixels: 1, next: ML.kLength },
            { tag: "click on width", stage: ML.kWidth, pixels: 3.9, next: ML.kWidth },
            { tag: "just a drag", stage: ML.kWidth, pixels: ML.kMinDragPixels, next: ML.kShadow },
            { tag: "no movement known", stage: ML.kLength, pixels: NaN, next: ML.kLength }
        ];
    }
    function test_stages(data) {
        compare(ML.nextStage(data.stage, data.pixels), data.next);
    }

    function test_pressMeasuresUntilDone() {
        verify(ML.pressMeasures(ML.kLength));
        verify(ML.pressMeasures(ML.kShadow));
        verify(!ML.pressMeasures(ML.kDone));
    }

    // Figures stay readable at the edges of the image.
    function test_labelInside_data() {
        return [
            { tag: "room to the right", x: 100, y: 50, px: 106, py: 50 },
            { tag: "right edge: to the left", x: 390, y: 50, px: 390 - 6 - 80, py: 50 },
            { tag: "top edge", x: 100, y: -20, px: 106, py: 8 },
            { tag: "bottom edge", x: 100, y: 400, px: 106, py: 292 },
            { tag: "left of the image", x: -200, y: 50, px: 0, py: 50 }
        ];
    }
    function test_labelInside(data) {
        var at = ML.labelPosition(data.x, data.y, 80, 400, 300);
        compare(at.x, data.px);
        compare(at.y, data.py);
    }
}
