/*
 * Builds requests by letting make write the four-byte head and appending the payload, mostly
 * through small helpers that put the low byte first; the read functions take values apart in that
 * same order. It keeps no state and sends nothing itself, and the only reply it can judge is the
 * acknowledgement.
 */
#include "sdk/CmdMessage.h"

#include <cstring>

namespace ZkSideScanSDK {

namespace {
void putU16(CmdMessage::Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void putU32(CmdMessage::Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putF32(CmdMessage::Bytes& b, float f)
{
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    putU32(b, v);
}
} // namespace

CmdMessage::Bytes CmdMessage::make(uint8_t code, const void* payload, size_t len)
{
    Bytes b{'C', 'M', 'D', code};
    if (payload && len) {
        const auto* p = static_cast<const uint8_t*>(payload);
        b.insert(b.end(), p, p + len);
    }
    return b;
}

bool CmdMessage::isAck(const uint8_t* reply, size_t len)
{
    uint8_t first[4] = {0, 0, 0, 0};
    // Copies at most four bytes, so a short reply is never read past its end.
    std::memcpy(first, reply, len < 4 ? len : 4);
    return std::memcmp(first, kAck, 4) == 0;
}

CmdMessage::Bytes CmdMessage::dataDestination(const uint8_t octets[4], uint16_t port)
{
    Bytes b = make(0x00);
    // Octets 1, 2, 3, 4 go out as 4, 3, 2, 1.
    for (int i = 3; i >= 0; --i)
        b.push_back(octets[i]);
    putU16(b, port);
    return b;
}

CmdMessage::Bytes CmdMessage::dynImprove(uint8_t on)
{
    return make(0x1D, &on, 1);
}

CmdMessage::Bytes CmdMessage::chirpPulse(uint16_t micros)
{
    Bytes b = make(0x28);
    putU16(b, micros);
    return b;
}

CmdMessage::Bytes CmdMessage::centreFrequency(float loHz, float hiHz)
{
    Bytes b = make(0x8A);
    putF32(b, loHz);
    putF32(b, hiHz);
    return b;
}

CmdMessage::Bytes CmdMessage::deviceInfo()
{
    return make(0x4E);
}

CmdMessage::Bytes CmdMessage::firmwarePacket(uint32_t totalSize, uint16_t index, const uint8_t* data, size_t n)
{
    // Extra bytes are cut off without notice, so the caller must split the image and count index
    // itself.
    if (n > kFirmwareChunk)
        n = kFirmwareChunk;
    Bytes b = make(0xA5);
    b.reserve(kFirmwareHead + n);
    putU32(b, totalSize);
    putU16(b, index);
    if (data && n)
        b.insert(b.end(), data, data + n);
    return b;
}

CmdMessage::Bytes CmdMessage::fpgaRead(uint16_t address, uint16_t length)
{
    Bytes b = make(0xFF);
    putU16(b, address);
    putU16(b, length);
    return b;
}

CmdMessage::Bytes CmdMessage::fpgaWrite(uint16_t address, uint32_t value)
{
    Bytes b = make(0xFE);
    putU16(b, address);
    // 0x12345678 goes out as 12 34 56 78, the reverse of what putU32 would write.
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return b;
}

std::string CmdMessage::hex(const uint8_t* data, size_t len)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(len * 3);
    for (size_t i = 0; i < len; ++i) {
        if (i)
            s.push_back(' ');
        s.push_back(digits[data[i] >> 4]);
        s.push_back(digits[data[i] & 0x0F]);
    }
    return s;
}

uint16_t CmdMessage::readU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t CmdMessage::readU32(const uint8_t* p)
{
    // The casts come before the shifts because p[3] << 24 as a signed int could reach the sign
    // bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
         | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

float CmdMessage::readF32(const uint8_t* p)
{
    const uint32_t v = readU32(p);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

} // namespace ZkSideScanSDK
