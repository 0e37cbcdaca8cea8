// Fitting the view to a long track walks every point of every level: it runs
// here, off the user interface thread, and sends back { lat, lon, zoom } or an
// empty message when there is nothing to fit.
Qt.include("PublicFunction.js");

WorkerScript.onMessage = function(msg) {
    var fit = fMapFitToView(msg);
    WorkerScript.sendMessage(fit ? fit : {});
}
