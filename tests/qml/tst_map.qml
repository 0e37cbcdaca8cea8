import QtQuick
import QtTest
import QtPositioning
import "qrc:/qmlsource/PublicFunction.js" as PF
import "qrc:/qmlsource"

// Fitting the view to the track, the geodesic offset, the footprint
// corners, and the map's follow / centre / fit behaviour with a stand-in track
// pipeline and display manager.
Item {
    width: 600
    height: 400

    QtObject {
        id: pipeline
        signal sigRawReady(var path)
        signal sigL4Ready(var path)
        property int clears: 0
        function fclear() { clears++; }
    }
    QtObject {
        id: dm
        property var sideVisibleAreaOnMap: ({})
        property int curActivePoi: -1
        property bool isSelectActivePoi: false
    }

    GpsMap {
        id: map
        width: 600
        height: 400
        tileUrlTemplate: ""
        tileFolder: ""
        trackPipeline: pipeline
        displayManager: dm
    }

TestCase {
    id: tc
    name: "Map"
    when: windowShown

    function pts(list) {
        var out = [];
        for (var i = 0; i < list.length; ++i)
            out.push({ latitude: list[i][0], longitude: list[i][1] });
        return out;
    }

    // Values worked out from the rule: 100 m margin, the metres a degree spans on
    // the WGS84 ellipsoid at the centre (meridian radius M, parallel radius
    // N cos(lat), times pi / 180), and zoom = log2(156543.03392 x cos(lat) /
    // metres per pixel).
    function test_fit_data() {
        return [
            // 0.01 x 0.01 degrees at the equator: 1313.19 m x 1305.74 m;
            // 1000 x 800 px -> 1.632178 m/px (height decides).
            { tag: "equator box", paths: [pts([[0, 0]]), [], pts([[0.01, 0.01]])], w: 1000, h: 800,
              lat: 0.005, lon: 0.005, zoom: 16.549400982324915 },
            // 0.05 x 0.2 degrees near Beijing: 17297.44 m x 5751.66 m;
            // 600 x 300 px -> 28.82907 m/px (width decides).
            { tag: "Beijing box", paths: [pts([[39.9, 116.4], [39.95, 116.3]]), pts([[39.92, 116.5]])], w: 600, h: 300,
              lat: 39.925, lon: 116.4, zoom: 12.023829933854049 }
        ];
    }
    function test_fit(data) {
        var r = PF.fMapFitToView({ paths: data.paths, width: data.w, height: data.h });
        verify(r !== undefined);
        fuzzyCompare(r.lat, data.lat, 1e-12);
        fuzzyCompare(r.lon, data.lon, 1e-12);
        fuzzyCompare(r.zoom, data.zoom, 1e-9);
    }
    function test_fitNothing() {
        compare(PF.fMapFitToView({ paths: [], width: 100, height: 100 }), undefined);
        compare(PF.fMapFitToView({ paths: [[], [], []], width: 100, height: 100 }), undefined);
        // No view to fit into.
        compare(PF.fMapFitToView({ paths: [pts([[1, 1]])], width: 0, height: 100 }), undefined);
    }

    // Where PROJ's geod_direct (WGS84) puts each point; 1e-9 degrees is 0.1 mm.
    function test_offset_data() {
        return [
            { tag: "1000 m east", lat: 30, lon: 120, d: 1000, b: 90,
              toLat: 29.999999592050, toLon: 120.010364167783 },
            { tag: "1000 m north", lat: 30, lon: 120, d: 1000, b: 0,
              toLat: 30.009020994862, toLon: 120.000000000000 },
            { tag: "50 km south-west", lat: -33.9, lon: 18.4, d: 50000, b: 225,
              toLat: -34.218139499495, toLon: 18.016320971594 },
            { tag: "across the date line", lat: 10, lon: 179.999, d: 5000, b: 80,
              toLat: 10.007846695695, toLon: -179.956087691455 },
            { tag: "negative bearing", lat: 60, lon: 5, d: 250, b: -45,
              toLat: 60.001586651215, toLon: 4.996831807248 }
        ];
    }
    function test_offset(data) {
        var from = QtPositioning.coordinate(data.lat, data.lon);
        var to = map.offsetCoordinate(from, data.d, data.b);
        verify(to.isValid);
        fuzzyCompare(to.latitude, data.toLat, 1e-9);
        fuzzyCompare(to.longitude, data.toLon, 1e-9);
    }
    function test_offsetEastHand() {
        // 1000 m east on the equator: 1000 / 6378137 rad of longitude.
        var to = map.offsetCoordinate(QtPositioning.coordinate(0, 0), 1000, 90);
        fuzzyCompare(to.latitude, 0, 1e-12);
        fuzzyCompare(to.longitude, 1000 / 6378137 * 180 / Math.PI, 1e-12);
    }

    // Corners by the same construction with PROJ's geod_direct (WGS84): the
    // centre h/2 behind the top, the top and bottom edges' middles h/2 ahead and
    // behind it, the corners w/2 to port and starboard of those; each rectangle's
    // sides measure w and h on the ellipsoid to a few millimetres.
    function test_footprint_data() {
        return [
            { tag: "north", dir: 0, w: 200, h: 100,
              want: [[29.999999995920, 119.998963583219], [29.999999995920, 120.001036416781],
                     [29.999097895754, 120.001036407407], [29.999097895754, 119.998963592593]] },
            { tag: "heading 37", dir: 37, w: 60, h: 100,
              want: [[30.000162868244, 119.999751684947], [29.999837129806, 120.000248316494],
                     [29.999116680572, 119.999624585764], [29.999442419045, 119.999127957805]] },
            { tag: "heading 250", dir: 250, w: 80, h: 300,
              want: [[29.999660904980, 120.000141796463], [30.000339062429, 119.999858216130],
                     [30.001264671538, 120.002779967975], [30.000586514184, 120.003063550940]] }
        ];
    }
    function test_footprint(data) {
        var area = { topLat: 30, topLon: 120, topDirection: data.dir, bottomLat: 0, bottomLon: 0,
                     width: data.w, height: data.h };
        var c = PF.fFootprintCorners(area);
        compare(c.length, 4);
        for (var i = 0; i < 4; ++i) {
            fuzzyCompare(c[i].latitude, data.want[i][0], 1e-9);
            fuzzyCompare(c[i].longitude, data.want[i][1], 1e-9);
        }
        // The footprint polygon of the map shows the same corners.
        dm.sideVisibleAreaOnMap = area;
        compare(map.footprint.pathLength, 4);
        for (i = 0; i < 4; ++i) {
            fuzzyCompare(map.footprint.path[i].latitude, c[i].latitude, 1e-12);
            fuzzyCompare(map.footprint.path[i].longitude, c[i].longitude, 1e-12);
        }
    }
    function test_footprintUnknown() {
        compare(PF.fFootprintCorners({}).length, 0);
        compare(PF.fFootprintCorners(null).length, 0);
        dm.sideVisibleAreaOnMap = ({});
        compare(map.footprint.pathLength, 0);
    }

    function track(n) {
        var out = [];
        for (var i = 0; i < n; ++i)
            out.push(QtPositioning.coordinate(30 + i * 1e-4, 120 + i * 2e-4));
        return out;
    }

    function init() {
        pipeline.sigRawReady([]);
        pipeline.sigL4Ready([]);
        map.m_isFitToView = true;
        map.zoomLevel = 13;
        map.center = QtPositioning.coordinate(39.9042, 116.4074);
    }

    function test_startState() {
        compare(map.collectAllPaths().length, 18);
        verify(map.m_isFitToView);
    }

    function test_emptyRawChangesOnlyFollowState() {
        pipeline.sigL4Ready(track(5)); // older levels alone do not move the map
        var c = map.center;
        map.fCenterOnCurrentLocation();
        verify(!map.m_isFitToView);
        compare(map.center, c);
        compare(map.zoomLevel, 13);
        map.fFitToView(true);
        verify(map.m_isFitToView);
        compare(map.center, c);
        compare(map.zoomLevel, 13);
    }

    function test_followCentreFit() {
        var t = track(10);
        pipeline.sigRawReady(t);
        compare(map.rawLine.pathLength, 10);
        // Following: the newest point is centred at once, the zoom stays.
        fuzzyCompare(map.center.latitude, t[9].latitude, 1e-9);
        fuzzyCompare(map.center.longitude, t[9].longitude, 1e-9);
        compare(map.zoomLevel, 13);
        map.pan(100, 50);
        map.fCenterOnCurrentLocation();
        verify(!map.m_isFitToView);
        fuzzyCompare(map.center.latitude, t[9].latitude, 1e-9);
        // Not following: new points leave the view where it is.
        var t2 = track(12);
        map.pan(30, 30);
        var c = map.center;
        pipeline.sigRawReady(t2);
        compare(map.center, c);
        // Fit: follows again, zoom from the whole track, newest point centred.
        map.fFitToView(true);
        verify(map.m_isFitToView);
        var fit = PF.fMapFitToView({ paths: map.fPlainPaths(), width: map.width, height: map.height });
        fuzzyCompare(map.zoomLevel, fit.zoom, 1e-9);
        fuzzyCompare(map.center.latitude, t2[11].latitude, 1e-9);
        fuzzyCompare(map.center.longitude, t2[11].longitude, 1e-9);
    }

    function test_workerRefits() {
        pipeline.sigRawReady(track(20));
        map.zoomLevel = 3;
        var fit = PF.fMapFitToView({ paths: map.fPlainPaths(), width: map.width, height: map.height });
        // The follow timer hands the track to the worker script every 3 s.
        tryVerify(function() { return Math.abs(map.zoomLevel - fit.zoom) < 1e-9; }, 8000);
    }

    function test_wheelZoomKeepsCursorPoint() {
        map.m_isFitToView = false;
        var at = Qt.point(100, 80);
        var before = map.toCoordinate(at);
        map.fZoom({ x: at.x, y: at.y, angleDelta: Qt.point(0, 120) });
        compare(map.zoomLevel, 14);
        var p = map.fromCoordinate(before);
        fuzzyCompare(p.x, at.x, 1e-6);
        fuzzyCompare(p.y, at.y, 1e-6);
        map.fZoom({ x: at.x, y: at.y, angleDelta: Qt.point(0, -120) });
        compare(map.zoomLevel, 13);
    }

    // Ctrl zooms at the cursor, Shift pans across, no modifier pans up and down,
    // by 30 x 2^(zoom / 10) pixels a notch.
    function test_wheel_data() {
        var speed = 30 * Math.pow(2, 1.3);
        return [
            { tag: "ctrl up", mods: Qt.ControlModifier, delta: 120, zoom: 14, dx: 0, dy: 0 },
            { tag: "ctrl down", mods: Qt.ControlModifier, delta: -120, zoom: 12, dx: 0, dy: 0 },
            { tag: "shift up", mods: Qt.ShiftModifier, delta: 120, zoom: 13, dx: -speed, dy: 0 },
            { tag: "shift down", mods: Qt.ShiftModifier, delta: -120, zoom: 13, dx: speed, dy: 0 },
            { tag: "plain up", mods: Qt.NoModifier, delta: 120, zoom: 13, dx: 0, dy: -speed },
            { tag: "plain down", mods: Qt.NoModifier, delta: -120, zoom: 13, dx: 0, dy: speed }
        ];
    }
    function test_wheel(data) {
        map.m_isFitToView = false;
        var mark = map.toCoordinate(Qt.point(300, 200));
        var cursor = map.toCoordinate(Qt.point(150, 100));
        mouseWheel(map, 150, 100, 0, data.delta, Qt.NoButton, data.mods);
        compare(map.zoomLevel, data.zoom);
        if (data.zoom !== 13) {
            var p = map.fromCoordinate(cursor);
            fuzzyCompare(p.x, 150, 1e-6);
            fuzzyCompare(p.y, 100, 1e-6);
            return;
        }
        // The view moved by (dx, dy): what was in the middle moved the other way.
        var q = map.fromCoordinate(mark);
        fuzzyCompare(q.x, 300 - data.dx, 1e-6);
        fuzzyCompare(q.y, 200 - data.dy, 1e-6);
    }

    function test_dragMovesContent() {
        map.m_isFitToView = false;
        var grabbed = map.toCoordinate(Qt.point(300, 200));
        mousePress(map, 300, 200);
        mouseMove(map, 340, 230, -1, Qt.LeftButton);
        mouseMove(map, 380, 260, -1, Qt.LeftButton);
        mouseRelease(map, 380, 260);
        var p = map.fromCoordinate(grabbed);
        // Shifting by degrees of latitude is not quite linear on the map.
        fuzzyCompare(p.x, 380, 0.05);
        fuzzyCompare(p.y, 260, 0.05);
        verify(!map.m_isFitToView);
    }
}
}
