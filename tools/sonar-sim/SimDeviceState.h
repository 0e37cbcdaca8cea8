#pragma once
// Everything the simulated sonar remembers: the settings the command channel gave
// it, its registers, the firmware it received and a log of the raw requests (tests
// read it to see the exact bytes the product sent). Shared by the command server
// and the frame stream, so every access goes through one lock.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct SonarSettings {
    float range = 50.0f;            // m (code 9)
    float period = 0.0f;            // s, 0 = automatic (code 2)
    uint8_t power = 80;             // 0..100, 255 = automatic (code 16)
    uint8_t sigMode = 0;            // code 17
    float soundSpeed = 1500.0f;     // m/s (code 20)
    float tvgA = 1.0f, tvgB = 0.0f, tvgC = 0.0f;   // code 23
    uint8_t brightness = 8;         // 0..16 (code 24)
    uint8_t dynImprove = 0;         // code 29
    uint16_t chirpPulse = 1600;     // us (code 40)
    float centreLoHz = 0.0f, centreHiHz = 0.0f;     // code 138
    uint32_t defaultIp = 0xC0A8010Au;               // code 36, a.b.c.d as a<<24|...
    uint32_t destIp = 0;            // data destination (code 0), host order
    uint16_t destPort = 0;
    bool started = false;           // code 6

    // Ping period actually used: the automatic one is range / 750 s.
    float effectivePeriod() const { return period > 0.0f ? period : range / 750.0f; }
    bool hasDestination() const { return destPort != 0; }
};

class SimDeviceState
{
public:
    SonarSettings settings() const;
    void update(const SonarSettings& s);
    // Applies a change under the lock and returns the new settings.
    template <typename F>
    SonarSettings modify(F&& change)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        change(m_settings);
        ++m_generation;
        return m_settings;
    }
    // Incremented by every change; lets the frame stream notice new settings.
    uint64_t generation() const;

    void logRequest(const std::vector<uint8_t>& bytes);
    std::vector<std::vector<uint8_t>> requests() const;
    void clearRequests();

    uint32_t readRegister(uint16_t address) const;
    void writeRegister(uint16_t address, uint32_t value);

    // Firmware transfer: the image received so far and completed transfers.
    void firmwareReset();
    void firmwareAppend(const uint8_t* data, size_t n);
    size_t firmwareReceived() const;
    void firmwareCompleted(std::vector<uint8_t> image);
    int firmwareCompletedCount() const;
    std::vector<uint8_t> lastFirmware() const;

private:
    mutable std::mutex m_lock;
    SonarSettings m_settings;
    uint64_t m_generation = 0;
    std::vector<std::vector<uint8_t>> m_requests;
    std::map<uint16_t, uint32_t> m_registers;
    std::vector<uint8_t> m_firmware;
    std::vector<uint8_t> m_lastFirmware;
    int m_firmwareDone = 0;
};

} // namespace sim
