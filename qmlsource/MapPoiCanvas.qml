import QtQuick

// A point of interest on the map: a two-stroke pointer whose tip marks the
// point, under a ring with the POI's number. Red when it is the active POI.
Canvas {
    id: marker
    property int poiId: -1
    property bool isActive: false
    // Where the tip is, for placing the marker at its coordinate.
    readonly property point tip: Qt.point(width / 2, height - 10)

    width: 80
    height: 80

    // Repainted regularly so a marker always reflects the current selection.
    Timer {
        interval: 50
        repeat: true
        running: marker.visible
        onTriggered: marker.requestPaint()
    }
    onIsActiveChanged: requestPaint()
    onPoiIdChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d");
        ctx.reset();
        ctx.clearRect(0, 0, width, height);
        var tx = marker.tip.x, ty = marker.tip.y;
        var colour = marker.isActive ? "red" : "green";
        ctx.lineWidth = 2;
        ctx.strokeStyle = colour;
        ctx.fillStyle = colour;
        var a = 15 * Math.PI / 180;
        ctx.beginPath();
        ctx.moveTo(tx, ty);
        ctx.lineTo(tx - 30 * Math.sin(a), ty - 30 * Math.cos(a));
        ctx.moveTo(tx, ty);
        ctx.lineTo(tx + 30 * Math.sin(a), ty - 30 * Math.cos(a));
        ctx.stroke();
        var cy = ty - 36;
        ctx.beginPath();
        ctx.arc(tx, cy, 14, 0, 2 * Math.PI);
        ctx.stroke();
        ctx.font = "bold 14px sans-serif";
        ctx.textAlign = "center";
        ctx.textBaseline = "middle";
        var text = String(marker.poiId);
        ctx.lineWidth = 3;
        ctx.strokeStyle = "black";
        ctx.strokeText(text, tx, cy);
        ctx.fillText(text, tx, cy);
    }
}
