// The box around every point of a set of paths (arrays of objects with latitude
// and longitude): { minLat, maxLat, minLon, maxLon }, or undefined when there is
// no point. Plain JavaScript, so the fit-to-view worker script can include it.
function fMapBounds(inPaths) {
    if (!inPaths)
        return undefined;
    var minLat = Infinity, maxLat = -Infinity, minLon = Infinity, maxLon = -Infinity;
    for (var i = 0; i < inPaths.length; ++i) {
        var path = inPaths[i];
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
    if (minLat > maxLat)
        return undefined;
    return { minLat: minLat, maxLat: maxLat, minLon: minLon, maxLon: maxLon };
}
