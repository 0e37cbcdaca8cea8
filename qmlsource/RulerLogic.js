.pragma library
.import "PublicFunction.js" as PF

// Ruler labels: spaced so neighbours never touch, and drawn with a dark halo so
// they read over any palette (yellow on a bright yellow picture included).

// Pixels a label of `chars` characters takes in the rulers' 12 px font, with a gap.
function labelPixels(chars) {
    return chars * 7 + 12;
}

// The smallest nice step, at least `start`, whose ticks lie at least the widest
// label apart; labelChars(step) says how many characters that label has.
// pixelsPerUnit <= 0 gives 0.
function spacedStep(start, pixelsPerUnit, labelChars) {
    if (!(start > 0) || !(pixelsPerUnit > 0))
        return 0;
    var step = start;
    for (var i = 0; i < 40 && step * pixelsPerUnit < labelPixels(labelChars(step)); ++i)
        step = PF.fNiceStep(step * 2.5);
    return step;
}

// Text with a dark outline under the fill colour already set on ctx.
function haloText(ctx, text, x, y) {
    var fill = ctx.fillStyle;
    ctx.lineWidth = 3;
    ctx.strokeStyle = "rgba(0,0,0,0.85)";
    ctx.strokeText(text, x, y);
    ctx.fillStyle = fill;
    ctx.fillText(text, x, y);
}
