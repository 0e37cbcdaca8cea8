// ctest-labels: slow
// ctest-timeout: 300
// ctest-link: oq_sonar_sim
//
// The operator's window against a sonar that misbehaves: answers late, goes mute,
// restarts, stops streaming. The UI thread never waits on the device: from the
// first click to the last, no socket wait, command exchange or sleep runs on it
// (UiThreadWatch) while the device calls do run, on the workers. The connection
// status follows what really happened and the footer says why. How long the UI
// thread is held up is measured by bench/bench_cmd_stall.

#include "SimFixture.h"
#include "UiThreadWatch.h"
#include "WindowFixture.h"

#include "sdk/ZkSideScanCMD.h"

#include <memory>

using namespace WindowFixture;

class TstDeviceFaults : public QObject
{
    Q_OBJECT

    Window m_w;
    QTemporaryDir m_dir;
    std::unique_ptr<UiThreadWatch> m_watch;   // from a test's first click to its end

    InformationCenter* info() const { return m_w.mw->informationCenter(); }
    QString footerStatus() const { return m_w.find<QObject>("cMainWindowFooter")->property("m_sonarStatusText").toString(); }

    static SimOptions options()
    {
        SimOptions o = SimOptions::forWindow();   // the window's probes go to the loopback broadcast address
        o.rows = 400;
        return o;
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
        OQ_INIT_WINDOW_TEST(m_dir.path());
        QVERIFY(m_w.open());
    }

    void init() { m_watch = std::make_unique<UiThreadWatch>(); }

    void cleanup()
    {
        // Connecting, the faults and disconnecting included: the device calls ran,
        // and none of them (nor any sleep) on the UI thread.
        const QString onUi = m_watch->callsOnWatchedThread();
        const quint64 calls = m_watch->allCalls();
        m_watch.reset();
        QVERIFY2(onUi.isEmpty(), qPrintable(onUi));
        QVERIFY2(calls > 0, "no device call was seen at all");
        m_w.closeMessageDialog();
        if (info()->connectStatus() == InformationCenter::ConnectStatus::Connected)
            click(m_w.window, m_w.find("connectButton"));
        QTRY_VERIFY_WITH_TIMEOUT(info()->connectStatus() != InformationCenter::ConnectStatus::Connected, 10000);
        m_w.closeMessageDialog();
    }

    // Every answer comes after the time-out: requests fail but the window never
    // waits on them, the operator can disconnect at
    // once, and once the device answers in time again the next setting succeeds.
    void lateSonar()
    {
        SimFixture sonar(options());
        QVERIFY2(sonar.start(), sonar.error());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        sonar->commandServer().setReplyDelay(ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 500);
        const QString stopFailed = QStringLiteral("停止--命令发送失败"), startOk = QStringLiteral("启动--命令发送成功");
        int before = tipCount(stopFailed);
        click(m_w.window, m_w.find("startButton"));   // stop, answered late
        QVERIFY(newTip(stopFailed, before));
        sonar->commandServer().setReplyDelay(0);
        before = tipCount(startOk);
        click(m_w.window, m_w.find("startButton"));
        QVERIFY(newTip(startOk, before));
        QVERIFY(info()->isConnectedDev());
        sonar->commandServer().setReplyDelay(ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 500);
        click(m_w.window, m_w.find("startButton"));
        disconnectByButton();
    }

    // The device stops answering while its frames still arrive: the link, the data
    // and the recording stay, the footer says the commands go unanswered (amber),
    // and when it answers again it says so.
    void muteSonarKeepsItsData()
    {
        SimFixture sonar(options());
        QVERIFY2(sonar.start(), sonar.error());
        const QString startOk = QStringLiteral("启动--命令发送成功");
        const int started = tipCount(startOk);
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        QVERIFY(newTip(startOk, started));   // answered: the device goes mute only now
        m_w.mw->cmdDialog()->setMuteMs(1000);
        sonar->commandServer().setMuteAfter(0);
        const QString mute = QStringLiteral("声纳命令无应答，数据仍在接收");
        const int before = tipCount(mute);
        // An operator's setting (the device takes it and says nothing).
        m_w.mw->cmdDialog()->luminSetting(QStringLiteral("8"));
        QVERIFY(newTip(mute, before, 20000));
        QCOMPARE(info()->connectStatus(), InformationCenter::ConnectStatus::Connected);
        QCOMPARE(footerStatus(), QStringLiteral("命令无应答"));
        QVERIFY(!info()->commandsAnswered());
        const uint frame = m_w.mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(m_w.mw->devInfo()->frameSerialNum() > frame + 3, 10000);
        QVERIFY(m_w.find("startButton")->property("checked").toBool());
        sonar->commandServer().setMuteAfter(-1);
        m_w.mw->cmdDialog()->luminSetting(QStringLiteral("8"));
        QTRY_VERIFY_WITH_TIMEOUT(info()->commandsAnswered(), 10000);
        QCOMPARE(footerStatus(), QStringLiteral("已启动"));
        m_w.mw->cmdDialog()->setMuteMs(CmdDialog::kMuteMs);
        disconnectByButton();
    }

    // The device reboots: the dropped link is noticed without a request, the window
    // does not wait for the device while it is away and says it reconnects; when the device
    // is back the window connects by itself and starts it again.
    void restartingSonar()
    {
        SimFixture sonar(options());
        QVERIFY2(sonar.start(), sonar.error());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        const int before = tipCount(QStringLiteral("与声纳的连接已断开"));
        sonar->restart(3000);
        QVERIFY(newTip(QStringLiteral("与声纳的连接已断开"), before));
        QTRY_VERIFY_WITH_TIMEOUT(!info()->isConnectedDev(), 10000);
        QVERIFY(footerStatus().startsWith(QStringLiteral("重新连接中")));
        QVERIFY(!m_w.find("startButton")->isEnabled());
        // Told in the footer: no dialog to dismiss, none for each attempt.
        QVERIFY(m_w.messageDialogText().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!sonar->isDown(), 10000);
        const quint32 frame = m_w.mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(info()->connectStatus() == InformationCenter::ConnectStatus::Connected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_w.mw->devInfo()->frameSerialNum() != frame, 15000);
        QVERIFY(m_w.find("startButton")->property("checked").toBool());
        QCOMPARE(footerStatus(), QStringLiteral("已启动"));
        QVERIFY(!m_w.find<QObject>("c_warnMsgDialog")->property("visible").toBool());
        disconnectByButton();
    }

    // The frames stop but commands answer (here slowly, yet within the time-out):
    // the window does not wait for the command, the connection stays and settings
    // work.
    void streamStops()
    {
        SimOptions o = options();
        o.streamStopsAfterSeconds = 1.0;
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());
        QVERIFY(connectAndStart(m_w, sonar.discoveryPort(), sonar.commandPort()));
        QTRY_VERIFY_WITH_TIMEOUT(sonar->frames().hasStopped(), 10000);
        sonar->commandServer().setReplyDelay(ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs / 2);
        const QString stopOk = QStringLiteral("停止--命令发送成功");
        const int before = tipCount(stopOk);
        click(m_w.window, m_w.find("startButton"));
        QVERIFY(newTip(stopOk, before));
        QCOMPARE(info()->connectStatus(), InformationCenter::ConnectStatus::Connected);
        sonar->commandServer().setReplyDelay(0);
        disconnectByButton();
        QTRY_COMPARE(sonar->commandServer().hasClient(), false);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstDeviceFaults t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_device_faults.moc"
