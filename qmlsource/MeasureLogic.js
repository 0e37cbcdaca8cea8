.pragma library

// The contact measuring tool's decisions, apart from the view so they can be
// tested: which drag comes next, how figures read, where a figure is written.

// Drags in order: 0 length, 1 width, 2 shadow (optional); 3 all done.
var kLength = 0;
var kWidth = 1;
var kShadow = 2;
var kDone = 3;
// A press that moves less than this many pixels is a click, not a measurement.
var kMinDragPixels = 4;

// The stage after a drag of `pixels` ended: a click measures nothing and leaves
// the stage as it was.
function nextStage(stage, pixels) {
    if (!(pixels >= kMinDragPixels))
        return stage;
    return Math.min(stage + 1, kDone);
}

// True when a press in `stage` starts a drag (nothing is left to measure once
// the shadow is in: save or cancel first).
function pressMeasures(stage) {
    return stage >= kLength && stage < kDone;
}

function isKnown(v) {
    return typeof v === "number" && isFinite(v);
}

// One figure in metres: "-" while unknown; centimetres below 100 m.
function figure(v) {
    if (!isKnown(v))
        return "-";
    return v.toFixed(Math.abs(v) < 100 ? 2 : 1);
}

// "length × width × height m", each "-" while unknown.
function summary(length, width, height) {
    return figure(length) + " × " + figure(width) + " × " + figure(height) + " m";
}

// A figure's label just beyond the end of its line, kept inside the overlay.
function labelPosition(x, y, textWidth, areaWidth, areaHeight) {
    var lx = x + 6;
    if (lx + textWidth > areaWidth - 1)
        lx = x - 6 - textWidth;
    lx = Math.max(0, Math.min(lx, areaWidth - textWidth - 1));
    var ly = Math.max(8, Math.min(areaHeight - 8, y));
    return { x: lx, y: ly };
}

function pixelLength(x0, y0, x1, y1) {
    var dx = x1 - x0, dy = y1 - y0;
    return Math.sqrt(dx * dx + dy * dy);
}
