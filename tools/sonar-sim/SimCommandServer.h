#pragma once
// The simulated sonar's command channel: a TCP server that serves one connection at
// a time (a second one waits in the listen queue until the first leaves), answers
// every request of the command table and keeps the settings it is given. Switches
// make it misbehave on purpose for tests and operator training.

#include "SimCommandParser.h"
#include "SimDeviceState.h"
#include "netClass/Socket.h"
#include "processClass/WhileThread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace sim {

struct CommandServerOptions {
    enum class Reply {
        Normal,          // "OK", line feed, NUL
        Silent,          // never answer
        CarriageReturn,  // "OK", carriage return: not an acknowledgement
        DropConnection   // close the connection on the first request
    };
    std::string address = "127.0.0.1";
    uint16_t port = 5007;                // 0: any free port
    Reply reply = Reply::Normal;
    int calibrationDelayMs = 3000;       // codes 25 and 30 answer after this
    int failUpgradeAtPacket = -1;        // answer "ER" to this firmware packet index
    bool infoFails = false;              // code 78 answers "ERR"
    std::string infoText = "OQ7105 sonar simulator\nFPGA 2.1.0\nARM 3.4.0";
    int replyDelayMs = 0;                // every reply leaves this late
    int muteAfter = -1;                  // >= 0: answer this many requests per connection, then none
};

class SimCommandServer : public WhileThread
{
public:
    SimCommandServer(SimDeviceState& state, const CommandServerOptions& options);
    ~SimCommandServer() override;

    // Binds the listening socket; false (with a reason) when that is impossible.
    bool listen(std::string* error = nullptr);
    uint16_t port() const { return m_port.load(); }
    bool hasClient() const { return m_hasClient.load(); }
    int connectionsAccepted() const { return m_accepted.load(); }

    // Switches that tests flip while the server runs.
    void setReply(CommandServerOptions::Reply r) { m_reply.store(static_cast<int>(r)); }
    void setFailUpgradeAtPacket(int index) { m_failUpgradeAt.store(index); }
    void setInfoFails(bool on) { m_infoFails.store(on); }
    void setCalibrationDelay(int ms) { m_calibrationDelayMs.store(ms); }
    void setReplyDelay(int ms) { m_replyDelayMs.store(ms); }
    void setMuteAfter(int requests) { m_muteAfter.store(requests); }
    // Down: the client is dropped and nobody can connect (a rebooting device).
    void setDown(bool down) { m_down.store(down); }
    // Down, or back up but not yet accepting connections again.
    bool isDown() const { return m_down.load() || !m_listening.load(); }

    // Handles one complete request and returns the reply bytes (empty: no reply).
    // Sets *drop when the connection is to be closed instead. Used by the server
    // loop; public so the request handling can be exercised without a socket.
    std::vector<uint8_t> handle(const SimRequest& request, bool* drop);

protected:
    void run() override;

private:
    bool openListener();
    void closeClient();
    std::vector<uint8_t> acknowledgement() const;
    std::vector<uint8_t> firmwarePacket(const SimRequest& request);
    // Sleeps in small steps so stop() or going down is not held up by a slow reply.
    void delay(int ms);

    SimDeviceState& m_state;
    const CommandServerOptions m_options;
    net::Socket m_listener;
    net::Socket m_client;
    SimCommandParser m_parser;
    net::SocketAddress m_bindAddress;
    std::atomic<uint16_t> m_port{0};
    std::atomic<bool> m_hasClient{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_reply;
    std::atomic<int> m_failUpgradeAt;
    std::atomic<bool> m_infoFails;
    std::atomic<int> m_calibrationDelayMs;
    std::atomic<int> m_replyDelayMs;
    std::atomic<int> m_muteAfter;
    std::atomic<bool> m_down{false};
    std::atomic<bool> m_listening{false};
    int m_answeredHere = 0;              // replies sent on the current connection

    uint32_t m_fwTotal = 0;
    uint32_t m_fwNextIndex = 0;
    std::vector<uint8_t> m_fwImage;
};

} // namespace sim
