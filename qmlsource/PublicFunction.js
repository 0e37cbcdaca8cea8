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

// True for a dotted IPv4 address ("192.168.1.10"), the only form the GPS
// receiver binds to; empty or partial text is not one.
function fIsIpv4(inText) {
    var parts = String(inText).trim().split(".");
    if (parts.length !== 4)
        return false;
    for (var i = 0; i < 4; ++i) {
        if (!/^[0-9]{1,3}$/.test(parts[i]) || parseInt(parts[i], 10) > 255)
            return false;
    }
    return true;
}

// Centre and zoom level that show every point of msg.paths (arrays of objects
// with latitude and longitude) in a view of msg.width x msg.height pixels, with
// 100 m to spare on every side. Nothing when there is no point, or no view to
// fit into (a zero size would give an infinite zoom).
function fMapFitToView(msg) {
    if (!msg || !msg.paths)
        return undefined;
    var minLat = Infinity, maxLat = -Infinity, minLon = Infinity, maxLon = -Infinity;
    for (var i = 0; i < msg.paths.length; ++i) {
        var path = msg.paths[i];
        if (!path)
            continue;
        for (var j = 0; j < path.length; ++j) {
            var lat = path[j].latitude, lon = path[j].longitude;
            if (!isFinite(lat) || !isFinite(lon))
                continue;
            if (lat < minLat) minLat = lat;
            if (lat > maxLat) maxLat = lat;
            if (lon < minLon) minLon = lon;
            if (lon > maxLon) maxLon = lon;
        }
    }
    if (minLat > maxLat || !(msg.width > 0) || !(msg.height > 0))
        return undefined;
    var centerLat = (minLat + maxLat) / 2;
    var centerLon = (minLon + maxLon) / 2;
    var cosLat = Math.cos(centerLat * Math.PI / 180);
    var marginLat = 100 / 110574;
    var marginLon = 100 / (111320 * cosLat);
    var widthM = (maxLon - minLon + 2 * marginLon) * 111320 * cosLat;
    var heightM = (maxLat - minLat + 2 * marginLat) * 110574;
    var metresPerPixel = Math.max(widthM / msg.width, heightM / msg.height);
    var zoom = Math.log(156543.03392 * cosLat / metresPerPixel) / Math.LN2;
    return { lat: centerLat, lon: centerLon, zoom: zoom };
}

// The point reached from (lat, lon) after inDistance metres on the great circle
// that starts with bearing inBearing (degrees from north), on a sphere of
// radius 6378137 m. Returns { latitude, longitude }, longitude in [-180, 180).
function fOffsetCoordinate(inLat, inLon, inDistance, inBearing) {
    var rad = Math.PI / 180;
    var delta = inDistance / 6378137.0;
    var theta = inBearing * rad;
    var phi1 = inLat * rad;
    var sinPhi2 = Math.sin(phi1) * Math.cos(delta) + Math.cos(phi1) * Math.sin(delta) * Math.cos(theta);
    sinPhi2 = Math.max(-1, Math.min(1, sinPhi2));
    var phi2 = Math.asin(sinPhi2);
    var lambda = Math.atan2(Math.sin(theta) * Math.sin(delta) * Math.cos(phi1),
                            Math.cos(delta) - Math.sin(phi1) * sinPhi2);
    var lon = inLon + lambda / rad;
    lon = ((lon + 540) % 360) - 180;
    return { latitude: phi2 / rad, longitude: lon };
}

// Corners of the visible sidescan image on the map, from the display manager's
// area (topLat, topLon, topDirection, width, height): top-left, top-right,
// bottom-right, bottom-left as { latitude, longitude }. Empty while the area is
// not known.
function fFootprintCorners(inArea) {
    if (!inArea)
        return [];
    var lat = Number(inArea.topLat), lon = Number(inArea.topLon), dir = Number(inArea.topDirection);
    var w = Number(inArea.width), h = Number(inArea.height);
    if (!isFinite(lat) || !isFinite(lon) || !isFinite(dir) || !isFinite(w) || !isFinite(h))
        return [];
    var c = fOffsetCoordinate(lat, lon, h / 2, dir + 180);
    var top = fOffsetCoordinate(c.latitude, c.longitude, h / 2, dir);
    var bottom = fOffsetCoordinate(c.latitude, c.longitude, h / 2, dir + 180);
    return [fOffsetCoordinate(top.latitude, top.longitude, w / 2, dir - 90),
            fOffsetCoordinate(top.latitude, top.longitude, w / 2, dir + 90),
            fOffsetCoordinate(bottom.latitude, bottom.longitude, w / 2, dir + 90),
            fOffsetCoordinate(bottom.latitude, bottom.longitude, w / 2, dir - 90)];
}
