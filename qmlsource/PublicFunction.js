.pragma library
.import Geodesy.module 1.0 as GeodesyModule
.import "MapBounds.js" as MapBounds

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
    if (!msg)
        return undefined;
    return fMapFitBounds(MapBounds.fMapBounds(msg.paths), msg.width, msg.height);
}

// The same for a box from fMapBounds ({ minLat, maxLat, minLon, maxLon }): the
// metres a degree spans at the box's centre on the ellipsoid, the zoom of the
// map's tiles (the geodesy is the Geodesy helper's).
function fMapFitBounds(inBox, inWidth, inHeight) {
    if (!inBox || inBox.minLat === undefined || !(inWidth > 0) || !(inHeight > 0))
        return undefined;
    var geo = GeodesyModule.Geodesy;
    var centerLat = (inBox.minLat + inBox.maxLat) / 2;
    var centerLon = (inBox.minLon + inBox.maxLon) / 2;
    var perDegreeLat = geo.metresPerDegreeLatitude(centerLat);
    var perDegreeLon = geo.metresPerDegreeLongitude(centerLat);
    var widthM = (inBox.maxLon - inBox.minLon) * perDegreeLon + 200;
    var heightM = (inBox.maxLat - inBox.minLat) * perDegreeLat + 200;
    var metresPerPixel = Math.max(widthM / inWidth, heightM / inHeight);
    return { lat: centerLat, lon: centerLon, zoom: geo.zoomFor(centerLat, metresPerPixel) };
}

// The point reached from (lat, lon) after inDistance metres on the geodesic of
// the WGS84 ellipsoid that starts with bearing inBearing (degrees from north).
// Returns { latitude, longitude }, longitude in [-180, 180).
function fOffsetCoordinate(inLat, inLon, inDistance, inBearing) {
    return GeodesyModule.Geodesy.destination(inLat, inLon, inDistance, inBearing);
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

// The window's size for a screen area of availWidth x availHeight: the stored size,
// no smaller than the minimum and no larger than the area (0: no area known).
function fFitWindowSize(inWidth, inHeight, inMinWidth, inMinHeight, inAvailWidth, inAvailHeight) {
    var w = Math.max(inMinWidth, inWidth);
    var h = Math.max(inMinHeight, inHeight);
    if (inAvailWidth > 0)
        w = Math.max(inMinWidth, Math.min(w, inAvailWidth));
    if (inAvailHeight > 0)
        h = Math.max(inMinHeight, Math.min(h, inAvailHeight));
    return { "width": w, "height": h };
}
