#include "SonarSimulator.h"

namespace sim {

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
    if (!m_discovery.bind(error) || !m_command.listen(error))
        return false;
    m_discovery.start();
    m_command.start();
    m_frames.start();
    return true;
}

void SonarSimulator::stop()
{
    m_frames.stop();
    m_command.stop();
    m_discovery.stop();
}

} // namespace sim
