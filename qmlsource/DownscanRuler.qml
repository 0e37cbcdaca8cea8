import QtQuick
import "PublicFunction.js" as PF

// Depth ruler along the left edge of the downscan image: depth d lies at
// y = (d - pan) / r.
Canvas {
    id: ruler
    property real resolution: 0   // metres per pixel
    property real pan: 0           // metres at the top
    width: 70

    function fTop() { return pan; }
    function fBottom() { return pan + height * resolution; }
    function fStep() { return resolution > 0 ? PF.fNiceStep((fBottom() - fTop()) / 5) : 0; }
    function fYOf(d) { return (d - pan) / resolution; }

    onHeightChanged: requestPaint()
    onResolutionChanged: requestPaint()
    onPanChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d");
        ctx.reset();
        if (!(resolution > 0))
            return;
        var step = fStep();
        if (!(step > 0))
            return;
        ctx.strokeStyle = "yellow";
        ctx.fillStyle = "yellow";
        ctx.lineWidth = 1;
        ctx.font = "12px sans-serif";
        ctx.textAlign = "left";
        ctx.textBaseline = "middle";
        var first = Math.floor(fTop() / step - 1);
        var last = Math.ceil(fBottom() / step + 1);
        ctx.beginPath();
        for (var k = first; k <= last; ++k) {
            var d = k * step;
            var y = Math.round(fYOf(d)) + 0.5;
            ctx.moveTo(0, y);
            ctx.lineTo(10, y);
            for (var m = 1; m < 5; ++m) {
                var ym = Math.round(fYOf(d + m * step / 5)) + 0.5;
                ctx.moveTo(0, ym);
                ctx.lineTo(5, ym);
            }
        }
        ctx.stroke();
        for (var j = first; j <= last; ++j) {
            var yl = fYOf(j * step);
            if (yl < -10 || yl > height + 10)
                continue;
            ctx.fillText((j * step).toFixed(0) + "m", 14, yl);
        }
    }
}
