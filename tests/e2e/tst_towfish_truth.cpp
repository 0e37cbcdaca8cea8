// ctest-labels: slow
// ctest-timeout: 120
// ctest-link: oq_sonar_sim
//
// A towed survey through a turn, as the field gives it: the simulator tows the
// sonar behind a boat whose GPS sends one fix a second, the program's receiver
// stamps every packet with the last fix and its times, and the navigation model,
// run on the frames afterwards with the cable and depth, places every ping's
// sonar within 1 m of where the simulator says it really was.
#include "SimFixture.h"
#include "geo/Geodesic.h"
#include "geo/NavigationModel.h"
#include "netClass/GpsDeviceBase.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/FrameAssembler.h"
#include "processClass/RowFromHeader.h"
#include "sdk/packageInfo.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>

using ZkSideScanSDK::packageInfo;

class TstTowfishTruth : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize; }

    void towedThroughATurn()
    {
        // A short line into a half circle of 20 m radius at 3 m/s, started 4 s ago:
        // in 18 s the towfish (15 m of cable at 5 m) runs from the line into the turn.
        sim::SimGpsFeed::Config gps = SimFixture::gpsAt(30.5, 114.3, 1.0);
        gps.track.lineLength = 20.0;
        gps.track.lineSpacing = 40.0;
        gps.track.speed = 3.0;
        gps.latencySeconds = 0.05;
        gps.epoch = std::chrono::system_clock::now() - std::chrono::seconds(4);
        SimOptions o;
        o.rows = 300;
        o.gps = gps;
        o.towfishCable = 15.0;
        o.towfishDepth = 5.0;
        o.keepTruth = 100000;
        SimFixture sonar(o);

        GpsDeviceBase gpsIn;
        gpsIn.setProtocol(GpsDeviceBase::Udp);
        gpsIn.setIp(QStringLiteral("127.0.0.1"));
        PacketRing ring;
        UdpReceiver receiver(&ring, QStringLiteral("127.0.0.1"));
        connect(&gpsIn, &GpsDeviceBase::siggpsData, this, [&receiver](GpsData fix) { receiver.setGpsFix(fix); });
        receiver.start();
        QTRY_VERIFY(receiver.boundPort() != 0);
        QVERIFY(gpsIn.fopen());
        // The GPS feed goes to the port the front end listens on.
        QVERIFY2(sonar.start(), sonar.error());
        sonar.gps().stop();
        gps.udpTarget = net::SocketAddress::loopback(gpsIn.udpLocalPort());
        QVERIFY2(sonar.gps().start(gps), sonar.gps().error().c_str());
        sonar.sonar().state().modify([&](sim::SonarSettings& s) {
            s.destIp = 0x7F000001;
            s.destPort = receiver.boundPort();
            s.period = 0.1f;
            s.started = true;
        });

        // 18 s of frames as the program assembles them.
        FrameAssembler assembler;
        std::vector<uint8_t> packet(size_t(ZkSideScanSDK::packetSize)), data(assembler.frameBufferSize());
        std::vector<packageInfo> frames;
        QDeadlineTimer until(18000);
        while (!until.hasExpired()) {
            if (!ring.take(PacketRing::Processing, packet.data(), packet.size())) {
                QTest::qWait(2);
                continue;
            }
            if (assembler.addPacket(packet.data(), packet.size()) == FrameAssembler::FrameComplete) {
                packageInfo h{};
                assembler.takeFrame(&h, data.data());
                frames.push_back(h);
            }
        }
        sonar.stop();
        receiver.stop();
        QVERIFY2(frames.size() > 100, qPrintable(QString::number(frames.size())));

        std::map<uint32_t, sim::SimFrameTruth> truth;
        for (const sim::SimFrameTruth& t : sonar.sonar().frames().truthRecord())
            truth[t.frame] = t;

        NavigationSettings settings;
        settings.towed = true;
        settings.cableOut = 15.0;
        settings.towfishDepth = 5.0;
        NavigationModel model(settings);
        for (const packageInfo& h : frames)
            model.add(rawNavigationOf(h), double(h.workCycle));
        int placed = 0, inTurn = 0, fixTimes = 0;
        double worst = 0.0;
        for (const packageInfo& h : frames) {
            const RawNavigation nav = rawNavigationOf(h);
            fixTimes += nav.fixTime == RawNavigation::FixTime::Utc ? 1 : 0;
            const NavigationModel::Pose pose = model.locate(nav, double(h.workCycle));
            // Pings before the first fix carry no position: not held to the truth.
            if (!pose.ok || !nav.hasPosition())
                continue;
            const auto t = truth.find(h.frameSerialNum);
            QVERIFY(t != truth.end());
            const double off = Geodesic::distance(pose.latitude, pose.longitude, t->second.sonarLatitude,
                                                  t->second.sonarLongitude);
            worst = std::max(worst, off);
            ++placed;
            inTurn += t->second.sonarHeading > 5.0 ? 1 : 0;
        }
        // Every positioned ping carries its fix's own time (clocks agree on loopback).
        QVERIFY2(fixTimes > int(frames.size()) * 8 / 10, qPrintable(QString::number(fixTimes)));
        QVERIFY2(placed > int(frames.size()) * 7 / 10, qPrintable(QString::number(placed)));
        QVERIFY2(inTurn > 30, qPrintable(QString::number(inTurn)));   // the towfish well into the turn
        qInfo("%d frames, %d placed, %d with the towfish in the turn, worst %.3f m", int(frames.size()), placed, inTurn,
              worst);
        QVERIFY2(worst < 1.0, qPrintable(QString::number(worst)));
        // The truth itself turns: the last towfish heading is past 45 degrees.
        QVERIFY(truth.rbegin()->second.sonarHeading > 45.0);
    }
};

QTEST_GUILESS_MAIN(TstTowfishTruth)
#include "tst_towfish_truth.moc"
