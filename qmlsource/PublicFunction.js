.pragma library

// Number with exactly inSaveBits decimals, then trailing zeros and a bare
// decimal point removed: f_fixed(1.5, 2) is "1.5", f_fixed(2, 2) is "2".
function f_fixed(inNum, inSaveBits) {
    var text = Number(inNum).toFixed(inSaveBits);
    var point = text.indexOf(".");
    if (point < 0)
        return text;
    var end = text.length;
    while (end > point + 1 && text.charAt(end - 1) === "0")
        end--;
    if (end === point + 1)
        end = point;
    return text.substring(0, end);
}

// Local path of a file URL, for the settings objects that want a path.
function fUrlToLocalPath(inUrl) {
    var text = inUrl.toString();
    if (text.indexOf("file://") !== 0)
        return text;
    var path = decodeURIComponent(text.substring(7));
    // "file:///C:/x" on Windows: drop the slash before the drive letter.
    if (/^\/[A-Za-z]:/.test(path))
        path = path.substring(1);
    return path;
}

// Id of the point-of-interest marker whose head lies under (x, y), or -1. The
// head is a circle of radius 14 centred 36 pixels above the marked point.
function fHitPoi(inPois, inX, inY) {
    if (!inPois)
        return -1;
    for (var i = 0; i < inPois.length; ++i) {
        var p = inPois[i];
        var dx = inX - p.x;
        var dy = inY - (p.y - 36);
        if (dx * dx + dy * dy <= 14 * 14)
            return p.id;
    }
    return -1;
}

// The "nice" step for a span: 1, 2, 5 or 10 times the power of ten below it.
function fNiceStep(inValue) {
    if (!(inValue > 0) || !isFinite(inValue))
        return 0;
    var e = Math.floor(Math.log(inValue) / Math.LN10);
    var base = Math.pow(10, e);
    var f = inValue / base;
    var nice;
    if (f < 1.5)
        nice = 1;
    else if (f < 3)
        nice = 2;
    else if (f < 7)
        nice = 5;
    else
        nice = 10;
    return nice * base;
}

// Text of a byte array from the back end (device names): Latin-1 up to the
// first NUL. A plain string is returned as it is.
function fBytesToText(inBytes) {
    if (inBytes === undefined || inBytes === null)
        return "";
    if (typeof inBytes === "string")
        return inBytes;
    var view = new Uint8Array(inBytes);
    var out = "";
    for (var i = 0; i < view.length && view[i] !== 0; ++i)
        out += String.fromCharCode(view[i]);
    return out;
}
