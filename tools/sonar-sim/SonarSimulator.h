#pragma once
// The simulated sonar as one object: discovery answers, the command channel and the
// frame stream around one shared device state. Tests start it in-process on
// 127.0.0.1 (ports 0 pick free ones); the sonar-sim executable wraps it.

#include "SimCommandServer.h"
#include "SimDeviceState.h"
#include "SimDiscoveryResponder.h"
#include "SimFrameStream.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

struct SonarSimOptions {
    std::string address = "127.0.0.1";   // discovery and command channel bind here
    uint16_t discoveryPort = 9001;
    uint16_t commandPort = 5007;
    DiscoveryOptions discovery;           // address and port above take precedence
    CommandServerOptions command;
    FrameStreamOptions frames;
    int restartAfterMs = 0;               // > 0: drop everything once after this long...
    int restartPauseMs = 3000;            // ...and come back after this pause
};

class SonarSimulator
{
public:
    explicit SonarSimulator(const SonarSimOptions& options = {});
    ~SonarSimulator();

    // Binds all sockets and starts the threads; false with a reason on failure.
    bool start(std::string* error = nullptr);
    void stop();

    // A reboot: the command connection drops, discovery and frames stop and the
    // settings return to their defaults; pauseMs later everything answers again.
    void restart(int pauseMs);
    bool isDown() const { return m_down.load(); }
    int restarts() const { return m_restarts; }

    uint16_t discoveryPort() const { return m_discovery.port(); }
    uint16_t commandPort() const { return m_command.port(); }
    const SonarSimOptions& options() const { return m_options; }

    SimDeviceState& state() { return m_state; }
    SimCommandServer& commandServer() { return m_command; }
    SimDiscoveryResponder& discovery() { return m_discovery; }
    SimFrameStream& frames() { return m_frames; }

private:
    static SonarSimOptions normalised(SonarSimOptions o);
    void setDown(bool down);
    void stopRestarts();
    // Waits up to ms; false when stopped or a newer restart took over meanwhile.
    bool waitRestart(int ms, int generation);

    const SonarSimOptions m_options;
    SimDeviceState m_state;
    SimDiscoveryResponder m_discovery;
    SimCommandServer m_command;
    SimFrameStream m_frames;

    std::mutex m_restartLock;
    std::condition_variable m_restartWake;
    std::thread m_restarter;
    bool m_restarterStop = false;
    int m_restartGeneration = 0;
    std::atomic<int> m_restarts{0};
    std::atomic<bool> m_down{false};   // from going down until everything answers again
};

} // namespace sim
