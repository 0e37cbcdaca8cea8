// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// The GPS settings popup against the simulated sonar and the simulator's GPS
// feed on loopback: opening a UDP receiver stamps the frames with the fixes,
// closing it brings the hand-entered speed back, a busy port is reported, and
// the choices come back at the next start without the receiver being reopened.

#include "SimFixture.h"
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

class TstPanelsGps : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static constexpr double kGpsLatitude = 45.25;
    static constexpr double kGpsLongitude = 10.75;

    void openPopup(Window& w)
    {
        QVERIFY(QMetaObject::invokeMethod(w.gpsPopup(), "open"));
        QTRY_VERIFY(w.gpsPopup()->property("opened").toBool());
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
        OQ_INIT_WINDOW_TEST(m_dir.path());
    }

    void udpReceiverStampsFramesAndSettingsComeBack()
    {
        SimFixture sonar(SimOptions::forWindow(), SimFixture::gpsAt(kGpsLatitude, kGpsLongitude));
        QVERIFY2(sonar.start() && sonar.gpsPort() != 0, sonar.error());   // the sonar and its GPS feed
        const quint16 gpsPort = sonar.gpsPort();

        {
            Window w;
            QVERIFY(w.open());
            InformationCenter* info = w.mw->informationCenter();
            // First start: nothing restored, the defaults show.
            QCOMPARE(w.gpsControl("baudRateBox")->property("currentText").toString(), QStringLiteral("115200"));
            QCOMPARE(w.gpsControl("udpPortField")->property("text").toString(), QStringLiteral("1026"));
            QVERIFY(!info->mapVisible());
            QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));

            // Speed by hand while no receiver is open.
            openPopup(w);
            QVERIFY(w.gpsControl("speedField")->isEnabled());
            type(w.gpsControl("speedField"), QStringLiteral("2.5"));
            pressButton(w, "gpsSpeedSetButton");
            QCOMPARE(info->userSpeed(), 2.5);
            QTRY_COMPARE(double(w.mw->devInfo()->speed()), 2.5);   // frames carry it
            keepPicture(w.window, QStringLiteral("gps_popup.png"));

            // An empty address is a typing mistake, not a busy port.
            w.gpsControl("udpIpBox")->setProperty("editText", QString());
            pressButton(w, "gpsUdpOpenButton");
            QTRY_VERIFY2(w.messageDialogText().startsWith(QStringLiteral("接收IP地址无效")), qPrintable(w.messageDialogText()));
            QVERIFY(!info->hasGps());
            w.closeMessageDialog();

            // A port another socket holds cannot be bound.
            net::Socket holder;
            QVERIFY(holder.open(net::Socket::Type::Udp));
            QVERIFY(holder.bind(*net::SocketAddress::parse("127.0.0.1", 0)));
            const quint16 busy = holder.localAddress()->port;
            w.gpsControl("udpIpBox")->setProperty("editText", QStringLiteral("127.0.0.1"));
            type(w.gpsControl("udpPortField"), QString::number(busy));
            pressButton(w, "gpsUdpOpenButton");
            QTRY_COMPARE(w.messageDialogText(), QStringLiteral("绑定接收Ip 和端口失败，请检查端口是否被占用"));
            QVERIFY(!info->hasGps());
            w.closeMessageDialog();

            // The feed's port: the receiver opens, the popup closes, the map shows.
            openPopup(w);
            type(w.gpsControl("udpPortField"), QString::number(gpsPort));
            pressButton(w, "gpsUdpOpenButton");
            QTRY_VERIFY(info->hasGps());
            QTRY_VERIFY(!w.gpsPopup()->property("visible").toBool());
            QVERIFY(info->mapVisible());
            QCOMPARE(w.find<QObject>("gpsSpeedLabel")->property("text").toString(),
                     QStringLiteral("GPS 已连接，航速自动获取m/s"));

            // Frames take the fixes: position and speed of the simulated vessel.
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(w.mw->devInfo()->latitude() - kGpsLatitude) < 0.01, 10000);
            QVERIFY(std::abs(w.mw->devInfo()->longitude() - kGpsLongitude) < 0.01);
            QTRY_VERIFY(std::abs(w.mw->devInfo()->speed() - 3.0f) < 0.2f);
            // ... and the speed field follows them while the receiver is open.
            QVERIFY(!w.gpsControl("speedField")->isEnabled());
            QTRY_VERIFY(std::abs(w.gpsControl("speedField")->property("text").toString().toDouble() - 3.0) < 0.2);

            // Recorded frames carry the fixes too.
            const QString dbPath = m_dir.filePath(QStringLiteral("gps.DB"));
            click(w.window, w.find("recordButton"));
            w.recordAnywayIfAsked();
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
            QCOMPARE(w.gpsControl("speedField")->property("text").toString(), QStringLiteral("2.5"));
            QVERIFY(w.gpsControl("speedField")->isEnabled());
            QTRY_COMPARE(double(w.mw->devInfo()->speed()), 2.5);
            w.close();
        }

        // The next start offers the same choices and does not reopen the receiver
        // the operator closed.
        {
            Window w;
            QVERIFY(w.open());
            InformationCenter* info = w.mw->informationCenter();
            QCOMPARE(w.gpsControl("udpPortField")->property("text").toString(), QString::number(gpsPort));
            QCOMPARE(w.gpsControl("udpIpBox")->property("editText").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(w.gpsControl("speedField")->property("text").toString(), QStringLiteral("2.5"));
            QCOMPARE(info->userSpeed(), 2.5);
            QCOMPARE(double(w.mw->devInfo()->speed()), 2.5);
            QVERIFY(info->mapVisible());
            QVERIFY(!info->hasGps());
            auto* gps = w.find<GpsDeviceBase>("cCppGpsDeviceBase");
            QVERIFY(gps);
            QVERIFY(!gps->isOpened());
            // Opened again and left open at the end...
            openPopup(w);
            pressButton(w, "gpsUdpOpenButton");
            QTRY_VERIFY(info->hasGps());
            w.close();
        }
        // ... it is open again at the next start, on the same port.
        {
            Window w;
            QVERIFY(w.open());
            auto* gps = w.find<GpsDeviceBase>("cCppGpsDeviceBase");
            QVERIFY(gps);
            QTRY_VERIFY(gps->isOpened());
            QVERIFY(w.mw->informationCenter()->hasGps());
            QCOMPARE(gps->port(), int(gpsPort));
            w.close();
        }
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
