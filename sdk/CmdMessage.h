#pragma once
// Byte layouts of the command channel: every request is "CMD", a code byte and a
// small payload; the device acknowledges with "OK", line feed, NUL. The builders
// here are shared by the command client, the command back end's raw requests and
// the sonar simulator, so both ends of the wire agree by construction.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZkSideScanSDK {

class CmdMessage
{
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint8_t kAck[4] = {0x4F, 0x4B, 0x0A, 0x00};
    static constexpr size_t kHeadSize = 4;              // "CMD" + code
    static constexpr size_t kFirmwareChunk = 768;       // image bytes per upgrade packet
    static constexpr size_t kFirmwareHead = 10;         // "CMD", code, size, index
    static constexpr size_t kFirmwareMaxImage = 0x9FFFF8;

    // "CMD" + code + payload.
    static Bytes make(uint8_t code, const void* payload = nullptr, size_t len = 0);

    // True when the first four bytes of a reply are the acknowledgement. Replies are
    // read into zeroed buffers, so "OK\n" alone (3 bytes) also matches.
    static bool isAck(const uint8_t* reply, size_t len);

    // Code 0: data destination a.b.c.d:port, address travelling last octet first.
    static Bytes dataDestination(const uint8_t octets[4], uint16_t port);
    // Code 29: dynamic improvement on/off.
    static Bytes dynImprove(uint8_t on);
    // Code 40: chirp pulse width in microseconds.
    static Bytes chirpPulse(uint16_t micros);
    // Code 138: two centre frequencies in Hz.
    static Bytes centreFrequency(float loHz, float hiHz);
    // Code 78: device information text.
    static Bytes deviceInfo();
    // Code 165: one firmware packet carrying n (<= 768) image bytes.
    static Bytes firmwarePacket(uint32_t totalSize, uint16_t index, const uint8_t* data, size_t n);
    // Code 255: read `length` bytes of FPGA registers at `address`.
    static Bytes fpgaRead(uint16_t address, uint16_t length);
    // Code 254: write a register; the value travels most significant byte first.
    static Bytes fpgaWrite(uint16_t address, uint32_t value);

    // "4F 4B 0A 00": upper-case, two digits a byte, one space between bytes.
    static std::string hex(const uint8_t* data, size_t len);
    static std::string hex(const Bytes& b) { return hex(b.data(), b.size()); }

    // Little-endian readers for parsing requests on the device side (no bounds
    // checks: callers check the length first).
    static uint16_t readU16(const uint8_t* p);
    static uint32_t readU32(const uint8_t* p);
    static float readF32(const uint8_t* p);
};

} // namespace ZkSideScanSDK
