import QtQuick
import "PublicFunction.js" as PF
import "RulerLogic.js" as RL

// Depth ruler along the left edge of the downscan image: depth d lies at
// y = (d - pan) / r.
Canvas {
    id: ruler
    property real resolution: 0   // metres per pixel
    property real pan: 0           // metres at the top
    width: 70

    function fTop() { return pan; }
    function fBottom() { return pan + height * resolution; }
    // About five ticks, at least a label's height (plus a gap) apart.
    function fStep() {
        if (!(resolution > 0))
            return 0;
        return RL.spacedStep(PF.fNiceStep((fBottom() - fTop()) / 5), 1 / resolution, function(step) { return 1; });
    }
    // Where a label at y is drawn: inside the ruler, so "0m" at the very top shows whole.
    function fLabelY(y) { return Math.max(8, Math.min(height - 8, y)); }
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
        ctx.strokeStyle = "rgba(0,0,0,0.6)";
        ctx.lineWidth = 3;
        ctx.stroke();
        ctx.strokeStyle = "yellow";
        ctx.lineWidth = 1;
        ctx.stroke();
        for (var j = first; j <= last; ++j) {
            var yl = fYOf(j * step);
            if (yl < -1 || yl > height + 1)
                continue;
            RL.haloText(ctx, (j * step).toFixed(0) + "m", 14, fLabelY(yl));
        }
    }
}
