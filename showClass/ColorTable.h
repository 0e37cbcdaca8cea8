#pragma once
// The eight palettes through which 8-bit sonar intensities are painted.

#include <QList>
#include <QMetaType>
#include <QObject>

class ColorTable
{
    Q_GADGET
public:
    // 0xAARRGGBB, the same type as Qt Gui's QRgb: the palettes are built without Qt Gui
    // so that the back end needs none, and go straight into QImage::setColorTable.
    using Rgb = unsigned int;
    enum colorName {
        Gray = 0,
        Orange = 1,
        Red = 2,
        Green = 3,
        Blue = 4,
        BlueYellow = 5,
        BlackRedGreen = 6,
        Night = 7   // dim red, the sonar views' palette in night mode
    };
    Q_ENUM(colorName)

    static constexpr int kCount = 8;

    static bool isValid(int index) { return index >= 0 && index < kCount; }
    // The 256 opaque colours of a palette, ready for QImage::setColorTable.
    // An index outside 0..7 yields the default palette (Orange).
    static const QList<Rgb>& table(int index);
    // All eight, index = enumerator value. Built once, read-only afterwards.
    static const QList<QList<Rgb>>& tables();
};

Q_DECLARE_METATYPE(ColorTable::colorName)

// The palette numbers as help texts and messages print them, as literals so that
// they join other literals; the build stops here when a palette is added or
// removed until they say the new count.
#define OQ_PALETTE_RANGE "0-7"
#define OQ_PALETTE_RANGE_WORDS "0 to 7"
static_assert(ColorTable::kCount == 8, "OQ_PALETTE_RANGE and OQ_PALETTE_RANGE_WORDS name the last palette");
