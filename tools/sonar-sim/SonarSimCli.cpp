/*
 * Converts the sonar's command-line options into one SonarSimOptions, checking each value as it is
 * read. The first bad value ends the conversion with a message. An empty result therefore has two
 * meanings, which the caller tells apart by the error text: it is left untouched when the sonar
 * was switched off. The vessel's track is not filled in here, so the caller has to supply it
 * separately.
 */
#include "SonarSimCli.h"

#include "netClass/Socket.h"

namespace sim {

void SonarSimCli::addOptions(QCommandLineParser& p)
{
    // An option missing from this list is unknown to the parser, so a new member has to be added
    // here as well as read in options().
    p.addOptions({m_noSonar, m_address, m_discoveryPort, m_commandPort, m_rows, m_deviceName, m_calibration,
                  m_misbehave, m_failUpgrade, m_infoFails, m_replyDelay, m_muteAfter, m_streamStops, m_restartAfter, m_loss, m_duplicate, m_reorder, m_corrupt, m_burst, m_seed, m_towfish, m_towfishDepth, m_compass, m_truthFile});
}

std::optional<SonarSimOptions> SonarSimCli::options(const QCommandLineParser& p, QString* error) const
{
    // Comes before all checks, so bad values of other sonar options go unreported when there is no
    // sonar to run.
    if (p.isSet(m_noSonar))
        return std::nullopt;
    SonarSimOptions o;
    // Stores the message and returns nullopt, so that each check can report and leave in a single
    // statement.
    auto bad = [error](const QString& what) {
        *error = what;
        return std::nullopt;
    };
    o.address = p.value(m_address).toStdString();
    if (!net::SocketAddress::parse(o.address))
        return bad(QStringLiteral("--address needs a dotted IPv4 address"));
    bool ok = false;
    const uint dport = p.value(m_discoveryPort).toUInt(&ok);
    // The range is checked before narrowing to 16 bits, where 70000 would turn into 4464. Port 0
    // passes.
    if (!ok || dport > 65535)
        return bad(QStringLiteral("--discovery-port needs a port number"));
    o.discoveryPort = quint16(dport);
    const uint cport = p.value(m_commandPort).toUInt(&ok);
    if (!ok || cport > 65535)
        return bad(QStringLiteral("--command-port needs a port number"));
    o.commandPort = quint16(cport);
    o.frames.dataHeight = p.value(m_rows).toUInt(&ok);
    if (!ok || o.frames.dataHeight == 0)
        return bad(QStringLiteral("--rows needs a positive number"));
    // Latin-1 uses one byte per character, so the size is the character count. The same name goes
    // to discovery and to the frames, which keeps the two in agreement.
    const QByteArray name = p.value(m_deviceName).toLatin1();
    if (name.isEmpty() || name.size() > 15)
        return bad(QStringLiteral("--device-name needs 1 to 15 characters"));
    o.discovery.deviceName = o.frames.deviceName = name.toStdString();
    o.command.calibrationDelayMs = p.value(m_calibration).toInt(&ok);
    if (!ok || o.command.calibrationDelayMs < 0)
        return bad(QStringLiteral("--calibration-delay needs milliseconds"));
    const QString mode = p.value(m_misbehave);
    if (mode == QLatin1String("none"))
        o.command.reply = CommandServerOptions::Reply::Normal;
    else if (mode == QLatin1String("silent"))
        o.command.reply = CommandServerOptions::Reply::Silent;
    else if (mode == QLatin1String("cr"))
        o.command.reply = CommandServerOptions::Reply::CarriageReturn;
    else if (mode == QLatin1String("drop"))
        o.command.reply = CommandServerOptions::Reply::DropConnection;
    else
        return bad(QStringLiteral("--misbehave takes none, silent, cr or drop"));
    // Any integer is accepted, including the default of -1.
    o.command.failUpgradeAtPacket = p.value(m_failUpgrade).toInt(&ok);
    if (!ok)
        return bad(QStringLiteral("--fail-upgrade-at needs a packet index"));
    o.command.infoFails = p.isSet(m_infoFails);
    o.command.replyDelayMs = p.value(m_replyDelay).toInt(&ok);
    if (!ok || o.command.replyDelayMs < 0)
        return bad(QStringLiteral("--reply-delay needs milliseconds"));
    o.command.muteAfter = p.value(m_muteAfter).toInt(&ok);
    if (!ok || o.command.muteAfter < -1)
        return bad(QStringLiteral("--mute-after needs a number of requests"));
    o.frames.stopAfterSeconds = p.value(m_streamStops).toDouble(&ok);
    if (!ok || o.frames.stopAfterSeconds < 0)
        return bad(QStringLiteral("--stream-stops-after needs seconds"));
    if (p.isSet(m_restartAfter)) {
        const QStringList parts = p.value(m_restartAfter).split(QLatin1Char(','));
        // Starts as true so that a missing pause counts as valid. "5" gives 5000 ms and the
        // default pause of 3000 ms; "5,1.5" gives 5000 and 1500; a third part is refused.
        bool okPause = true;
        const double after = parts.first().toDouble(&ok);
        const double pause = parts.size() > 1 ? parts[1].toDouble(&okPause) : 3.0;
        if (!ok || !okPause || parts.size() > 2 || after <= 0 || pause < 0)
            return bad(QStringLiteral("--restart-after needs seconds, optionally followed by ,pause seconds"));
        o.restartAfterMs = int(after * 1000);
        o.restartPauseMs = int(pause * 1000);
    }
    // A further rate needs only a row here and its option; the loop supplies the conversion, the
    // range check and the message.
    const std::pair<const QCommandLineOption*, double*> rates[] = {
        {&m_loss, &o.frames.packetLoss}, {&m_duplicate, &o.frames.duplicate},
        {&m_reorder, &o.frames.reorder}, {&m_corrupt, &o.frames.corruptHeader}};
    for (const auto& [option, target] : rates) {
        *target = p.value(*option).toDouble(&ok);
        if (!ok || *target < 0.0 || *target > 1.0)
            return bad(QStringLiteral("--%1 needs a rate from 0 to 1").arg(option->names().first()));
    }
    o.frames.burstPacketsPerSecond = p.value(m_burst).toDouble(&ok);
    if (!ok || o.frames.burstPacketsPerSecond < 0)
        return bad(QStringLiteral("--burst needs packets per second"));
    if (p.isSet(m_towfish)) {
        o.frames.towfish.cableOut = p.value(m_towfish).toDouble(&ok);
        // Checked only when the option is given, so the 0 that stands for a sonar at the antenna
        // remains the value without it.
        if (!ok || !(o.frames.towfish.cableOut > 0.0 && o.frames.towfish.cableOut <= 2000.0))
            return bad(QStringLiteral("--towfish needs metres of cable from 0 to 2000"));
    }
    o.frames.towfish.depth = p.value(m_towfishDepth).toDouble(&ok);
    if (!ok || !(o.frames.towfish.depth >= 0.0 && o.frames.towfish.depth <= 1000.0))
        return bad(QStringLiteral("--towfish-depth needs metres from 0 to 1000"));
    // A straight cable cannot reach a depth equal to or beyond its length. The check depends on
    // --towfish being set, as otherwise the default depth of 5 would fail against a cable of 0.
    // With --towfish 4 and no depth given, that same default is refused.
    if (p.isSet(m_towfish) && o.frames.towfish.depth >= o.frames.towfish.cableOut)
        return bad(QStringLiteral("--towfish-depth must be less than the cable out"));
    o.frames.compass = p.isSet(m_compass);
    o.frames.truthFile = p.value(m_truthFile).toStdString();
    o.frames.seed = p.value(m_seed).toUInt(&ok);
    if (!ok)
        return bad(QStringLiteral("--seed needs a number"));
    return o;
}

} // namespace sim
