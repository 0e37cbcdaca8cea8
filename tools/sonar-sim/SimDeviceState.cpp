/*
 * Guards the simulated device's memory with one mutex, so that threads sharing the object see
 * whole values. Each method takes the lock for its full body, and getters return copies that stay
 * valid after it is released. Two separate calls are not one atomic step: a change may land
 * between them.
 */
#include "SimDeviceState.h"

namespace sim {

namespace {
// Keeps a long test or demo session from growing without bound.
constexpr size_t kMaxLoggedRequests = 100000;
} // namespace

SonarSettings SimDeviceState::settings() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settings;
}

// Replaces every field at once, so a caller that edits an older settings() copy overwrites changes
// made meanwhile; modify() avoids that. The generation rises even when the values are equal.
void SimDeviceState::update(const SonarSettings& s)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_settings = s;
    ++m_generation;
}

uint64_t SimDeviceState::generation() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_generation;
}

void SimDeviceState::logRequest(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A full log keeps its oldest entries and drops new ones until clearRequests().
    if (m_requests.size() < kMaxLoggedRequests)
        m_requests.push_back(bytes);
}

std::vector<std::vector<uint8_t>> SimDeviceState::requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

void SimDeviceState::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.clear();
}

uint32_t SimDeviceState::readRegister(uint16_t address) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Uses find() so that reading adds no entry; unwritten address 0x0010 gives 0xA5000010.
    const auto it = m_registers.find(address);
    // Unwritten registers read back as a recognisable pattern made from the address.
    return it != m_registers.end() ? it->second : (0xA5000000u | address);
}

void SimDeviceState::writeRegister(uint16_t address, uint32_t value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_registers[address] = value;
}

void SimDeviceState::firmwareReset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_firmware.clear();
}

void SimDeviceState::firmwareAppend(const uint8_t* data, size_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_firmware.insert(m_firmware.end(), data, data + n);
}

size_t SimDeviceState::firmwareReceived() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_firmware.size();
}

// Storing the image, emptying the partial buffer and raising the count happen under one lock.
void SimDeviceState::firmwareCompleted(std::vector<uint8_t> image)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastFirmware = std::move(image);
    m_firmware.clear();
    ++m_firmwareDone;
}

int SimDeviceState::firmwareCompletedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_firmwareDone;
}

std::vector<uint8_t> SimDeviceState::lastFirmware() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastFirmware;
}

} // namespace sim
