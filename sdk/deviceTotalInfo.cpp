/*
 * Decodes and edits a sonar's raw self-description record by copying bytes at fixed offsets. An
 * unusable mode number yields false or 0 when read and changes nothing when written.
 */
#include "sdk/deviceTotalInfo.h"

#include <algorithm>
#include <cstring>

deviceTotalInfo deviceTotalInfo::fromBytes(const void* data, size_t len)
{
    deviceTotalInfo info;
    if (data)
        std::memcpy(info.bytes.data(), data, std::min(len, static_cast<size_t>(kSize)));
    return info;
}

QByteArray deviceTotalInfo::deviceName() const
{
    const char* p = reinterpret_cast<const char*>(bytes.data() + kNameOffset);
    // A name that fills all 15 bytes has no NUL, so the scan must stop at the field's end.
    const size_t n = strnlen(p, kNameLength);
    return QByteArray(p, static_cast<qsizetype>(n));
}

bool deviceTotalInfo::modeSupported(int mode) const
{
    // The flags area ends where nothing more fits before the range table.
    if (mode < 0 || mode >= modeCount() || kModeFlagsOffset + mode >= kRangeOffset)
        return false;
    return bytes[static_cast<size_t>(kModeFlagsOffset + mode)] != 0;
}

float deviceTotalInfo::maxRange(int mode) const
{
    if (mode < 0 || mode >= kModes)
        return 0.0f;
    float v;
    // Copying avoids a misaligned or aliased float access; mode 7 reads bytes 856 to 859, still
    // inside the 896.
    std::memcpy(&v, bytes.data() + kRangeOffset + kRangeStride * mode, sizeof v);
    return v;
}

void deviceTotalInfo::setDeviceName(const QByteArray& name)
{
    // Clearing the field first keeps the tail of a longer old name from surviving behind a shorter
    // one.
    std::memset(bytes.data() + kNameOffset, 0, kNameLength);
    std::memcpy(bytes.data() + kNameOffset, name.constData(),
                static_cast<size_t>(std::min<qsizetype>(name.size(), kNameLength)));
}

void deviceTotalInfo::setMaxRange(int mode, float metres)
{
    if (mode < 0 || mode >= kModes)
        return;
    std::memcpy(bytes.data() + kRangeOffset + kRangeStride * mode, &metres, sizeof metres);
}

void registerDeviceTotalInfoMetaType()
{
    qRegisterMetaType<deviceTotalInfo>("deviceTotalInfo");
}
