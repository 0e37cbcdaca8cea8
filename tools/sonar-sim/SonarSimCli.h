/*
 * Declares each sonar option with its help text and default, for options() to look up by member.
 * Most defaults are text that passes through the same checks as typed values, so a default outside
 * the permitted range would make every run without that option fail. Switches carry no value and
 * are read with isSet().
 */
#pragma once
// Command-line options of the simulated sonar (discovery, command channel, frame
// stream), kept apart from main() so the executable only wires them in.

#include "SonarSimulator.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>

namespace sim {

class SonarSimCli
{
public:
    void addOptions(QCommandLineParser& parser);
    // The sonar's options, nullopt with --no-sonar; *error set for a bad value.
    std::optional<SonarSimOptions> options(const QCommandLineParser& parser, QString* error) const;

private:
    QCommandLineOption m_noSonar{QStringLiteral("no-sonar"), QStringLiteral("Do not simulate the sonar (GPS feed only).")};
    // Must be a numeric IPv4 address, as options() refuses text that SocketAddress cannot parse.
    // SonarSimulator then uses it for both discovery and commands.
    QCommandLineOption m_address{QStringLiteral("address"),
        QStringLiteral("Address the sonar answers discovery and commands on (default 127.0.0.1)."), QStringLiteral("IP"),
        QStringLiteral("127.0.0.1")};
    // This value ends up in the discovery responder's own port, which SonarSimulator overwrites
    // from it; 0 is accepted too.
    QCommandLineOption m_discoveryPort{QStringLiteral("discovery-port"), QStringLiteral("UDP discovery port (default 9001)."),
        QStringLiteral("PORT"), QStringLiteral("9001")};
    QCommandLineOption m_commandPort{QStringLiteral("command-port"), QStringLiteral("TCP command port (default 5007)."),
        QStringLiteral("PORT"), QStringLiteral("5007")};
    QCommandLineOption m_rows{QStringLiteral("rows"), QStringLiteral("Rows per frame, dataHeight (default 2000)."),
        QStringLiteral("N"), QStringLiteral("2000")};
    // The default is exactly 15 characters long, the most that options() allows, so it cannot be
    // lengthened without changing that limit.
    QCommandLineOption m_deviceName{QStringLiteral("device-name"), QStringLiteral("Device name, up to 15 characters."),
        QStringLiteral("NAME"), QStringLiteral("OQ7105SIM000001")};
    QCommandLineOption m_calibration{QStringLiteral("calibration-delay"),
        QStringLiteral("Milliseconds before a compass or attitude calibration is answered (default 3000)."),
        QStringLiteral("MS"), QStringLiteral("3000")};
    // The four words are matched exactly, in lower case, in options(); a new mode needs a branch
    // there and a value in CommandServerOptions::Reply.
    QCommandLineOption m_misbehave{QStringLiteral("misbehave"),
        QStringLiteral("Command replies: none (default), silent (never answer), cr (\"OK\" + CR), drop (close the connection)."),
        QStringLiteral("MODE"), QStringLiteral("none")};
    QCommandLineOption m_failUpgrade{QStringLiteral("fail-upgrade-at"), QStringLiteral("Refuse firmware packet N."),
        QStringLiteral("N"), QStringLiteral("-1")};
    QCommandLineOption m_infoFails{QStringLiteral("info-fails"), QStringLiteral("Answer the information request with ERR.")};
    // Device faults.
    QCommandLineOption m_replyDelay{QStringLiteral("reply-delay"), QStringLiteral("Answer every request MS late."),
        QStringLiteral("MS"), QStringLiteral("0")};
    // The default of -1 is also the lowest number accepted; 0 is a valid count of its own.
    QCommandLineOption m_muteAfter{QStringLiteral("mute-after"),
        QStringLiteral("Answer N requests per connection, then nothing while keeping the connection."), QStringLiteral("N"),
        QStringLiteral("-1")};
    QCommandLineOption m_streamStops{QStringLiteral("stream-stops-after"),
        QStringLiteral("Stop the frame stream S seconds after its first frame (commands still answer)."),
        QStringLiteral("S"), QStringLiteral("0")};
    // Has no default, so without it restartAfterMs stays 0 and SonarSimulator::start() creates no
    // restart thread. The pause of 3 seconds is also written in options() and in SonarSimOptions,
    // and the three should stay equal.
    QCommandLineOption m_restartAfter{QStringLiteral("restart-after"),
        QStringLiteral("After S seconds drop everything and come back P seconds later (default 3)."),
        QStringLiteral("S[,P]")};
    // The four rates from here to the corrupt header are fractions, not percentages: 0.05 means 5
    // in 100, and 5 is refused.
    QCommandLineOption m_loss{QStringLiteral("loss"), QStringLiteral("Packet loss rate 0..1."), QStringLiteral("P"), QStringLiteral("0")};
    QCommandLineOption m_duplicate{QStringLiteral("duplicate"), QStringLiteral("Packet duplication rate 0..1."),
        QStringLiteral("P"), QStringLiteral("0")};
    QCommandLineOption m_reorder{QStringLiteral("reorder"), QStringLiteral("Packet reordering rate 0..1."),
        QStringLiteral("P"), QStringLiteral("0")};
    QCommandLineOption m_corrupt{QStringLiteral("corrupt"), QStringLiteral("Rate 0..1 of packets with a corrupt header."),
        QStringLiteral("P"), QStringLiteral("0")};
    QCommandLineOption m_burst{QStringLiteral("burst"),
        QStringLiteral("Send packets at this rate per second instead of once per ping (stress test)."),
        QStringLiteral("PPS"), QStringLiteral("0")};
    // Where the sonar is (the vessel's track comes from the GPS options).
    QCommandLineOption m_towfish{QStringLiteral("towfish"),
        QStringLiteral("Tow the sonar on CABLE_M metres of cable behind the GPS antenna, following the vessel's track."),
        QStringLiteral("CABLE_M")};
    // Read and range-checked even without --towfish, since the depth is part of the frame options
    // either way.
    QCommandLineOption m_towfishDepth{QStringLiteral("towfish-depth"),
        QStringLiteral("Towfish depth in metres, reported in the frames' pressure field (default 5)."), QStringLiteral("M"),
        QStringLiteral("5")};
    QCommandLineOption m_compass{QStringLiteral("sonar-compass"),
        QStringLiteral("The frames' yaw carries the sonar's true heading (default 0: no compass).")};
    QCommandLineOption m_truthFile{QStringLiteral("truth-file"),
        QStringLiteral("Write where the sonar really was at every frame to PATH (CSV), for tests."), QStringLiteral("PATH")};
    // Takes an unsigned whole number, so a negative seed is refused.
    QCommandLineOption m_seed{QStringLiteral("seed"), QStringLiteral("Seed of the impairment choices (default 1)."),
        QStringLiteral("N"), QStringLiteral("1")};
};

} // namespace sim
