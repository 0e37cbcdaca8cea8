// ctest-link: oq_sonar_sim
// The simulator's GPS feed against the real receiver front end: sentences the
// parsers accept, over UDP on loopback and over a pseudo-terminal.
#include "SimGpsFeed.h"

#include "netClass/GpsDeviceBase.h"
#include "netClass/GpsParser.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using sim::SimGpsFeed;
using sim::SimVesselTrack;

// Checks the simulated GPS feed by letting the real receiver code judge its output. The round-trip
// tests call the sentence builders directly and hand the text to GpsParser; the end-to-end tests
// start a whole SimGpsFeed and count the fixes that GpsDeviceBase signals. The order of start-up
// depends on the link: over UDP the receiver opens first and the feed aims at its port, over the
// pseudo-terminal the feed starts first and the receiver opens the path it made.
class TstGpsSimFeed : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerGpsDataMetaType(); }
    void sentencesRoundTrip_data();
    void sentencesRoundTrip();
    void refusesBadConfig_data();
    void refusesBadConfig();
    void udpEndToEnd();
    void warmUpThenNoisyStandstill();
    void ptyEndToEnd();
};

void TstGpsSimFeed::sentencesRoundTrip_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("speed");
    QTest::newRow("north east") << 30.5 << 114.3 << 45.0 << 2.0;
    QTest::newRow("south west") << -33.8688 << -151.2093 << 270.5 << 5.5;
    // 59.999999994 minutes would print as 60 if simply rounded, which is no valid minute value;
    // the longitude is a western value that rounds to zero.
    QTest::newRow("minutes about to round up") << 10.9999999999 << -0.0000000001 << 0.0 << 0.0;
}

void TstGpsSimFeed::sentencesRoundTrip()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, heading);
    QFETCH(double, speed);
    SimVesselTrack::State s;
    s.latitude = lat;
    s.longitude = lon;
    s.heading = heading;
    s.speed = speed;
    // Heading runs clockwise from north, so east takes the sine and north the cosine: speed 2 at
    // 45 degrees gives 1.414 each.
    s.velocityEast = speed * std::sin(heading * M_PI / 180);
    s.velocityNorth = speed * std::cos(heading * M_PI / 180);
    const auto now = std::chrono::system_clock::now();

    for (const std::string& talker : {std::string("GP"), std::string("GN")}) {
        const std::string rmc = SimGpsFeed::rmcSentence(s, now, talker);
        // The length test comes first because size() - 2 would wrap round on a shorter string and
        // compare() would throw.
        QVERIFY(rmc.size() > 2 && rmc.compare(rmc.size() - 2, 2, "\r\n") == 0);
        GpsData fix;
        QCOMPARE(GpsParser::parseRmc(rmc, fix), 0);
        QVERIFY2(qAbs(fix.latitude - lat) < 1e-6, rmc.c_str());
        QVERIFY2(qAbs(fix.longitude - lon) < 1e-6, rmc.c_str());
        QVERIFY(qAbs(fix.speed - speed) < 1e-3);
        QVERIFY(qAbs(fix.heading - heading) < 1e-2);
    }
    const std::string sgp = SimGpsFeed::sgpfpsSentence(s, now);
    GpsData fix;
    QCOMPARE(GpsParser::parseSgpfps(sgp, fix), 0);
    // Position must hold ten times tighter than for RMC, speed only to 0.01; heading is not
    // compared here.
    QVERIFY(qAbs(fix.latitude - lat) < 1e-7);
    QVERIFY(qAbs(fix.longitude - lon) < 1e-7);
    QVERIFY(qAbs(fix.speed - speed) < 1e-2);
}

void TstGpsSimFeed::refusesBadConfig_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowRemote");
    QTest::newRow("remote without permission") << 1.0 << "10.0.0.5" << false;
    // 10 Hz is the rate udpEndToEnd runs with, so 11 lies just past a working value.
    QTest::newRow("rate too high") << 11.0 << "127.0.0.1" << false;
    QTest::newRow("rate too low") << 0.5 << "127.0.0.1" << false;
    // An empty target leaves both udpTarget and ptyPath unset, so the feed would have nowhere to
    // send.
    QTest::newRow("no output") << 1.0 << "" << false;
}

void TstGpsSimFeed::refusesBadConfig()
{
    QFETCH(double, rate);
    QFETCH(QString, target);
    QFETCH(bool, allowRemote);
    SimGpsFeed::Config c;
    c.rateHz = rate;
    c.allowRemote = allowRemote;
    if (!target.isEmpty())
        c.udpTarget = net::SocketAddress::parse(target.toStdString(), 9);
    SimGpsFeed feed;
    QVERIFY(!feed.start(c));
    QVERIFY(!feed.error().empty());
    QVERIFY(!feed.isRunning());
    QCOMPARE(feed.sentencesSent(), uint64_t(0));
}

void TstGpsSimFeed::udpEndToEnd()
{
    GpsDeviceBase gps;
    QSignalSpy fixes(&gps, &GpsDeviceBase::siggpsData);
    gps.setProtocol(GpsDeviceBase::Udp);
    gps.setIp(QStringLiteral("127.0.0.1"));
    // The port is read from udpLocalPort() below, so the receiver has to be open before the feed
    // is configured.
    QVERIFY(gps.fopen());

    SimGpsFeed::Config c;
    c.rateHz = 10;
    c.sgpfps = true;
    c.udpTarget = net::SocketAddress::loopback(gps.udpLocalPort());
    SimGpsFeed feed;
    QVERIFY2(feed.start(c), feed.error().c_str());
    // Each of the ten ticks a second yields two fixes, so six take about three ticks.
    QTRY_VERIFY(fixes.size() >= 6);
    feed.stop();

    // Every sentence is its own datagram: RMC and SGPFPS fixes alternate.
    for (const auto& args : fixes) {
        const GpsData f = args.at(0).value<GpsData>();
        QVERIFY(qAbs(f.latitude - c.track.originLatitude) < 0.01);
        QVERIFY(qAbs(f.longitude - c.track.originLongitude) < 0.01);
        QVERIFY(qAbs(f.speed - c.track.speed) < 0.01);
    }
    const GpsData first = fixes.first().at(0).value<GpsData>();
    const GpsData last = fixes.last().at(0).value<GpsData>();
    QVERIFY(last.latitude > first.latitude);   // heading north up the first line
}

// Like a receiver just switched on: status V first (no fix from it), then a
// vessel standing still with 3 m of noise; GGA and RMC come bundled, one fix a
// datagram.
void TstGpsSimFeed::warmUpThenNoisyStandstill()
{
    GpsDeviceBase gps;
    QSignalSpy fixes(&gps, &GpsDeviceBase::siggpsData);
    gps.setProtocol(GpsDeviceBase::Udp);
    gps.setIp(QStringLiteral("127.0.0.1"));
    QVERIFY(gps.fopen());

    SimGpsFeed::Config c;
    c.rateHz = 10;
    c.warmUpSeconds = 1.0;
    c.bundle = true;
    c.track.speed = 0.0;
    c.noiseMetres = 3.0;
    c.udpTarget = net::SocketAddress::loopback(gps.udpLocalPort());
    SimGpsFeed feed;
    QVERIFY2(feed.start(c), feed.error().c_str());
    // Waiting for five sentences shows the feed is alive; otherwise an empty spy would prove
    // nothing about status V.
    QTRY_VERIFY(feed.sentencesSent() >= 5);
    QCOMPARE(fixes.size(), 0);   // still warming up
    // Forty fixes at 10 Hz need four seconds after a second of warm-up, too close to the
    // five-second default of QTRY_VERIFY.
    QTRY_VERIFY_WITH_TIMEOUT(fixes.size() >= 40, 15000);
    feed.stop();

    double sumN = 0, sumE = 0, sumSq = 0;
    // A degree of longitude shrinks with the cosine of the latitude, while a degree of latitude
    // stays near 111320 m.
    const double cosLat = std::cos(c.track.originLatitude * M_PI / 180.0);
    for (const auto& args : fixes) {
        const GpsData f = args.at(0).value<GpsData>();
        const double north = (f.latitude - c.track.originLatitude) * 111320.0;
        const double east = (f.longitude - c.track.originLongitude) * 111320.0 * cosLat;
        sumN += north;
        sumE += east;
        sumSq += north * north + east * east;
    }
    const double n = double(fixes.size());
    // No drift, and a scatter of about 3 m in each direction.
    QVERIFY2(std::abs(sumN / n) < 2.0 && std::abs(sumE / n) < 2.0, qPrintable(QString::number(sumN / n)));
    // sumSq holds both axes, hence the extra 2: 3 m each way gives about 18 per fix, halved 9,
    // root 3.
    const double rms = std::sqrt(sumSq / n / 2.0);
    QVERIFY2(rms > 1.5 && rms < 5.0, qPrintable(QString::number(rms)));
    // One fix per datagram after the warm-up (the GGA in front adds none).
    QVERIFY(fixes.size() <= qsizetype(feed.sentencesSent()) - 5);
}

void TstGpsSimFeed::ptyEndToEnd()
{
    SimGpsFeed::Config c;
    c.rateHz = 10;
    c.talker = "GN";
    c.ptyPath = "auto";
    SimGpsFeed feed;
    QVERIFY2(feed.start(c), feed.error().c_str());
    // The path of the slave side is known only once the feed has started, so the receiver is set
    // up after it.
    QVERIFY(!feed.ptySlavePath().empty());

    GpsDeviceBase gps;
    QSignalSpy fixes(&gps, &GpsDeviceBase::siggpsData);
    gps.setProtocol(GpsDeviceBase::Serial);
    gps.setSerialPortName(QString::fromStdString(feed.ptySlavePath()));
    gps.setBaudRate(115200);
    QVERIFY(gps.fopen());
    QTRY_VERIFY(fixes.size() >= 3);
    const GpsData f = fixes.last().at(0).value<GpsData>();
    QVERIFY(qAbs(f.latitude - c.track.originLatitude) < 0.01);
    gps.fclose();
    feed.stop();
}

QTEST_GUILESS_MAIN(TstGpsSimFeed)
#include "tst_gpssimfeed.moc"
