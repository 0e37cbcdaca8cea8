import QtQuick
import QtPositioning
import TileMap.module 1.0
import "PublicFunction.js" as PF

// The map with the vessel track (six levels, newest darkest), the two side
// tracks, the footprint of the visible sidescan image, the POI markers and the
// notices. While following (m_isFitToView) the newest raw point stays centred
// and every 3 s the zoom is refitted to the whole track off the UI thread.
TileMap {
    id: map
    property var trackPipeline: null
    property var displayManager: null
    property var poiStore: null
    property bool m_isFitToView: true

    readonly property alias rawLine: rawLine
    readonly property alias mapImage: mapImage
    readonly property alias coverage: coverage
    readonly property alias footprint: footprint
    readonly property alias poiMarkers: poiRepeater

    center: QtPositioning.coordinate(39.9042, 116.4074)
    zoomLevel: 13


    // A zoom the operator asks for ends following: the 3 s refit would undo it.
    function fZoomIn() { m_isFitToView = false; zoomLevel = zoomLevel + 1; }
    function fZoomOut() { m_isFitToView = false; zoomLevel = zoomLevel - 1; }

    // One level in the wheel's direction, keeping the point under the cursor.
    function fZoom(wheel) {
        m_isFitToView = false;
        var at = Qt.point(wheel.x, wheel.y);
        var before = toCoordinate(at);
        zoomLevel = zoomLevel + (wheel.angleDelta.y > 0 ? 1 : -1);
        var moved = fromCoordinate(before);
        pan(moved.x - at.x, moved.y - at.y);
    }
    function fPanSpeed() { return 30 * Math.pow(2, Math.min(zoomLevel, 18) / 10); }
    function fPanH(wheel) {
        console.log("平移");
        pan(wheel.angleDelta.y > 0 ? -fPanSpeed() : fPanSpeed(), 0);
    }
    function fPanV(wheel) {
        pan(0, wheel.angleDelta.y > 0 ? -fPanSpeed() : fPanSpeed());
    }
    function fPanByDrag(dx, dy) { pan(-dx, -dy); }

    function fNewestRawPoint() {
        var p = rawLine.path;
        return p.length > 0 ? p[p.length - 1] : null;
    }
    function fCenterOnNewest() {
        var p = fNewestRawPoint();
        if (p)
            center = p;
    }
    function fCenterOnCurrentLocation() {
        m_isFitToView = false;
        fCenterOnNewest();
    }
    function fApplyFit(fit) {
        if (rawLine.pathLength === 0 || !fit || fit.zoom === undefined)
            return;
        zoomLevel = fit.zoom;
        fCenterOnNewest();
    }
    function fFitToView(inIsFitToView) {
        m_isFitToView = inIsFitToView;
        if (inIsFitToView)
            fApplyFit(PF.fMapFitToView({ paths: fPlainPaths(), width: width, height: height }));
    }

    function collectAllPaths() {
        return [rawLine.path, jitterLine.path, l1Line.path, l2Line.path, l3Line.path, l4Line.path,
                leftRaw.path, leftJitter.path, leftL1.path, leftL2.path, leftL3.path, leftL4.path,
                rightRaw.path, rightJitter.path, rightL1.path, rightL2.path, rightL3.path, rightL4.path];
    }
    // The paths as plain numbers, which is what a worker script can receive
    // (each built in one call: indexing `path` re-reads the whole property).
    function fPlainPaths() {
        var lines = [rawLine, jitterLine, l1Line, l2Line, l3Line, l4Line,
                     leftRaw, leftJitter, leftL1, leftL2, leftL3, leftL4,
                     rightRaw, rightJitter, rightL1, rightL2, rightL3, rightL4];
        var out = [];
        for (var i = 0; i < lines.length; ++i)
            out.push(lines[i].plainPath());
        return out;
    }
    // Half the swath (the sonar's range to each side), metres; 0 draws no edges.
    property real swathHalfWidth: 0
    // The swath's edge beside a level of the track: each point moved half a swath
    // to port (side -1) or starboard (+1) of the course there (the course from
    // the neighbouring points, a few metres apart: flat is close enough).
    function fEdge(path, side) {
        var out = [];
        if (!(swathHalfWidth > 0) || !path || path.length < 2)
            return out;
        for (var i = 0; i < path.length; ++i) {
            var a = path[Math.max(0, i - 1)];
            var b = path[i === 0 ? 1 : i];
            var k = Math.cos(b.latitude * Math.PI / 180);
            var course = Math.atan2((b.longitude - a.longitude) * k, b.latitude - a.latitude) * 180 / Math.PI;
            out.push(offsetCoordinate(path[i], swathHalfWidth, course + 90 * side));
        }
        return out;
    }
    function fSetLevel(line, left, right, path) {
        line.path = path;
        left.path = fEdge(path, -1);
        right.path = fEdge(path, 1);
    }

    function offsetCoordinate(coord, distanceMeter, bearingDeg) {
        var p = PF.fOffsetCoordinate(coord.latitude, coord.longitude, distanceMeter, bearingDeg);
        return QtPositioning.coordinate(p.latitude, p.longitude);
    }

    Timer {
        id: fitTimer
        interval: 3000
        repeat: true
        running: map.m_isFitToView
        onTriggered: fitWorker.sendMessage({ paths: map.fPlainPaths(), width: map.width, height: map.height })
    }
    WorkerScript {
        id: fitWorker
        source: "MapFitToViewWorkerScript.js"
        onMessage: function(msg) { if (map.m_isFitToView) map.fApplyFit(PF.fMapFitBounds(msg, msg.width, msg.height)); }
    }

    // Vessel track, newest level on top; the swath's edges in blue beside it.
    // A GeoTIFF line image at its place, under the track.
    MapImage {
        id: mapImage
        objectName: "mapImageLayer"
        z: 0
        // The file is read off the UI thread; once it is in, it is brought into view.
        onSigOpened: function(ok) {
            if (!ok)
                return;
            map.fFitToView(false);
            map.zoomLevel = mapImage.fitZoom();
            map.center = mapImage.center;
        }
    }

    // The survey mosaic as the pings arrive, over the line image and under the
    // track; the map pane's "覆盖" switch shows it.
    MapCoverage {
        id: coverage
        objectName: "mapCoverageLayer"
        z: 0.5
        visible: false
    }
    // The area to survey in blue and the holidays in it (parts no line covered)
    // in orange, with the layer.
    Repeater {
        model: coverage.visible ? coverage.areaPaths : []
        delegate: MapPath {
            required property var modelData
            objectName: "mapSurveyArea"
            path: modelData
            closed: true
            lineColor: "#1e90ff"
            lineWidth: 2
            z: 0.6
        }
    }
    Repeater {
        model: coverage.visible ? coverage.holidayPaths : []
        delegate: MapPath {
            required property var modelData
            objectName: "mapHoliday"
            path: modelData
            closed: true
            lineColor: "#ff8c00"
            lineWidth: 2
            z: 0.7
        }
    }

    // Starts reading a GeoTIFF to show over the map; mapImage.sigOpened tells
    // whether it could be placed (the reason in mapImage.errorString if not).
    function fOpenImage(url) {
        return mapImage.open(url);
    }

    MapPath { id: rawLine; objectName: "mapRawLine"; lineWidth: 2; lineColor: "#000000"; z: 6 }
    MapPath { id: jitterLine; lineWidth: 2; lineColor: "#222222"; z: 5 }
    MapPath { id: l1Line; lineWidth: 2; lineColor: "#333333"; z: 4 }
    MapPath { id: l2Line; lineWidth: 2; lineColor: "#444444"; z: 3 }
    MapPath { id: l3Line; lineWidth: 2; lineColor: "#666666"; z: 2 }
    MapPath { id: l4Line; lineWidth: 2; lineColor: "#888888"; z: 1 }
    MapPath { id: leftRaw; objectName: "mapLeftEdgeRaw"; lineWidth: 2; lineColor: "#1e6fd9"; z: 6 }
    MapPath { id: leftJitter; objectName: "mapLeftEdgeJitter"; lineWidth: 2; lineColor: "#1e6fd9"; z: 5 }
    MapPath { id: leftL1; objectName: "mapLeftEdgeL1"; lineWidth: 2; lineColor: "#1e6fd9"; z: 4 }
    MapPath { id: leftL2; objectName: "mapLeftEdgeL2"; lineWidth: 2; lineColor: "#1e6fd9"; z: 3 }
    MapPath { id: leftL3; objectName: "mapLeftEdgeL3"; lineWidth: 2; lineColor: "#1e6fd9"; z: 2 }
    MapPath { id: leftL4; objectName: "mapLeftEdgeL4"; lineWidth: 2; lineColor: "#1e6fd9"; z: 1 }
    MapPath { id: rightRaw; lineWidth: 2; lineColor: "#1e6fd9"; z: 6 }
    MapPath { id: rightJitter; lineWidth: 2; lineColor: "#1e6fd9"; z: 5 }
    MapPath { id: rightL1; lineWidth: 2; lineColor: "#1e6fd9"; z: 4 }
    MapPath { id: rightL2; lineWidth: 2; lineColor: "#1e6fd9"; z: 3 }
    MapPath { id: rightL3; lineWidth: 2; lineColor: "#1e6fd9"; z: 2 }
    MapPath { id: rightL4; lineWidth: 2; lineColor: "#1e6fd9"; z: 1 }

    Connections {
        target: map.trackPipeline
        ignoreUnknownSignals: true
        function onSigRawReady(path) {
            map.fSetLevel(rawLine, leftRaw, rightRaw, path);
            if (map.m_isFitToView)
                map.fCenterOnNewest();
        }
        function onSigJitterReady(path) { map.fSetLevel(jitterLine, leftJitter, rightJitter, path); }
        function onSigL1Ready(path) { map.fSetLevel(l1Line, leftL1, rightL1, path); }
        function onSigL2Ready(path) { map.fSetLevel(l2Line, leftL2, rightL2, path); }
        function onSigL3Ready(path) { map.fSetLevel(l3Line, leftL3, rightL3, path); }
        function onSigL4Ready(path) { map.fSetLevel(l4Line, leftL4, rightL4, path); }
        function onSigLeftRawReady(path) { leftRaw.path = path; }
        function onSigLeftJitterReady(path) { leftJitter.path = path; }
        function onSigLeftL1Ready(path) { leftL1.path = path; }
        function onSigLeftL2Ready(path) { leftL2.path = path; }
        function onSigLeftL3Ready(path) { leftL3.path = path; }
        function onSigLeftL4Ready(path) { leftL4.path = path; }
        function onSigRightRawReady(path) { rightRaw.path = path; }
        function onSigRightJitterReady(path) { rightJitter.path = path; }
        function onSigRightL1Ready(path) { rightL1.path = path; }
        function onSigRightL2Ready(path) { rightL2.path = path; }
        function onSigRightL3Ready(path) { rightL3.path = path; }
        function onSigRightL4Ready(path) { rightL4.path = path; }
    }

    // Where the visible sidescan image lies, above the track.
    MapPath {
        id: footprint
        objectName: "mapFootprint"
        closed: true
        // An outline only: a fill would tint the line image under it.
        fillColor: "transparent"
        lineColor: "red"
        lineWidth: 2
        z: 7
        path: {
            var corners = PF.fFootprintCorners(map.displayManager ? map.displayManager.sideVisibleAreaOnMap : null);
            var out = [];
            for (var i = 0; i < corners.length; ++i)
                out.push(QtPositioning.coordinate(corners[i].latitude, corners[i].longitude));
            return out;
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        z: 9
        property var m_pressCoord: null
        onPressed: function(e) { m_pressCoord = map.toCoordinate(Qt.point(e.x, e.y)); }
        onPositionChanged: function(e) {
            if (!(e.buttons & Qt.LeftButton) || !m_pressCoord)
                return;
            var now = map.toCoordinate(Qt.point(e.x, e.y));
            var lat = map.center.latitude + (m_pressCoord.latitude - now.latitude);
            var lon = map.center.longitude + (m_pressCoord.longitude - now.longitude);
            // Keep within the coordinate ranges: across the date line the
            // longitude wraps, at the top and bottom the map stops.
            lon = ((lon + 540) % 360) - 180;
            lat = Math.max(-85.05, Math.min(85.05, lat));
            map.center = QtPositioning.coordinate(lat, lon);
            m_pressCoord = map.toCoordinate(Qt.point(e.x, e.y));
        }
        onWheel: function(wheel) {
            if (wheel.modifiers & Qt.ControlModifier)
                map.fZoom(wheel);
            else if (wheel.modifiers & Qt.ShiftModifier)
                map.fPanH(wheel);
            else
                map.fPanV(wheel);
        }
    }

    Repeater {
        id: poiRepeater
        model: map.poiStore ? map.poiStore.poiModel : null
        delegate: MapPoiCanvas {
            required property int modelPoiId
            required property real modelLat
            required property real modelLon
            readonly property point m_at: {
                map.viewRevision;
                return map.fromCoordinate(QtPositioning.coordinate(modelLat, modelLon));
            }
            poiId: modelPoiId
            visible: isFinite(modelLat) && isFinite(modelLon)   // marked on a row without a position
            isActive: map.displayManager !== null && map.displayManager.isSelectActivePoi
                      && map.displayManager.curActivePoi === modelPoiId
            // The tip of the pointer sits on the point.
            x: m_at.x - tip.x
            y: m_at.y - tip.y
            z: 8
        }
    }

    // The notices at the top, folded into one line: a click on it unfolds them,
    // its cross hides them (a small mark brings them back). MapView keeps the choice.
    property real m_noticeTop: 4
    readonly property var m_noticeTexts: [qsTr("仅用于数据可视化与参考"), qsTr("轨迹为处理后的历史数据，非实时"),
                                          qsTr("本软件地图(OpenStreetMap)内容未在中国进行审图备案")]
    property bool m_noticesHidden: false
    property bool m_noticesOpen: false
    signal noticesHiddenRequested(bool inHidden)
    function fSetNoticesHidden(inHidden) {
        noticesHiddenRequested(inHidden);
        if (m_noticesHidden !== inHidden)
            m_noticesHidden = inHidden;
    }
    Rectangle {
        objectName: "mapNotices"
        x: 4
        y: map.m_noticeTop
        z: 100
        width: map.m_noticesHidden ? showMark.implicitWidth + 8 : map.width - 8
        height: (map.m_noticesHidden ? showMark.implicitHeight : noticeText.implicitHeight) + 4
        radius: 3
        color: "#b3ffffff"
        Text {
            id: noticeText
            objectName: "mapNoticeText"
            visible: !map.m_noticesHidden
            x: 4
            y: 2
            width: parent.width - 12 - hideMark.implicitWidth
            text: map.m_noticeTexts.join(map.m_noticesOpen ? "\n" : " · ")
            wrapMode: map.m_noticesOpen ? Text.Wrap : Text.NoWrap
            elide: map.m_noticesOpen ? Text.ElideNone : Text.ElideRight
            color: "black"
            font.pixelSize: 11
            MouseArea {
                anchors.fill: parent
                onClicked: map.m_noticesOpen = !map.m_noticesOpen
            }
        }
        Text {
            id: hideMark
            objectName: "mapNoticesHideButton"
            visible: !map.m_noticesHidden
            anchors.right: parent.right
            anchors.rightMargin: 4
            y: 2
            text: "✕"
            color: "black"
            font.pixelSize: 11
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                onClicked: map.fSetNoticesHidden(true)
            }
        }
        Text {
            id: showMark
            objectName: "mapNoticesShowButton"
            visible: map.m_noticesHidden
            x: 4
            y: 2
            text: "ⓘ"
            color: "black"
            font.pixelSize: 12
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                onClicked: map.fSetNoticesHidden(false)
            }
        }
    }
}
