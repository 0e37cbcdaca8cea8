import QtQuick
import "PublicFunction.js" as PF
import "RulerLogic.js" as RL

// Across-track distance ruler over the top of the sidescan image. The view spans
// -pan - w*r/2 .. -pan + w*r/2 metres; value v lies at x = w/2 + (v + pan)/r.
Canvas {
    id: ruler
    property real resolution: 0   // metres per pixel
    property real pan: 0           // metres
    height: 60

    function fLeft() { return -pan - width * resolution / 2; }
    function fRight() { return -pan + width * resolution / 2; }
    // About ten ticks, but never closer than the widest label needs.
    function fStep() {
        if (!(resolution > 0))
            return 0;
        var widest = Math.max(Math.abs(fLeft()), Math.abs(fRight()));
        return RL.spacedStep(PF.fNiceStep(width * resolution / 10), 1 / resolution, function(step) {
            return (Math.floor(widest).toString().length + 2 + fDecimals(step) + (fDecimals(step) > 0 ? 1 : 0));
        });
    }
    function fXOf(v) { return width / 2 + (v + pan) / resolution; }
    function fDecimals(step) { return step >= 1 ? 0 : Math.ceil(-Math.log(step) / Math.LN10); }
    // Major tick values, for the painter and for whoever wants to know.
    function fMajorTicks() {
        var step = fStep();
        if (!(step > 0))
            return [];
        var out = [];
        var first = Math.floor(fLeft() / step - 1);
        var last = Math.ceil(fRight() / step + 1);
        for (var k = first; k <= last; ++k)
            out.push(k * step);
        return out;
    }

    onWidthChanged: requestPaint()
    onResolutionChanged: requestPaint()
    onPanChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d");
        ctx.reset();
        if (!(resolution > 0))
            return;
        var step = fStep();
        var decimals = fDecimals(step);
        ctx.strokeStyle = "yellow";
        ctx.fillStyle = "yellow";
        ctx.lineWidth = 1;
        ctx.font = "12px sans-serif";
        ctx.textAlign = "center";
        ctx.textBaseline = "top";
        ctx.beginPath();
        var ticks = fMajorTicks();
        for (var i = 0; i < ticks.length; ++i) {
            var v = ticks[i];
            var x = Math.round(fXOf(v)) + 0.5;
            ctx.moveTo(x, 0);
            ctx.lineTo(x, 15);
            for (var m = 1; m < 5; ++m) {
                var xm = Math.round(fXOf(v + m * step / 5)) + 0.5;
                ctx.moveTo(xm, 0);
                ctx.lineTo(xm, 8);
            }
        }
        ctx.strokeStyle = "rgba(0,0,0,0.6)";
        ctx.lineWidth = 3;
        ctx.stroke();
        ctx.strokeStyle = "yellow";
        ctx.lineWidth = 1;
        ctx.stroke();
        for (var j = 0; j < ticks.length; ++j) {
            var xl = fXOf(ticks[j]);
            var label = ticks[j].toFixed(decimals) + "m";
            // Only whole labels: one cut by the edge reads as another number.
            var half = ctx.measureText(label).width / 2;
            if (xl - half < 0 || xl + half > width)
                continue;
            RL.haloText(ctx, label, xl, 17);
        }
        ctx.textBaseline = "bottom";
        ctx.textAlign = "left";
        RL.haloText(ctx, fLeft().toFixed(1) + "m", 2, height - 2);
        ctx.textAlign = "right";
        RL.haloText(ctx, fRight().toFixed(1) + "m", width - 2, height - 2);
    }
}
