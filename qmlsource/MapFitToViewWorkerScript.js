// Fitting the view to a long track walks every point of every level: it runs
// here, off the user interface thread, and sends back the box around them
// ({ minLat, maxLat, minLon, maxLon } with the view's width and height) or an
// empty message when there is nothing to fit. The zoom for the box is worked out
// on the user interface thread, where the geodesy helper lives (PublicFunction.js
// fMapFitBounds).
Qt.include("MapBounds.js");

WorkerScript.onMessage = function(msg) {
    var box = fMapBounds(msg.paths);
    if (box) {
        box.width = msg.width;
        box.height = msg.height;
    }
    WorkerScript.sendMessage(box ? box : {});
}
