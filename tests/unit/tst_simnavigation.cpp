// ctest-link: oq_sonar_sim
// The simulator's navigation as a field system gives it: fixes on the UTC grid of
// a fixed rate, late by the receiver's latency, an occasional spike; a towfish
// that trails the antenna along the track already run (on the curve in a turn,
// not on the heading line); frames that carry the towfish's depth (and heading
// with a compass) while its true place is kept apart from the packets.
#include "SimGpsFeed.h"
#include "SimVesselTrack.h"
#include "SonarSimulator.h"
#include "GeodesicReference.h"
#include "geo/Geodesic.h"
#include "netClass/GpsDeviceBase.h"
#include "netClass/Socket.h"
#include "sdk/packageInfo.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstring>

using ZkSideScanSDK::packageInfo;
using sim::SimVesselTrack;

namespace {

int64_t utcNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t usOf(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

} // namespace

class TstSimNavigation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize; }

    void towfishFollowsTheTrack_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("where");
        QTest::newRow("on the first line") << 40.0 << "line";
        QTest::newRow("before the line began") << 5.0 << "line";
        QTest::newRow("through the turn") << 116.0 << "turn";   // 20 m of the 31 m of arc behind the boat
    }
    void towfishFollowsTheTrack()
    {
        QFETCH(double, seconds);
        QFETCH(QString, where);
        SimVesselTrack::Config c;
        c.lineLength = 200.0;
        c.lineSpacing = 40.0;
        c.speed = 2.0;
        const SimVesselTrack track(c);
        SimVesselTrack::Towfish fish;
        fish.cableOut = 30.0;
        fish.depth = 5.0;
        const double layback = std::sqrt(30.0 * 30.0 - 5.0 * 5.0);
        QVERIFY(std::abs(fish.layback() - layback) < 1e-9);

        const SimVesselTrack::State boat = track.at(seconds);
        const SimVesselTrack::State sonar = track.towfishAt(seconds, fish);
        const double apart = Geodesic::distance(boat.latitude, boat.longitude, sonar.latitude, sonar.longitude);
        if (where == "line") {
            // Straight behind: the layback away, on the boat's heading.
            QVERIFY2(std::abs(apart - layback) < 1e-3, qPrintable(QString::number(apart)));
            QCOMPARE(sonar.heading, boat.heading);
            QVERIFY(sonar.latitude < boat.latitude);
        } else {
            // In the turn (centre 20 m east of the line's end) both lie on its
            // circle; the towfish is on the arc behind, closer than the layback in a
            // straight line and well off the line behind the boat's heading.
            const Geodesic::Point centre = Geodesic::offset(c.originLatitude, c.originLongitude, 20.0, 200.0);
            const double r = Geodesic::distance(centre.latitude, centre.longitude, sonar.latitude, sonar.longitude);
            QVERIFY2(std::abs(r - 20.0) < 1e-3, qPrintable(QString::number(r)));
            QVERIFY2(apart < layback - 1.0, qPrintable(QString::number(apart)));
            const Geodesic::Point onHeadingLine =
                Geodesic::destination(boat.latitude, boat.longitude, boat.heading + 180.0, layback);
            QVERIFY(Geodesic::distance(onHeadingLine.latitude, onHeadingLine.longitude, sonar.latitude,
                                       sonar.longitude) > 10.0);
            QVERIFY(sonar.heading < boat.heading);
        }
    }

    void fixesOnTheGridWithSpikes()
    {
        GpsDeviceBase gps;
        QSignalSpy fixes(&gps, &GpsDeviceBase::siggpsData);
        gps.setProtocol(GpsDeviceBase::Udp);
        gps.setIp(QStringLiteral("127.0.0.1"));
        QVERIFY(gps.fopen());

        sim::SimGpsFeed::Config c;
        c.rateHz = 10;
        c.latencySeconds = 0.04;
        c.spikeEverySeconds = 1.0;
        c.spikeMetres = 100.0;
        c.epoch = std::chrono::system_clock::now();
        c.udpTarget = net::SocketAddress::loopback(gps.udpLocalPort());
        sim::SimGpsFeed feed;
        QVERIFY2(feed.start(c), feed.error().c_str());
        QTRY_VERIFY_WITH_TIMEOUT(fixes.size() >= 25, 10000);
        feed.stop();

        const SimVesselTrack track(c.track);
        const std::vector<int64_t> spikes = feed.spikeTimesUs();
        const int64_t epochUs = usOf(c.epoch);
        int spiked = 0;
        for (const auto& args : fixes) {
            const GpsData f = args.at(0).value<GpsData>();
            // The fix's own time on the 0.1 s grid, its sentence 40 ms later.
            QCOMPARE(f.utcTimeUs % 100000, int64_t(0));
            const int64_t late = f.arrivalUs - f.utcTimeUs;
            QVERIFY2(late >= 40000 && late < 140000, qPrintable(QString::number(late)));
            const SimVesselTrack::State truth = track.at(double(f.utcTimeUs - epochUs) / 1e6);
            const double off = Geodesic::distance(truth.latitude, truth.longitude, f.latitude, f.longitude);
            const bool spike = std::find(spikes.begin(), spikes.end(), f.utcTimeUs) != spikes.end();
            spiked += spike ? 1 : 0;
            QVERIFY2(spike ? std::abs(off - 100.0) < 0.1 : off < 0.05, qPrintable(QString::number(off)));
        }
        // One spike per second of fixes, the first after a whole second.
        QVERIFY2(spiked >= 1 && spiked <= 3, qPrintable(QString::number(spiked)));
        for (int64_t t : spikes)
            QVERIFY(t - epochUs >= 1000000);
    }

    void framesCarryTheTowfish()
    {
        QTemporaryDir dir;
        sim::SonarSimOptions o;
        o.discoveryPort = 0;
        o.commandPort = 0;
        o.frames.dataHeight = 300;
        SimVesselTrack::Config track;
        o.frames.track = track;
        // 250 s into the survey: boat and towfish past the first turn, southbound.
        o.frames.epoch = std::chrono::system_clock::now() - std::chrono::seconds(250);
        o.frames.towfish.cableOut = 30.0;
        o.frames.towfish.depth = 5.0;
        o.frames.compass = true;
        o.frames.keepTruth = 1000;
        o.frames.truthFile = dir.filePath("truth.csv").toStdString();
        sim::SonarSimulator sonar(o);
        std::string why;
        QVERIFY2(sonar.start(&why), why.c_str());

        net::Socket rx(net::Socket::Type::Udp);
        QVERIFY(rx.bind(net::SocketAddress::loopback(0)));
        rx.setReceiveTimeout(50);
        const int64_t before = utcNowUs();
        sonar.state().modify([&](sim::SonarSettings& s) {
            s.destIp = 0x7F000001;
            s.destPort = rx.localAddress()->port;
            s.period = 0.05f;
            s.started = true;
        });
        std::vector<packageInfo> headers;
        std::vector<std::vector<uint8_t>> firstPackets;
        std::vector<uint8_t> buf(size_t(ZkSideScanSDK::packetSize));
        QDeadlineTimer deadline(5000);
        while (headers.size() < 40 && !deadline.hasExpired()) {
            if (rx.recvFrom(buf.data(), buf.size()) == long(buf.size())) {
                packageInfo h;
                std::memcpy(&h, buf.data(), sizeof h);
                if (h.packSerialNum == 0) {
                    headers.push_back(h);
                    firstPackets.push_back(buf);
                }
            }
        }
        sonar.stop();
        const int64_t after = utcNowUs();
        QVERIFY(headers.size() >= 10);

        const std::vector<sim::SimFrameTruth> truth = sonar.frames().truthRecord();
        QVERIFY(truth.size() >= headers.size());
        const double layback = o.frames.towfish.layback();
        const sim::SonarSettings settings = sonar.state().settings();
        for (size_t i = 0; i < headers.size(); ++i) {
            const packageInfo& h = headers[i];
            // The sonar's own sensors only: depth (pressure x 100) and its compass;
            // its place stays out of the packet.
            QCOMPARE(h.press, 500.0f);
            QVERIFY(std::isnan(h.latitude) || h.latitude == 0.0);
            const auto t = std::find_if(truth.begin(), truth.end(),
                                        [&](const sim::SimFrameTruth& x) { return x.frame == h.frameSerialNum; });
            QVERIFY(t != truth.end());
            QCOMPARE(h.yaw, float(t->sonarHeading));
            QVERIFY(std::abs(t->sonarHeading - 180.0) < 1e-9);
            QVERIFY(t->sentUs >= before && t->sentUs <= after);
            // On the second line, the layback behind the boat at the time it left.
            QCOMPARE(t->layback, layback);
            const double apart = Geodesic::distance(t->vesselLatitude, t->vesselLongitude, t->sonarLatitude,
                                                    t->sonarLongitude);
            QVERIFY2(std::abs(apart - layback) < 1e-3, qPrintable(QString::number(apart)));
            const SimVesselTrack::State boat = SimVesselTrack(track).at(double(t->sentUs - usOf(o.frames.epoch)) / 1e6);
            QVERIFY(Geodesic::distance(boat.latitude, boat.longitude, t->vesselLatitude, t->vesselLongitude) < 1e-4);
            // The frame shows the seabed under the towfish, not the boat: its place
            // in the survey's metres is its latitude and longitude, and its first
            // rows are the seabed seen from there.
            const GeodesicReference::LatLon at = GeodesicReference::destination(
                {track.originLatitude, track.originLongitude}, std::atan2(t->east, t->north) * 180.0 / M_PI,
                std::hypot(t->east, t->north));
            QVERIFY2(GeodesicReference::metres(at, {t->sonarLatitude, t->sonarLongitude}) < 0.01,
                     qPrintable(QString::number(GeodesicReference::metres(at, {t->sonarLatitude, t->sonarLongitude}))));
            QCOMPARE(t->altitude, sonar.frames().seabed().poseAt(t->east, t->north, t->sonarHeading, settings.range).altitude);
            std::vector<uint8_t> seen(o.frames.dataHeight * 3);
            sonar.frames().seabed().renderPing({t->east, t->north, t->sonarHeading, t->altitude}, h.frameSerialNum, settings,
                                               o.frames.dataHeight, seen.data());
            const size_t bytes = size_t(h.rowNumPerPack) * 3;
            QVERIFY(std::equal(seen.begin(), seen.begin() + long(bytes), firstPackets[i].begin() + long(sizeof(packageInfo))));
        }
        // The same truth, one line a frame, for tools outside the process.
        QFile f(dir.filePath("truth.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QVERIFY(lines.first().startsWith("frame,sent_us,vessel_lat"));
        QCOMPARE(lines[1] + '\n', QByteArray::fromStdString(sim::SimFrameStream::truthLine(truth.front())));
    }
};

QTEST_GUILESS_MAIN(TstSimNavigation)
#include "tst_simnavigation.moc"
