// ctest-labels: slow
// ctest-timeout: 300
// ctest-link: oq_sonar_sim
//
// The operator's window against a sonar that misbehaves: answers late, goes mute,
// restarts, stops streaming. The window keeps turning (a UI-thread timer records
// its longest stall), the connection status follows what really happened and the
// footer says why.

#include "SonarSimulator.h"
#include "StallRecorder.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "sdk/ZkSideScanCMD.h"

using namespace WindowFixture;

class TstDeviceFaults : public QObject
{
    Q_OBJECT

    Window m_w;
    QTemporaryDir m_dir;
    StallRecorder m_stall;

    InformationCenter* info() const { return m_w.mw->informationCenter(); }
    QString footerStatus() const { return m_w.find<QObject>("cMainWindowFooter")->property("m_sonarStatusText").toString(); }

    static sim::SonarSimOptions options()
    {
        sim::SonarSimOptions o;
        o.address = "0.0.0.0";   // the window's probes go to the loopback broadcast address
        o.discoveryPort = 0;
        o.commandPort = 0;
        o.frames.dataHeight = 400;
        return o;
    }

    // Any wait of the UI thread on the device would last a request's time-out.
    void verifyResponsive()
    {
        qInfo("longest UI-thread stall: %lld ms", m_stall.longestMs());
        QVERIFY2(m_stall.longestMs() < ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs,
                 qPrintable(QString::number(m_stall.longestMs())));
    }

    int tipCount(const QString& part) const { return int(m_w.tips().filter(part).size()); }

    // Waits for one more footer tip containing part than there was at `before`.
    bool newTip(const QString& part, int before, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return tipCount(part) > before; }, ms);
    }

    void verifyDisconnected()
    {
        QTRY_VERIFY_WITH_TIMEOUT(info()->connectStatus() == InformationCenter::ConnectStatus::None, 15000);
        QVERIFY(!info()->isConnectedDev());
        QCOMPARE(footerStatus(), QStringLiteral("未连接"));
        QVERIFY(!m_w.find("startButton")->isEnabled());
        m_w.closeMessageDialog();
    }

    void disconnectByButton()
    {
        if (info()->connectStatus() == InformationCenter::ConnectStatus::Connected)
            click(m_w.window, m_w.find("connectButton"));
        verifyDisconnected();
    }

private slots:
    void initTestCase()
    {
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("the window may broadcast discovery probes: run inside a private network namespace");
        EntryPoint::registerQmlTypes();
        qputenv("OQ_SETTINGS_DIR", m_dir.path().toLocal8Bit());
        QVERIFY(m_w.open());
    }

    void cleanup()
    {
        m_w.closeMessageDialog();
        if (info()->connectStatus() == InformationCenter::ConnectStatus::Connected)
            click(m_w.window, m_w.find("connectButton"));
        QTRY_VERIFY_WITH_TIMEOUT(info()->connectStatus() != InformationCenter::ConnectStatus::Connected, 10000);
        m_w.closeMessageDialog();
    }

    // Every answer comes after the time-out: requests fail but the window never
    // waits, the operator can disconnect at once, and once the device answers in
    // time again the next setting succeeds.
    void lateSonar()
    {
        sim::SonarSimulator sonar(options());
        QVERIFY(sonar.start());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        m_stall.start();
        sonar.commandServer().setReplyDelay(ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 500);
        const QString stopFailed = QStringLiteral("停止--命令发送失败"), startOk = QStringLiteral("启动--命令发送成功");
        int before = tipCount(stopFailed);
        click(m_w.window, m_w.find("startButton"));   // stop, answered late
        QVERIFY(newTip(stopFailed, before));
        sonar.commandServer().setReplyDelay(0);
        before = tipCount(startOk);
        click(m_w.window, m_w.find("startButton"));
        QVERIFY(newTip(startOk, before));
        QVERIFY(info()->isConnectedDev());
        sonar.commandServer().setReplyDelay(ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 500);
        click(m_w.window, m_w.find("startButton"));
        disconnectByButton();
        verifyResponsive();
    }

    // The device answers once, then keeps the connection and says nothing: it is
    // disconnected with a tip and the status shows it.
    void muteSonar()
    {
        sim::SonarSimOptions o = options();
        o.command.muteAfter = 1;   // the data destination set on connecting
        sim::SonarSimulator sonar(o);
        QVERIFY(sonar.start());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        m_stall.start();
        const int before = tipCount(QStringLiteral("声纳无应答，已断开连接"));
        click(m_w.window, m_w.find("startButton"));
        click(m_w.window, m_w.find("startButton"));
        QVERIFY(newTip(QStringLiteral("声纳无应答，已断开连接"), before, 20000));
        verifyDisconnected();
        verifyResponsive();
    }

    // The device reboots: the dropped link is noticed without a request, and when
    // it is back discovery finds it and the operator connects again.
    void restartingSonar()
    {
        sim::SonarSimulator sonar(options());
        QVERIFY(sonar.start());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        m_stall.start();
        const int before = tipCount(QStringLiteral("与声纳的连接已断开"));
        sonar.restart(1500);
        QVERIFY(newTip(QStringLiteral("与声纳的连接已断开"), before));
        verifyDisconnected();
        QTRY_VERIFY_WITH_TIMEOUT(!sonar.isDown(), 5000);
        const quint32 frame = m_w.mw->devInfo()->frameSerialNum();
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort(), 0));
        QTRY_VERIFY_WITH_TIMEOUT(m_w.mw->devInfo()->frameSerialNum() != frame, 10000);
        verifyResponsive();
    }

    // The frames stop but commands answer: the connection stays and settings work.
    void streamStops()
    {
        sim::SonarSimOptions o = options();
        o.frames.stopAfterSeconds = 1.0;
        sim::SonarSimulator sonar(o);
        QVERIFY(sonar.start());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        m_stall.start();
        QTRY_VERIFY_WITH_TIMEOUT(sonar.frames().hasStopped(), 10000);
        const int before = tipCount(QStringLiteral("停止--命令发送成功"));
        click(m_w.window, m_w.find("startButton"));
        QVERIFY(newTip(QStringLiteral("停止--命令发送成功"), before));
        QCOMPARE(info()->connectStatus(), InformationCenter::ConnectStatus::Connected);
        disconnectByButton();
        QTRY_COMPARE(sonar.commandServer().hasClient(), false);
        verifyResponsive();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstDeviceFaults t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_device_faults.moc"
