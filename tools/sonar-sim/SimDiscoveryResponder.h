#pragma once
// Answers discovery probes ("OQSearching") with the 896-byte device record, sent
// back to the address and port the probe came from.

#include "netClass/Socket.h"
#include "processClass/WhileThread.h"
#include "sdk/deviceTotalInfo.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct DiscoveryOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 9001;                       // 0: any free port
    std::string deviceName = "OQ7105SIM000001"; // 15 characters fill the name field
    std::vector<float> modeRanges{150.0f, 100.0f, 50.0f};
    uint8_t baseBrightness = 8;
};

class SimDiscoveryResponder : public WhileThread
{
public:
    explicit SimDiscoveryResponder(const DiscoveryOptions& options);
    ~SimDiscoveryResponder() override;

    bool bind(std::string* error = nullptr);
    uint16_t port() const { return m_port.load(); }
    int answered() const { return m_answered.load(); }
    // Stop answering (the device is busy or gone) without closing the socket.
    void setSilent(bool on) { m_silent.store(on); }

    static deviceTotalInfo makeRecord(const DiscoveryOptions& options);
    static bool isProbe(const uint8_t* data, size_t len);

protected:
    void run() override;

private:
    const DiscoveryOptions m_options;
    const deviceTotalInfo m_record;
    net::Socket m_socket;
    std::atomic<uint16_t> m_port{0};
    std::atomic<int> m_answered{0};
    std::atomic<bool> m_silent{false};
};

} // namespace sim
