/*
 * Builds eight tables of 256 colours, one entry for each 8-bit echo strength. Five come from
 * hand-picked anchor rows that interpolated() fills in between; the grey, black-red-green and
 * night ones are computed by formula. All of them pass through opaque(), and tables() gathers them
 * on its first call, after which table() only picks one by index.
 */
#include "showClass/ColorTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Anchor rows of the stored palettes: entries 0, 16, ..., 240, then 254 and 255.
// Entries between anchors are interpolated linearly.
struct Rgb { int r, g, b; };

// An opaque colour as 0xAARRGGBB, each component taken modulo 256 as Qt does.
constexpr ColorTable::Rgb opaque(int r, int g, int b)
{
    // The parts are unsigned because 0xff shifted left by 24 does not fit a signed int. For
    // example (2, 1, 0) gives 0xff020100.
    return 0xffu << 24 | (unsigned(r) & 0xffu) << 16 | (unsigned(g) & 0xffu) << 8 | (unsigned(b) & 0xffu);
}
constexpr int kAnchors = 18;
// Must rise strictly from 0 to 255: interpolated() divides by the gap between neighbours and fills
// only the entries these rows span. The gaps differ (16, then 14, then 1), so the gap is computed
// for each pair.
constexpr int kAnchorIndex[kAnchors] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144,
                                        160, 176, 192, 208, 224, 240, 254, 255};

constexpr Rgb kOrange[kAnchors] = {
    {2, 1, 0}, {33, 21, 0}, {64, 41, 0}, {95, 60, 0}, {126, 80, 0}, {156, 99, 0},
    {186, 118, 0}, {216, 137, 0}, {242, 157, 6}, {249, 200, 105}, {255, 243, 204},
    {255, 245, 213}, {255, 247, 223}, {255, 249, 231}, {255, 251, 239}, {255, 253, 248},
    {255, 255, 255}, {255, 255, 255}};
constexpr Rgb kRed[kAnchors] = {
    {20, 3, 1}, {46, 7, 4}, {72, 10, 6}, {98, 14, 8}, {124, 17, 10}, {150, 21, 12},
    {176, 25, 14}, {202, 29, 17}, {216, 42, 19}, {215, 68, 20}, {213, 95, 21},
    {211, 121, 23}, {209, 147, 24}, {206, 173, 26}, {213, 197, 26}, {233, 215, 26},
    {249, 230, 25}, {0, 0, 0}};
constexpr Rgb kGreen[kAnchors] = {
    {1, 9, 0}, {6, 39, 2}, {20, 67, 2}, {47, 90, 0}, {75, 114, 0}, {103, 139, 0},
    {132, 163, 0}, {161, 187, 0}, {185, 206, 21}, {209, 224, 49}, {232, 242, 77},
    {243, 251, 106}, {245, 252, 136}, {248, 253, 166}, {250, 254, 196}, {252, 254, 226},
    {254, 255, 253}, {0, 0, 0}};
constexpr Rgb kBlue[kAnchors] = {
    {0, 6, 26}, {0, 14, 59}, {0, 22, 92}, {0, 38, 119}, {0, 57, 145}, {0, 89, 170},
    {0, 121, 189}, {0, 153, 208}, {0, 185, 226}, {25, 208, 237}, {57, 229, 246},
    {89, 250, 255}, {121, 251, 255}, {153, 252, 255}, {185, 252, 255}, {217, 253, 255},
    {245, 255, 255}, {0, 0, 0}};
constexpr Rgb kBlueYellow[kAnchors] = {
    {0, 0, 4}, {0, 0, 56}, {0, 0, 108}, {0, 10, 160}, {0, 45, 205}, {0, 87, 239},
    {4, 138, 249}, {49, 171, 204}, {99, 195, 154}, {149, 216, 104}, {199, 235, 54},
    {249, 253, 4}, {255, 255, 47}, {255, 255, 99}, {255, 255, 151}, {255, 255, 204},
    {255, 255, 249}, {0, 0, 0}};

QList<ColorTable::Rgb> interpolated(const Rgb (&anchors)[kAnchors])
{
    QList<ColorTable::Rgb> t(256);
    for (int a = 0; a + 1 < kAnchors; ++a) {
        const int i0 = kAnchorIndex[a];
        const int i1 = kAnchorIndex[a + 1];
        const Rgb& c0 = anchors[a];
        const Rgb& c1 = anchors[a + 1];
        // 254 -> 255 is a jump (saturation colour), not a ramp: only the ends count.
        for (int i = i0; i < i1; ++i) {
            // Halfway from entry 0 to 16 of kOrange, i = 8 gives f = 0.5: red 2 + 31 * 0.5 = 17.5
            // rounds to 18, green is 11, blue 0.
            const double f = double(i - i0) / double(i1 - i0);
            auto mix = [f](int x0, int x1) { return int(std::lround(x0 + (x1 - x0) * f)); };
            t[i] = opaque(mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b));
        }
    }
    // Each segment stops before its upper anchor, so the last entry is never reached by the loop
    // and would stay 0, fully transparent.
    t[255] = opaque(anchors[kAnchors - 1].r, anchors[kAnchors - 1].g, anchors[kAnchors - 1].b);
    return t;
}

QList<ColorTable::Rgb> gray()
{
    QList<ColorTable::Rgb> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = opaque(i, i, i);
    return t;
}

QList<ColorTable::Rgb> blackRedGreen()
{
    QList<ColorTable::Rgb> t(256);
    // The pieces join without a visible step. This one rises by one level every two entries and
    // ends at (0, 32, 64) for entry 33; the next starts at (0, 33, 65).
    for (int i = 0; i < 34; ++i) {
        const int k = i / 2;
        t[i] = opaque(0, 16 + k, 48 + k);
    }
    for (int i = 34; i <= 209; ++i)
        t[i] = opaque(i - 34, i - 1, 65 + std::min(i - 34, 15));
    // Continues from (175, 208, 80) at entry 209: red climbs twice as fast as green while blue
    // falls, reaching (238, 240, 48) at 241.
    for (int i = 210; i <= 241; ++i) {
        const int k = i - 210;
        t[i] = opaque(176 + 2 * k, 209 + k, 79 - k);
    }
    for (int i = 242; i <= 254; ++i) {
        const int k = i - 242;
        t[i] = opaque(241 + k, 241 + k, 48);
    }
    // The strongest echo breaks out of the yellow ramp, so saturated samples stand out.
    t[255] = opaque(255, 0, 0);
    return t;
}

// Night: a dim red ramp from black. Red keeps the eyes used to the dark, and the
// brightest echo stays well below full brightness on the bridge at night.
QList<ColorTable::Rgb> night()
{
    QList<ColorTable::Rgb> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = opaque(int(std::lround(i * 150 / 255.0)), int(std::lround(i * 30 / 255.0)),
                      int(std::lround(i * 12 / 255.0)));
    return t;
}

} // namespace

const QList<QList<ColorTable::Rgb>>& ColorTable::tables()
{
    // The order has to follow the enumerators of colorName, since table() uses the number as the
    // position here.
    static const QList<QList<ColorTable::Rgb>> all = {
        gray(),
        interpolated(kOrange),
        interpolated(kRed),
        interpolated(kGreen),
        interpolated(kBlue),
        interpolated(kBlueYellow),
        blackRedGreen(),
        night(),
    };
    return all;
}

const QList<ColorTable::Rgb>& ColorTable::table(int index)
{
    // The reference points into the static list, so callers may keep it.
    return tables()[isValid(index) ? index : int(Orange)];
}
