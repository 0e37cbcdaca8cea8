#pragma once
// The simulated sonar (and, when a test wants one, the simulator's GPS feed)
// started in this process on loopback, for every test that talks to a device.
// Header only: a test that includes it links the simulator with
// "// ctest-link: oq_sonar_sim".
//
//   SimOptions o;
//   o.muteAfter = 1;
//   SimFixture sim(o);
//   QVERIFY2(sim.start(), sim.error());
//   connectAndStart(w, sim.discoveryPort(), sim.commandPort());

#include "SimGpsFeed.h"
#include "SonarSimulator.h"
#include "TestSupport.h"

#include "netClass/Socket.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct SimOptions
{
    // Discovery and commands on every address of the namespace (only loopback
    // there), so a probe sent to the broadcast address reaches the simulator.
    bool everyAddress = false;
    // The product's fixed ports (discovery 9001, commands 5007) for a test that
    // cannot name ports; otherwise free ones, so tests may run side by side.
    bool productPorts = false;
    uint32_t rows = 0;              // rows per frame; 0 keeps the simulator's own
    int calibrationDelayMs = -1;    // compass/attitude answers; -1 keeps the simulator's own
    size_t capturePackets = 0;      // keep the first this many datagrams sent
    // Misbehaviours, as the sonar-sim executable offers them.
    int replyDelayMs = 0;           // every reply this late
    int muteAfter = -1;             // >= 0: answer this many requests per connection, then none
    double streamStopsAfterSeconds = 0.0;   // > 0: frames end this long after the first
    double packetLoss = 0.0;        // 0..1 of the data packets never sent (1: a blocked data port)
    int restartAfterMs = 0;         // > 0: drop everything once after this long...
    int restartPauseMs = 3000;      // ...and come back after this pause
    // A GPS feed started with the sonar (see SimFixture::startGps). With one, the
    // sonar's frames follow the same vessel from the same epoch: a towfish on
    // `towfishCable` m of cable (0: the sonar at the antenna) at `towfishDepth`,
    // its compass in yaw with `compass`, and the truth of up to `keepTruth` frames
    // in sonar().frames().truthRecord().
    std::optional<sim::SimGpsFeed::Config> gps;
    double towfishCable = 0.0;
    double towfishDepth = 5.0;
    bool compass = false;
    size_t keepTruth = 0;
    // The seabed the frames show (kind, objects, altitude). With a GPS feed its
    // track (gps->track: survey lines, heading, skipped line) places every ping
    // on it; the objects, the wreck included, are in
    // sonar().frames().seabed().objects() and, given a path, in that CSV.
    sim::SimSeabed::Config seabed;
    std::string objectsTruthFile;

    // What a test of the window wants: the window's broadcast probe is answered.
    static SimOptions forWindow()
    {
        SimOptions o;
        o.everyAddress = true;
        return o;
    }
};

class SimFixture
{
public:
    SimFixture() = default;
    explicit SimFixture(const SimOptions& options) : m_options(options) {}
    SimFixture(const SimOptions& options, const sim::SimGpsFeed::Config& gps) : m_options(options)
    {
        m_options.gps = gps;
    }
    ~SimFixture() { stop(); }
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    static sim::SonarSimOptions sonarOptions(const SimOptions& in)
    {
        sim::SonarSimOptions o;
        if (in.everyAddress)
            o.address = "0.0.0.0";
        if (!in.productPorts) {
            o.discoveryPort = 0;
            o.commandPort = 0;
        }
        if (in.rows > 0)
            o.frames.dataHeight = in.rows;
        if (in.calibrationDelayMs >= 0)
            o.command.calibrationDelayMs = in.calibrationDelayMs;
        o.frames.capturePackets = in.capturePackets;
        o.command.replyDelayMs = in.replyDelayMs;
        o.command.muteAfter = in.muteAfter;
        o.frames.stopAfterSeconds = in.streamStopsAfterSeconds;
        o.frames.packetLoss = in.packetLoss;
        o.restartAfterMs = in.restartAfterMs;
        o.restartPauseMs = in.restartPauseMs;
        o.frames.seabed = in.seabed;
        o.frames.objectsTruthFile = in.objectsTruthFile;
        return o;
    }

    // Starts the sonar with the options given at construction, and the GPS feed
    // when they name one; a sonar started before is stopped first. False with
    // error() on failure.
    bool start() { return start(m_options); }
    bool start(const SimOptions& options)
    {
        m_sonar.reset();
        m_options = options;
        sim::SonarSimOptions sonar = sonarOptions(options);
        if (m_options.gps) {
            sim::SimGpsFeed::Config& g = *m_options.gps;
            if (g.epoch == std::chrono::system_clock::time_point{})
                g.epoch = std::chrono::system_clock::now()
                    + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double>(g.warmUpSeconds));
            sonar.frames.track = g.track;
            sonar.frames.epoch = g.epoch;
            sonar.frames.towfish.cableOut = options.towfishCable;
            sonar.frames.towfish.depth = options.towfishDepth;
            sonar.frames.compass = options.compass;
            sonar.frames.keepTruth = options.keepTruth;
        }
        m_sonar = std::make_unique<sim::SonarSimulator>(sonar);
        std::string why;
        if (!m_sonar->start(&why)) {
            m_error = "sonar simulator: " + why;
            return false;
        }
        return !m_options.gps || startGps(*m_options.gps);
    }

    // A GPS feed like the vessel's: RMC at rateHz from the given origin at 3 m/s.
    static sim::SimGpsFeed::Config gpsAt(double latitude, double longitude, double rateHz = 10)
    {
        sim::SimGpsFeed::Config c;
        c.track.originLatitude = latitude;
        c.track.originLongitude = longitude;
        c.track.speed = 3.0;
        c.rateHz = rateHz;
        return c;
    }

    // Starts the GPS feed towards a free UDP port on 127.0.0.1 (gpsPort()); its
    // own target in `config` is replaced. False with error() on failure.
    bool startGps(sim::SimGpsFeed::Config config)
    {
        m_gps.stop();
        m_gpsPort = TestSupport::freeUdpPort();
        if (m_gpsPort == 0) {
            m_error = "no free UDP port for the GPS feed";
            return false;
        }
        config.udpTarget = net::SocketAddress::parse("127.0.0.1", m_gpsPort);
        if (m_gps.start(config))
            return true;
        m_error = "GPS feed: " + m_gps.error();
        return false;
    }

    void stop()
    {
        m_gps.stop();
        if (m_sonar)
            m_sonar->stop();
    }
    // Stops and forgets the sonar (the GPS feed stays as it is).
    void reset() { m_sonar.reset(); }

    const char* error() const { return m_error.c_str(); }
    bool isRunning() const { return m_sonar != nullptr; }

    quint16 discoveryPort() const { return m_sonar->discoveryPort(); }
    quint16 commandPort() const { return m_sonar->commandPort(); }
    quint16 gpsPort() const { return m_gpsPort; }
    // Arguments of the command-line tools that point them at this sonar.
    QStringList portArguments() const
    {
        return {QStringLiteral("--discovery-port"), QString::number(discoveryPort()), QStringLiteral("--command-port"),
                QString::number(commandPort())};
    }

    sim::SonarSimulator& sonar() { return *m_sonar; }
    sim::SonarSimulator* operator->() { return m_sonar.get(); }
    sim::SimGpsFeed& gps() { return m_gps; }
    const SimOptions& options() const { return m_options; }

private:
    SimOptions m_options;
    std::unique_ptr<sim::SonarSimulator> m_sonar;
    sim::SimGpsFeed m_gps;
    quint16 m_gpsPort = 0;
    std::string m_error;
};
