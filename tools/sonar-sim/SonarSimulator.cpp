/*
 * Runs discovery, the command channel and the frame stream around one shared device state, and can
 * take them down and up again as a reboot would. start() checks the configuration and opens the
 * sockets before any thread runs. A reboot comes from a timer in start() or from restart(), and
 * both use the same thread, lock and generation number. stop() ends that thread before the three
 * parts it acts on.
 */
#include "SonarSimulator.h"

namespace sim {

// The top-level address and ports overwrite those in the nested options, while the frames' device
// name is filled in only when it is empty.
SonarSimOptions SonarSimulator::normalised(SonarSimOptions o)
{
    o.discovery.address = o.address;
    o.discovery.port = o.discoveryPort;
    o.command.address = o.address;
    o.command.port = o.commandPort;
    if (o.frames.deviceName.empty())
        o.frames.deviceName = o.discovery.deviceName;
    return o;
}

// Members are built in the order of their declaration, so the options and the shared state exist
// before the parts that take them.
SonarSimulator::SonarSimulator(const SonarSimOptions& options)
    : m_options(normalised(options)),
      m_discovery(m_options.discovery),
      m_command(m_state, m_options.command),
      m_frames(m_state, m_options.frames)
{
}

SonarSimulator::~SonarSimulator()
{
    stop();
}

bool SonarSimulator::start(std::string* error)
{
    stop();
    if (m_options.frames.track) {
        if (const std::string why = SimVesselTrack::problem(*m_options.frames.track); !why.empty()) {
            if (error)
                *error = "survey: " + why;
            return false;
        }
    }
    if (!m_options.frames.objectsTruthFile.empty()) {
        // Without a track the objects are placed from the default origin of
        // SimVesselTrack::Config.
        const SimVesselTrack::Config origin = m_options.frames.track.value_or(SimVesselTrack::Config{});
        if (!SimObject::writeTruth(m_options.frames.objectsTruthFile, m_frames.seabed().objects(), origin.originLatitude,
                                   origin.originLongitude, error))
            return false;
    }
    if (!m_discovery.bind(error) || !m_command.listen(error))
        return false;
    m_discovery.start();
    m_command.start();
    m_frames.start();
    if (m_options.restartAfterMs > 0) {
        std::lock_guard<std::mutex> lock(m_restartLock);
        // stop() leaves this flag true; without the reset the wait below would end at once and no
        // restart would happen.
        m_restarterStop = false;
        const int generation = ++m_restartGeneration;
        m_restarter = std::thread([this, generation] {
            if (!waitRestart(m_options.restartAfterMs, generation))
                return;
            setDown(true);
            if (waitRestart(m_options.restartPauseMs, generation))
                setDown(false);
        });
    }
    return true;
}

void SonarSimulator::restart(int pauseMs)
{
    // Has to come before the lock is taken, because stopRestarts() locks the same non-recursive
    // mutex.
    stopRestarts();
    std::lock_guard<std::mutex> lock(m_restartLock);
    m_restarterStop = false;
    const int generation = ++m_restartGeneration;
    // Runs in the caller's thread, so the device is already down when restart() returns; only the
    // recovery is left to the thread.
    setDown(true);
    m_restarter = std::thread([this, pauseMs, generation] {
        if (waitRestart(pauseMs, generation))
            setDown(false);
    });
}

bool SonarSimulator::waitRestart(int ms, int generation)
{
    std::unique_lock<std::mutex> lock(m_restartLock);
    // wait_for returns the predicate's value, so the negation gives true only when the whole time
    // passed undisturbed. The predicate also covers spurious wake-ups and a stop requested before
    // the wait began.
    return !m_restartWake.wait_for(lock, std::chrono::milliseconds(ms),
                                   [&] { return m_restarterStop || m_restartGeneration != generation; });
}

void SonarSimulator::setDown(bool down)
{
    if (down) {
        m_down.store(true);
        m_command.setDown(true);
        m_discovery.setSilent(true);
        m_state.modify([](SonarSettings& s) { s = SonarSettings{}; });   // stops the stream too
        m_restarts.fetch_add(1);
    } else {
        // Discovery answers only once connections are accepted again.
        m_command.setDown(false);
        // Waits at most 100 times 10 ms, about one second, and then carries on even if the command
        // server still reports being down.
        for (int i = 0; i < 100 && m_command.isDown(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_discovery.setSilent(false);
        m_down.store(false);
    }
}

void SonarSimulator::stopRestarts()
{
    {
        // The lock is released before the join, since the waiting thread must take it again to
        // leave its wait; holding it would deadlock.
        std::lock_guard<std::mutex> lock(m_restartLock);
        m_restarterStop = true;
    }
    m_restartWake.notify_all();
    if (m_restarter.joinable())
        m_restarter.join();
}

void SonarSimulator::stop()
{
    // Goes first because the restart thread calls into the command server and discovery, and could
    // otherwise bring them up again while they are being stopped.
    stopRestarts();
    m_frames.stop();
    m_command.stop();
    m_discovery.stop();
}

} // namespace sim
