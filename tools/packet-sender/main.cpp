// packet-sender: streams synthetic sonar frames to a port on 127.0.0.1 at a given
// packet rate, for load tests of the data path.
#include "PacketSender.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <csignal>

namespace {
std::atomic<bool> g_stop{false};
// The handler only stores the flag; the send loop reads it before each batch, so a run that is
// interrupted still returns its report.
void onSignal(int) { g_stop = true; }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("packet-sender"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends synthetic sonar frames (8-bit, 3 channels) to 127.0.0.1 at a steady packet rate."));
    parser.addHelpOption();
    // The defaults here override those in SendOptions and FrameSettings, since every option value
    // is assigned below whether or not the user gave it. They pass through the same parsing as
    // typed values.
    const QCommandLineOption addressOpt(QStringLiteral("address"), QStringLiteral("Destination (127.0.0.1 only)."),
                                        QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Destination port."),
                                     QStringLiteral("port"), QStringLiteral("5008"));
    const QCommandLineOption rateOpt(QStringLiteral("rate"), QStringLiteral("Packets per second."),
                                     QStringLiteral("pps"), QStringLiteral("1000"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Duration in seconds."),
                                        QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption heightOpt(QStringLiteral("height"), QStringLiteral("Range samples per channel (dataHeight)."),
                                       QStringLiteral("rows"), QStringLiteral("600"));
    const QCommandLineOption rangeOpt(QStringLiteral("range"), QStringLiteral("Working range in metres."),
                                      QStringLiteral("m"), QStringLiteral("50"));
    const QCommandLineOption countOpt(QStringLiteral("count"), QStringLiteral("Stop after this many packets (0: no limit)."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({addressOpt, portOpt, rateOpt, secondsOpt, heightOpt, rangeOpt, countOpt});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // known options.
    parser.process(app);

    sim::SendOptions o;
    o.address = parser.value(addressOpt).toStdString();
    // A failed conversion returns 0, which is a valid count, so success needs its own flag for
    // each value.
    bool okPort = false, okRate = false, okSeconds = false, okHeight = false, okRange = false, okCount = false;
    // Kept in the wider type for the range check below: 70000 narrowed to 16 bits would pass as
    // port 4464.
    const uint port = parser.value(portOpt).toUInt(&okPort);
    o.port = quint16(port);
    o.packetsPerSecond = parser.value(rateOpt).toDouble(&okRate);
    o.seconds = parser.value(secondsOpt).toDouble(&okSeconds);
    o.frame.dataHeight = parser.value(heightOpt).toUInt(&okHeight);
    o.frame.maxDist = parser.value(rangeOpt).toFloat(&okRange);
    o.maxPackets = parser.value(countOpt).toULongLong(&okCount);
    // A zero or negative rate or duration gets through here and is turned down by
    // PacketSender::run, which leads to exit code 1 instead of 2.
    if (!okPort || port == 0 || port > 65535 || !okRate || !okSeconds || !okHeight || o.frame.dataHeight == 0
        || !okRange || !(o.frame.maxDist > 0) || !okCount) {
        std::fprintf(stderr, "packet-sender: invalid option value (see --help)\n");
        return 2;
    }
    if (!sim::PacketSender::isAllowedDestination(o.address)) {
        std::fprintf(stderr, "packet-sender: refusing destination %s: only 127.0.0.1 is allowed\n", o.address.c_str());
        return 2;
    }
    // Ping period that matches the packet rate, so along-track distances are plausible.
    const sim::FrameBuilder builder(o.frame);
    // With 3 packets per frame at 1000 packets/s the period is 0.003 s. The packet count does not
    // depend on workCycle, so the builder can be made first, but this must come before the sender,
    // which copies the options.
    o.frame.workCycle = float(builder.packetsPerFrame() / o.packetsPerSecond);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    sim::PacketSender sender(o);
    const sim::SendReport r = sender.run(&g_stop);
    // Only a run that sent nothing stops here; with partial send errors the summary is still
    // printed and the exit code is 1.
    if (!r.error.empty() && r.packetsSent == 0) {
        std::fprintf(stderr, "packet-sender: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("sent %llu packets (%llu frames of %d packets) in %.3f s = %.0f packets/s, %llu send errors\n",
                (unsigned long long)r.packetsSent, (unsigned long long)r.framesSent, builder.packetsPerFrame(),
                r.elapsedSeconds, r.elapsedSeconds > 0 ? double(r.packetsSent) / r.elapsedSeconds : 0.0,
                (unsigned long long)r.sendErrors);
    return r.ok ? 0 : 1;
}
