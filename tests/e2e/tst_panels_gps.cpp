// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// The GPS settings popup against the simulated sonar and the simulator's GPS
// feed on loopback: opening a UDP receiver stamps the frames with the fixes,
// closing it brings the hand-entered speed back, a busy port is reported, and
// the choices come back at the next start without the receiver being reopened.

#include "SimGpsFeed.h"
#include "SonarSimulator.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "netClass/GpsDeviceBase.h"
#include "netClass/Socket.h"
#include "processClass/SearchDev.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/InformationCenter.h"

#include <QFile>
#include <QTemporaryDir>

using namespace WindowFixture;

namespace {

// A loopback UDP port that was free a moment ago.
} // namespace

class TstPanelsGps : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static constexpr double kGpsLatitude = 45.25;
    static constexpr double kGpsLongitude = 10.75;

    QObject* popup(Window& w) { return w.find<QObject>("cGpsSetting"); }
    QQuickItem* control(Window& w, const char* alias)
    {
        return qvariant_cast<QQuickItem*>(popup(w)->property(alias));
    }
    void openPopup(Window& w)
    {
        QVERIFY(QMetaObject::invokeMethod(popup(w), "open"));
        QTRY_VERIFY(popup(w)->property("opened").toBool());
    }
    void pressButton(Window& w, const char* name)
    {
        QQuickItem* b = w.find(name);
        QVERIFY2(b && b->isVisible() && b->isEnabled(), name);
        click(w.window, b);
    }

private slots:
    void initTestCase()
    {
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("the window may broadcast discovery probes: run inside a private network namespace");
        EntryPoint::registerQmlTypes();
        qputenv("OQ_SETTINGS_DIR", m_dir.path().toLocal8Bit());
    }

    void udpReceiverStampsFramesAndSettingsComeBack()
    {
        sim::SonarSimOptions o;
        o.address = "0.0.0.0";
        o.discoveryPort = 0;
        o.commandPort = 0;
        sim::SonarSimulator sonar(o);
        std::string error;
        QVERIFY2(sonar.start(&error), error.c_str());

        const quint16 gpsPort = TestSupport::freeUdpPort();
        QVERIFY(gpsPort != 0);
        sim::SimGpsFeed feed;
        sim::SimGpsFeed::Config fc;
        fc.track.originLatitude = kGpsLatitude;
        fc.track.originLongitude = kGpsLongitude;
        fc.track.speed = 3.0;
        fc.rateHz = 10;
        fc.udpTarget = net::SocketAddress::parse("127.0.0.1", gpsPort);
        QVERIFY2(feed.start(fc), feed.error().c_str());

        {
            Window w;
            QVERIFY(w.open());
            InformationCenter* info = w.mw->informationCenter();
            // First start: nothing restored, the defaults show.
            QCOMPARE(control(w, "baudRateBox")->property("currentText").toString(), QStringLiteral("115200"));
            QCOMPARE(control(w, "udpPortField")->property("text").toString(), QStringLiteral("1026"));
            QVERIFY(!info->mapVisible());
            QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));

            // Speed by hand while no receiver is open.
            openPopup(w);
            QVERIFY(control(w, "speedField")->isEnabled());
            type(control(w, "speedField"), QStringLiteral("2.5"));
            pressButton(w, "gpsSpeedSetButton");
            QCOMPARE(info->userSpeed(), 2.5);
            QTRY_COMPARE(double(w.mw->devInfo()->speed()), 2.5);   // frames carry it
            keepPicture(w.window, QStringLiteral("gps_popup.png"));

            // An empty address is a typing mistake, not a busy port.
            control(w, "udpIpBox")->setProperty("editText", QString());
            pressButton(w, "gpsUdpOpenButton");
            QTRY_VERIFY2(w.messageDialogText().startsWith(QStringLiteral("接收IP地址无效")), qPrintable(w.messageDialogText()));
            QVERIFY(!info->hasGps());
            w.closeMessageDialog();

            // A port another socket holds cannot be bound.
            net::Socket holder;
            QVERIFY(holder.open(net::Socket::Type::Udp));
            QVERIFY(holder.bind(*net::SocketAddress::parse("127.0.0.1", 0)));
            const quint16 busy = holder.localAddress()->port;
            control(w, "udpIpBox")->setProperty("editText", QStringLiteral("127.0.0.1"));
            type(control(w, "udpPortField"), QString::number(busy));
            pressButton(w, "gpsUdpOpenButton");
            QTRY_COMPARE(w.messageDialogText(), QStringLiteral("绑定接收Ip 和端口失败，请检查端口是否被占用"));
            QVERIFY(!info->hasGps());
            w.closeMessageDialog();

            // The feed's port: the receiver opens, the popup closes, the map shows.
            openPopup(w);
            type(control(w, "udpPortField"), QString::number(gpsPort));
            pressButton(w, "gpsUdpOpenButton");
            QTRY_VERIFY(info->hasGps());
            QTRY_VERIFY(!popup(w)->property("visible").toBool());
            QVERIFY(info->mapVisible());
            QCOMPARE(w.find<QObject>("gpsSpeedLabel")->property("text").toString(),
                     QStringLiteral("GPS 已连接，航速自动获取m/s"));

            // Frames take the fixes: position and speed of the simulated vessel.
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(w.mw->devInfo()->latitude() - kGpsLatitude) < 0.01, 10000);
            QVERIFY(std::abs(w.mw->devInfo()->longitude() - kGpsLongitude) < 0.01);
            QTRY_VERIFY(std::abs(w.mw->devInfo()->speed() - 3.0f) < 0.2f);
            // ... and the speed field follows them while the receiver is open.
            QVERIFY(!control(w, "speedField")->isEnabled());
            QTRY_VERIFY(std::abs(control(w, "speedField")->property("text").toString().toDouble() - 3.0) < 0.2);

            // Recorded frames carry the fixes too.
            const QString dbPath = m_dir.filePath(QStringLiteral("gps.DB"));
            click(w.window, w.find("recordButton"));
            chooseInFileDialog(w.window, dbPath);
            QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);
            const uint firstFrame = w.mw->devInfo()->frameSerialNum();
            QTRY_VERIFY_WITH_TIMEOUT(w.mw->devInfo()->frameSerialNum() >= firstFrame + 4, 15000);
            click(w.window, w.find("recordButton"));
            QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
            QFile db(dbPath);
            QVERIFY(db.open(QIODevice::ReadOnly));
            const QByteArray bytes = db.readAll();
            QVERIFY(bytes.size() >= ZkSideScanSDK::packetSize);
            int stamped = 0;
            for (qsizetype off = 0; off + ZkSideScanSDK::packetSize <= bytes.size(); off += ZkSideScanSDK::packetSize) {
                ZkSideScanSDK::packageInfo h{};
                memcpy(&h, bytes.constData() + off, sizeof h);
                QVERIFY2(std::abs(h.latitude - kGpsLatitude) < 0.01 && std::abs(h.longitude - kGpsLongitude) < 0.01,
                         qPrintable(QString("%1 %2").arg(h.latitude, 0, 'f', 7).arg(h.longitude, 0, 'f', 7)));
                ++stamped;
            }
            QVERIFY(stamped > 0);

            // Closing puts the hand-entered speed back.
            openPopup(w);
            pressButton(w, "gpsUdpOpenButton");   // now labelled "关闭"
            QTRY_VERIFY(!info->hasGps());
            QCOMPARE(control(w, "speedField")->property("text").toString(), QStringLiteral("2.5"));
            QVERIFY(control(w, "speedField")->isEnabled());
            QTRY_COMPARE(double(w.mw->devInfo()->speed()), 2.5);
            w.close();
        }

        // The next start offers the same choices and does not reopen the receiver.
        {
            Window w;
            QVERIFY(w.open());
            InformationCenter* info = w.mw->informationCenter();
            QCOMPARE(control(w, "udpPortField")->property("text").toString(), QString::number(gpsPort));
            QCOMPARE(control(w, "udpIpBox")->property("editText").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(control(w, "speedField")->property("text").toString(), QStringLiteral("2.5"));
            QCOMPARE(info->userSpeed(), 2.5);
            QCOMPARE(double(w.mw->devInfo()->speed()), 2.5);
            QVERIFY(info->mapVisible());
            QVERIFY(!info->hasGps());
            auto* gps = w.find<GpsDeviceBase>("cCppGpsDeviceBase");
            QVERIFY(gps);
            QVERIFY(!gps->isOpened());
            w.close();
        }
        feed.stop();
        sonar.stop();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstPanelsGps t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_panels_gps.moc"
