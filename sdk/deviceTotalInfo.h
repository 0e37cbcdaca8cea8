#pragma once
// The 896-byte record a sonar describes itself with at the start of its answer to
// a discovery probe. Kept as raw bytes: only a few fields are interpreted, and the
// accessors read them at fixed offsets whatever the record's own counts say.

#include <QByteArray>
#include <QMetaType>
#include <array>
#include <cstdint>

struct deviceTotalInfo
{
    static constexpr int kSize = 896;
    static constexpr int kNameOffset = 1;
    static constexpr int kNameLength = 15;
    static constexpr int kModeCountOffset = 28;
    static constexpr int kBaseBrightnessOffset = 29;
    static constexpr int kModeFlagsOffset = 30;
    static constexpr int kRangeOffset = 184;
    static constexpr int kRangeStride = 96;
    static constexpr int kModes = 8;
    static constexpr uint8_t kKindDevice = 0xA0;

    std::array<uint8_t, kSize> bytes{};

    // Copies up to 896 bytes; a shorter source leaves the rest zero.
    static deviceTotalInfo fromBytes(const void* data, size_t len);

    uint8_t kind() const { return bytes[0]; }
    // Name up to the first NUL, at most 15 characters.
    QByteArray deviceName() const;
    uint8_t modeCount() const { return bytes[kModeCountOffset]; }
    uint8_t baseBrightness() const { return bytes[kBaseBrightnessOffset]; }
    // Whether mode i (0..n-1, bounded by the record) is supported.
    bool modeSupported(int mode) const;
    // Maximum range of work mode 0..7, read at 184 + 96 * mode; 0 outside 0..7.
    float maxRange(int mode) const;

    void setDeviceName(const QByteArray& name);   // at most 15 bytes, NUL padded
    void setMaxRange(int mode, float metres);
};

static_assert(sizeof(deviceTotalInfo) == deviceTotalInfo::kSize);

void registerDeviceTotalInfoMetaType();

Q_DECLARE_METATYPE(deviceTotalInfo)
