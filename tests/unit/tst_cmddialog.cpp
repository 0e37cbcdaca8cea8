// ctest-link: oq_sonar_sim
// ctest-timeout: 240
// The command back end and its maintenance operations against the simulator on
// 127.0.0.1 (free ports), and scripted peers for replies a device may give.

#include "ScriptedPeer.h"
#include "SimFixture.h"
#include "showClass/CmdDialog.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

// Taking ints lets the tables list byte values above 127, such as 168 or 0x90, in braces without a
// narrowing error; the cast then keeps the low eight bits of each.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(static_cast<char>(v));
    return a;
}
// Layout that the tests index into: the letters CMD at 0 to 2, the code at 3 and the payload from
// 4. For example, cmd(16, bytes({44})) is the five bytes 43 4D 44 10 2C.
QByteArray cmd(int code, const QByteArray& payload = {}) { return QByteArray("CMD") + char(code) + payload; }
// Copies the float's memory as it lies, so the expected bytes follow the host's byte order; on a
// little-endian machine 1.0f gives 00 00 80 3F.
QByteArray f32(float f) { return QByteArray(reinterpret_cast<const char*>(&f), 4); }
// The length is passed explicitly because requests hold zero bytes, which would otherwise end the
// copy early.
QByteArray toBytes(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }

SimOptions simOptions()
{
    SimOptions o;
    o.calibrationDelayMs = 20;
    return o;
}

// Everything the back end reports, in the order it was emitted.
class Events : public QObject
{
public:
    // Every connection is queued, so nothing is recorded until the test spins its event loop with
    // a QTRY macro or qWait. Posted calls to one receiver arrive in the order they were posted,
    // which lets log show the order across different signals. Tests that compare log exactly build
    // this object after connectTo, otherwise a "connected" entry would lead the list. Declared
    // after the CmdDialog, it is also destroyed before it, so the captured reference stays valid.
    explicit Events(CmdDialog& d)
    {
        connect(&d, &CmdDialog::sigSendCmdTip, this, [this](QString t) { log << "tip:" + t; tips << t; }, Qt::QueuedConnection);
        connect(&d, &CmdDialog::sigShowTipsInDialog, this,
                [this](QString t, QString title) { log << "dialog:" + t; dialogs << t; titles << title; }, Qt::QueuedConnection);
        connect(&d, &CmdDialog::sigCompassOk, this, [this] { log << "compassOk"; }, Qt::QueuedConnection);
        connect(&d, &CmdDialog::sigAttitudeOk, this, [this] { log << "attitudeOk"; }, Qt::QueuedConnection);
        connect(&d, &CmdDialog::sigUpdateProcess, this, [this](double p) { progress << p; }, Qt::QueuedConnection);
        connect(&d, &CmdDialog::sigReadFpgaText, this, [this](QString t) { fpga << t; }, Qt::QueuedConnection);
        // isConnected() is read when the queued call is delivered, not when the signal was
        // emitted, so the entry shows the state at delivery.
        connect(&d, &CmdDialog::isConnectedChanged, this, [this, &d] { log << (d.isConnected() ? "connected" : "disconnected"); },
                Qt::QueuedConnection);
    }
    QStringList log, tips, dialogs, titles, fpga;
    // Progress values, like the fpga texts, stay out of log, so they can't disturb an exact
    // comparison of it.
    QList<double> progress;
};

// Connects through the worker and waits for its report.
bool connectTo(CmdDialog& d, quint16 port)
{
    // tryConnect takes only the address, so the port has to be set first.
    d.setCommandPort(port);
    // The spy exists before the attempt starts, so an early report is not lost.
    QSignalSpy result(&d, &CmdDialog::sigConnectResult);
    d.tryConnect("127.0.0.1");
    // wait() returns true only for a new emission, hence the isEmpty() test in front of it. The
    // short circuit also keeps first() away from an empty list when no report comes within five
    // seconds.
    return (!result.isEmpty() || result.wait(5000)) && result.first().first().toBool() && d.isConnected();
}

// The file is flushed and closed when f leaves scope, so the content is complete before the caller
// uses the path. Empty content still creates a file, which the "empty file" row needs. The path is
// good only while the caller's QTemporaryDir lives.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// A repeatable pattern whose packets differ. i * 7 alone repeats every 256 bytes, so blocks of 768
// would be identical; i / 251 shifts them. Byte 0 is 0, while byte 768 is 5376 + 3, whose low
// eight bits are 3, so swapped or repeated packets show up in the comparison.
QByteArray image(int size)
{
    QByteArray a(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        a[i] = char((i * 7 + i / 251) & 0xFF);
    return a;
}

} // namespace

// Most tests share the simulator in m_sim and make a fresh CmdDialog each; those that set reply
// delays, drop the link or silence the device start a SimFixture of their own. The usual order is
// connect, attach Events, clear the recorded requests, call the slot, then wait for the tip or
// dialog that ends the task before reading what the device saw.
class TestCmdDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, and a failed check here stops the test functions
    // from running without a simulator.
    void initTestCase()
    {
        ZkSideScanSDK::registerPackageInfoMetaType();
        QVERIFY2(m_sim.start(), m_sim.error());
    }

    // Qt Test calls this before each test function and data row, so settings left on the shared
    // simulator by calibration, versionInfo or upgradeFailures are undone even if that test
    // returned early. Recorded requests are not cleared here; tests that count them do it
    // themselves.
    void init()
    {
        m_sim->commandServer().setReply(sim::CommandServerOptions::Reply::Normal);
        m_sim->commandServer().setInfoFails(false);
        m_sim->commandServer().setFailUpgradeAtPacket(-1);
    }

    // Each slot's request bytes and tip.
    void slotRequests_data()
    {
        // The text is a key for the if chain in slotRequests; a row without a matching branch ends
        // in "unknown slot".
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QList<QByteArray>>("wire");
        QTest::addColumn<QString>("tip");
        using L = QList<QByteArray>;
        QTest::newRow("data destination") << "ipAndPort" << L{cmd(0, bytes({100, 1, 168, 192, 0x90, 0x13}))}
                                          << "声纳数据接收IP：192.168.1.100 端口：5008--命令发送成功";
        QTest::newRow("default ip") << "defaultIp" << L{cmd(36, bytes({100, 1, 168, 192}))} << "设备默认ip ：192.168.1.100--命令发送成功";
        QTest::newRow("centre frequency, empty high") << "fc" << L{cmd(138, f32(1000000.0f) + f32(0.0f))}
                                                      << "中心频率：1000, --命令发送成功";
        // The payload is one byte, so 300 - 256 = 44 is sent while the tip repeats the text as
        // entered.
        QTest::newRow("power 300 -> 44") << "tx300" << L{cmd(16, bytes({44}))} << "发射功率：300--命令发送成功";
        // A mode without a name is still sent; only the tip calls it unknown.
        QTest::newRow("unknown signal mode") << "mode12" << L{cmd(17, bytes({12}))} << "信号模式：未知--命令发送成功";
        QTest::newRow("signal mode 2") << "mode2" << L{cmd(17, bytes({2}))} << "信号模式：CHIRP 1.6ms--命令发送成功";
        QTest::newRow("period abc -> automatic") << "periodAbc" << L{cmd(2, f32(0.0f))} << "工作周期：abc--命令发送成功";
        QTest::newRow("period 0") << "period0" << L{cmd(2, f32(0.0f))} << "工作周期：0--命令发送成功";
        // One call makes two requests, the period as 0 and then the distance, but reports a single
        // tip. The lists are compared in order, so the period must go first.
        QTest::newRow("range 50 after automatic period") << "max50" << L{cmd(2, f32(0.0f)), cmd(9, f32(50.0f))}
                                                         << "最大距离：50--命令发送成功";
        QTest::newRow("start") << "start" << L{cmd(6, bytes({1}))} << "启动--命令发送成功";
        QTest::newRow("stop") << "stop" << L{cmd(6, bytes({0}))} << "停止--命令发送成功";
        QTest::newRow("sound speed") << "speed" << L{cmd(20, f32(1480.5f))} << "声速：1480.5--命令发送成功";
        QTest::newRow("tvg") << "tvg" << L{cmd(23, f32(1.5f) + f32(0.1f) + f32(-3.0f))} << "TVG 高级: 1.5,0.1,-3--命令发送成功";
        QTest::newRow("brightness") << "lumin" << L{cmd(24, bytes({12}))} << "亮度：12--命令发送成功";
        QTest::newRow("dynamic improvement") << "dyn" << L{cmd(29, bytes({1}))} << "动态改善：1--命令发送成功";
        // 1600 is 0x0640, sent low byte first as 40 06.
        QTest::newRow("chirp pulse") << "chirp" << L{cmd(40, bytes({0x40, 0x06}))} << "脉宽：1600--命令发送成功";
        // Address and length are two bytes each, low byte first. The call passes only the address,
        // so the 4 here and in the tip is the default length.
        QTest::newRow("fpga read 1A") << "readFpga" << L{cmd(255, bytes({0x1A, 0x00, 0x04, 0x00}))}
                                      << "读fpga：地址：1A 长度：4 声呐fpga 地址：A5 00 00 1A";
        // The address is sent low byte first, but the four value bytes keep the order in which
        // they were typed.
        QTest::newRow("fpga write 10 = 12345678") << "writeFpga" << L{cmd(254, bytes({0x10, 0x00, 0x12, 0x34, 0x56, 0x78}))}
                                                  << "写fpga：地址：10值：12345678--命令发送成功";
        // An empty list means nothing may reach the device; the refusal still has to be reported
        // in one tip.
        QTest::newRow("invalid data destination") << "badIp" << L{} << "声纳数据接收IP：192.168.1 端口：5008--IP 地址无效，命令未发送";
        QTest::newRow("invalid default ip") << "badDefault" << L{} << "设备默认ip ：1.2.3.256--IP 地址无效，命令未发送";
    }

    void slotRequests()
    {
        QFETCH(QString, slot);
        QFETCH(QList<QByteArray>, wire);
        QFETCH(QString, tip);
        CmdDialog d;
        QVERIFY(connectTo(d, m_sim.commandPort()));
        Events ev(d);
        // Drops what earlier rows left in the shared simulator, so the list compared below holds
        // this call's requests alone.
        m_sim->state().clearRequests();

        if (slot == "ipAndPort") d.ipAndPortSetting("192.168.1.100", "5008");
        else if (slot == "defaultIp") d.setDevDefaultIp("192.168.1.100");
        else if (slot == "fc") d.realFcSetting("1000", "");
        else if (slot == "tx300") d.txSetting("300");
        else if (slot == "mode12") d.sigModeSetting(12);
        else if (slot == "mode2") d.sigModeSetting(2);
        else if (slot == "periodAbc") d.periodSetting("abc");
        else if (slot == "period0") d.periodSetting("0");
        else if (slot == "max50") d.maxSetting("50");
        else if (slot == "start") d.startSetting(1);
        else if (slot == "stop") d.startSetting(0);
        else if (slot == "speed") d.speedSetting("1480.5");
        else if (slot == "tvg") d.adtvgSetting("1.5", "0.1", "-3");
        else if (slot == "lumin") d.luminSetting("12");
        else if (slot == "dyn") d.dynImproveSetting(1);
        else if (slot == "chirp") d.fchirpPulstT("1600");
        else if (slot == "readFpga") d.fReadFpga("1A");
        else if (slot == "writeFpga") d.fWriteFpga("10", "12345678");
        else if (slot == "badIp") d.ipAndPortSetting("192.168.1", "5008");
        else if (slot == "badDefault") d.setDevDefaultIp("1.2.3.256");
        else QFAIL("unknown slot");

        // The tip reports how the request ended, so once it has arrived the recorded requests can
        // be read without another wait.
        QTRY_COMPARE(ev.tips.size(), 1);
        QCOMPARE(ev.tips.first(), tip);
        QList<QByteArray> seen;
        for (const auto& r : m_sim->state().requests())
            seen << toBytes(r);
        QCOMPARE(seen, wire);
        if (slot == "fc")
            QCOMPARE(ev.dialogs, QStringList{tip});
        if (slot == "readFpga")
            QCOMPARE(ev.fpga, QStringList{"A5 00 00 1A"});
        // Keeps the event loop running for a moment so that a surplus tip could still be
        // delivered; without it the second size check would add nothing.
        QTest::qWait(150);
        QCOMPARE(ev.tips.size(), 1);   // one tip per task, nothing else queued
    }

    void tasksRunInCallOrder()
    {
        CmdDialog d;
        QVERIFY(connectTo(d, m_sim.commandPort()));
        Events ev(d);
        m_sim->state().clearRequests();
        // The calls are made back to back without waiting for tips, so the tasks pile up behind
        // each other and their order is really tested.
        for (int i = 1; i <= 5; ++i)
            d.txSetting(QString::number(i));
        QTRY_COMPARE(ev.tips.size(), 5);
        const auto seen = m_sim->state().requests();
        QCOMPARE(seen.size(), size_t(5));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(int(seen[size_t(i)][4]), i + 1);
    }

    // A dropped link is noticed by the request that meets it: the connection is
    // closed at once with a tip, and later requests fail without a device.
    void droppedLinkDisconnects()
    {
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        CmdDialog d;
        QVERIFY(connectTo(d, device.commandPort()));
        Events ev(d);
        QSignalSpy status(&d, &CmdDialog::sigConnectStatus);
        // Set only after connecting, so the connection is up and the next request is the one that
        // meets the drop.
        device->commandServer().setReply(sim::CommandServerOptions::Reply::DropConnection);
        d.txSetting("1");
        QTRY_VERIFY(ev.log.contains("disconnected"));
        // The order matters: the lost link is reported first, then the failure of the request that
        // found it.
        QCOMPARE(ev.tips, (QStringList{"与声纳的连接已断开", "发射功率：1--命令发送失败"}));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toBool(), false);
        d.txSetting("2");
        QTRY_COMPARE(ev.tips.size(), 3);
        QCOMPARE(ev.tips.last(), "发射功率：2--命令发送失败");
        // Zero shows that the link was closed within the failing request and not by a separate
        // disconnect task.
        QCOMPARE(d.disconnectTasksRun(), 0);
    }

    // A device that keeps the connection but stops answering is disconnected after
    // three requests in a row go unanswered; what was queued behind them is dropped.
    void muteDeviceDisconnected()
    {
        SimOptions o = simOptions();
        // The device answers one request and then goes silent with the connection still open.
        o.muteAfter = 1;
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());
        CmdDialog d;
        QVERIFY(connectTo(d, device.commandPort()));
        Events ev(d);
        for (int i = 1; i <= 5; ++i)
            d.txSetting(QString::number(i));
        QTRY_VERIFY_WITH_TIMEOUT(ev.log.contains("disconnected"), 15000);
        QVERIFY(!d.isConnected());
        QVERIFY(ev.tips.contains("声纳无应答，已断开连接"));
        QVERIFY(ev.dialogs.contains("声纳无应答，已断开连接"));
        QCOMPARE(ev.tips.filter("发射功率").size(), 4);   // 1 answered; 2, 3 and 4 not: disconnect
        // Requests 2, 3 and 4 reach the limit of three, so the fifth is still queued at the
        // disconnect and counts as dropped; it gives no tip of its own, which is why four are
        // found above.
        QCOMPARE(d.droppedTasks(), 1);
        QCOMPARE(d.pendingTasks(), 0);
    }

    // The other mute path: one request unanswered is not enough by count, but the
    // silence since the last reply outlasts the limit and the device is dropped
    // with no further request. A link that is merely idle (everything asked was
    // answered) stays up however long it is quiet.
    void longSilenceDisconnects_data()
    {
        QTest::addColumn<int>("unansweredRequests");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("one request unanswered") << 1 << true;
        QTest::newRow("idle, all answered") << 0 << false;
    }

    void longSilenceDisconnects()
    {
        QFETCH(int, unansweredRequests);
        QFETCH(bool, dropped);
        // The limit must be longer than the receive time-out, so that the unanswered request first
        // fails with its own tip and the silence limit strikes afterwards.
        constexpr int kShortMuteMs = ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 1000;
        SimOptions o = simOptions();
        o.muteAfter = 1;
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());
        CmdDialog d;
        QCOMPARE(d.muteMs(), CmdDialog::kMuteMs);
        d.setMuteMs(kShortMuteMs);
        QVERIFY(connectTo(d, device.commandPort()));
        Events ev(d);
        d.txSetting("1");
        for (int i = 0; i < unansweredRequests; ++i)
            d.txSetting(QString::number(i + 2));
        QTRY_COMPARE_WITH_TIMEOUT(ev.tips.size(), 1 + unansweredRequests, 10000);
        QCOMPARE(ev.tips.first(), "发射功率：1--命令发送成功");
        if (dropped) {
            QTRY_VERIFY_WITH_TIMEOUT(ev.log.contains("disconnected"), 15000);
            QVERIFY(!d.isConnected());
            QVERIFY(ev.tips.contains("声纳无应答，已断开连接"));
            QVERIFY(ev.dialogs.contains("声纳无应答，已断开连接"));
            QCOMPARE(d.disconnectTasksRun(), 0);   // the worker's own disconnect
        } else {
            // Waits twice the limit with the event loop running, so a wrong disconnect would have
            // time to happen and to be logged.
            QTest::qWait(kShortMuteMs * 2);
            QVERIFY(d.isConnected());
            QVERIFY(!ev.log.contains("disconnected"));
        }
        QCOMPARE(ev.tips.filter("发射功率").size(), 1 + unansweredRequests);
    }

    // A late reply: one answer comes after its time-out; the requests
    // after it are answered in step (register read, setting, text).
    void lateReplyKeepsStep()
    {
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        CmdDialog d;
        QVERIFY(connectTo(d, device.commandPort()));
        Events ev(d);
        // The answer comes 600 ms after the request has been given up, so it is still on its way
        // when the next requests start.
        device->commandServer().setReplyDelay(ZkSideScanSDK::ZkSideScanCMD::kReceiveTimeoutMs + 600);
        d.txSetting("1");
        QTRY_COMPARE_WITH_TIMEOUT(ev.tips.size(), 1, 5000);
        QCOMPARE(ev.tips.first(), "发射功率：1--命令发送失败");
        device->commandServer().setReplyDelay(0);
        d.fWriteFpga("30", "01020304");
        d.fReadFpga("30", 4);
        d.luminSetting("5");
        d.getVersionInfo();
        // One failed tip plus one for each of the four new tasks. If the late answer were taken
        // for the reply to the register write, every later reply would be off by one and the
        // read-back or the version text would not match.
        QTRY_COMPARE_WITH_TIMEOUT(ev.tips.size(), 5, 10000);
        QCOMPARE(ev.fpga, QStringList{"01 02 03 04"});
        QCOMPARE(ev.tips[3], "亮度：5--命令发送成功");
        QCOMPARE(ev.dialogs, QStringList{QString::fromStdString(sim::CommandServerOptions{}.infoText)});
        QVERIFY(d.isConnected());
    }

    // Tasks queued for one connection never reach the next one.
    void reconnectDropsQueuedTasks()
    {
        SimFixture first(simOptions()), second(simOptions());
        QVERIFY2(first.start(), first.error());
        QVERIFY2(second.start(), second.error());
        // The slow reply keeps the first task busy while the other four wait in the queue.
        first->commandServer().setReplyDelay(300);
        CmdDialog d;
        QVERIFY(connectTo(d, first.commandPort()));
        Events ev(d);
        for (int i = 1; i <= 5; ++i)
            d.txSetting(QString::number(i));
        QTRY_VERIFY(!first->state().requests().empty());   // the first one is under way
        QVERIFY(connectTo(d, second.commandPort()));
        d.luminSetting("4");
        QTRY_VERIFY(ev.tips.contains("亮度：4--命令发送成功"));
        const auto seen = second->state().requests();
        // The brightness request, code 24 at index 3, must be the only one the new device sees.
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(int(seen[0][3]), 24);
        // The switch can fall while the first or the second task is running, so exact counts are
        // not fixed: at most two of the five requests reach the old device and at least three are
        // dropped.
        QVERIFY(d.droppedTasks() >= 3);
        QVERIFY(first->state().requests().size() <= 2);
    }

    // Disconnecting during a long operation stops it; the operation says so and a
    // new connection comes up at once.
    void disconnectStopsLongOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("tips");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("upgrade") << "upgrade" << QStringList{"声纳升级：已停止"} << QStringList{"升级已停止，请重新升级"};
        QTest::newRow("compass calibration") << "compass" << QStringList{"罗经校准：已停止"} << QStringList{};
    }

    void disconnectStopsLongOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, tips);
        QFETCH(QStringList, dialogs);
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        // At 30 ms for each reply, the 400 packets of the file below need at least 12 seconds, so
        // the disconnect lands in the middle of the upgrade.
        device->commandServer().setReplyDelay(30);
        device->commandServer().setCalibrationDelay(60000);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "fw.oq7105up", image(768 * 400));
        CmdDialog d;
        QVERIFY(connectTo(d, device.commandPort()));
        Events ev(d);
        if (operation == "upgrade") {
            d.updateApp(path);
            QTRY_VERIFY(ev.progress.size() >= 2);
        } else {
            d.fCompassSetting();
            // Once the request has been recorded the device is holding back its answer, so the
            // disconnect meets an operation that is really waiting.
            QTRY_COMPARE(device->state().requests().size(), size_t(1));
        }
        d.disconnected();
        QTRY_VERIFY(ev.log.contains("disconnected"));
        // Compared without a further wait, so the operation must have reported its stop by the
        // time "disconnected" is logged.
        QCOMPARE(ev.tips, tips);
        QCOMPARE(ev.dialogs, dialogs);
        QCOMPARE(device->state().firmwareCompletedCount(), 0);
        if (operation == "upgrade") {
            // Progress ends at 1.0 even for a stopped upgrade, so the number of reports, below the
            // 400 packets, is what shows that it was cut short.
            QCOMPARE(ev.progress.last(), 1.0);
            QVERIFY(ev.progress.size() < 400);
        }
        // The operation looked at its stop at least every 50 ms while it waited for
        // the device (the calibration waits a minute for its answer).
        QVERIFY2(d.longestDeviceWaitMs() > 0 && d.longestDeviceWaitMs() <= 50,
                 qPrintable(QStringLiteral("a wait of %1 ms between stop checks").arg(d.longestDeviceWaitMs())));
        device->commandServer().setCalibrationDelay(0);
        QVERIFY(connectTo(d, device.commandPort()));
    }

    void tryConnectWithoutListener()
    {
        // Binding to port 0 makes the system pick a free port. The number is read before the
        // socket is closed, and with nobody listening there the attempt must fail.
        net::Socket probe(net::Socket::Type::Tcp);
        probe.bind(net::SocketAddress::loopback(0));
        const quint16 port = probe.localAddress()->port;
        probe.close();
        CmdDialog d;
        Events ev(d);
        QSignalSpy status(&d, &CmdDialog::sigConnectStatus);
        QVERIFY(!connectTo(d, port));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toBool(), false);
        QVERIFY(!d.isConnected());
        QTRY_COMPARE(ev.dialogs, QStringList{"连接失败，请检查声纳是否已被连接"});
        QCOMPARE(ev.titles, QStringList{"提示"});
    }

    // ----------------------------------------------------------- maintenance

    void upgrade_data()
    {
        // Each packet is a 10-byte header plus up to 768 bytes of the file. 2000 bytes split into
        // 768, 768 and 464, giving 778, 778 and 474; exactly 768 must not produce an empty second
        // packet.
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("packetSizes");
        QTest::newRow("768 bytes, one packet") << 768 << QList<int>{778};
        QTest::newRow("769 bytes, two packets") << 769 << QList<int>{778, 11};
        QTest::newRow("2000 bytes") << 2000 << QList<int>{778, 778, 474};
    }

    void upgrade()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, packetSizes);
        QTemporaryDir dir;
        const QByteArray content = image(size);
        const QString path = writeFile(dir, "fw.oq7105up", content);
        CmdDialog d;
        QVERIFY(connectTo(d, m_sim.commandPort()));
        Events ev(d);
        m_sim->state().clearRequests();
        // The shared simulator keeps counting across rows, so only the difference is meaningful.
        const int before = m_sim->state().firmwareCompletedCount();
        // Passes a file URL, whereas disconnectStopsLongOperation passes a plain path; both forms
        // have to work.
        d.updateApp(QUrl::fromLocalFile(path).toString());
        QTRY_COMPARE(ev.tips, QStringList{"声纳升级：成功"});
        QCOMPARE(ev.dialogs, QStringList{"程序下载成功，请重新上电!"});
        const auto seen = m_sim->state().requests();
        QCOMPARE(int(seen.size()), packetSizes.size());
        for (int i = 0; i < packetSizes.size(); ++i) {
            QCOMPARE(int(seen[size_t(i)].size()), packetSizes[i]);
            // The header is CMD, the code, the total file size in four bytes of host order and the
            // packet number from 0, low byte first. fromRawData does not copy, which is fine
            // because size outlives the expression.
            QCOMPARE(toBytes(seen[size_t(i)]).mid(0, 10),
                     cmd(0xA5, QByteArray::fromRawData(reinterpret_cast<const char*>(&size), 4) + bytes({i, 0})));
        }
        QCOMPARE(m_sim->state().firmwareCompletedCount(), before + 1);
        QCOMPARE(toBytes(m_sim->state().lastFirmware()), content);
        // One report for each packet and a closing one, so 2000 bytes give four.
        QCOMPARE(ev.progress.size(), packetSizes.size() + 1);
        QCOMPARE(ev.progress.last(), 1.0);
    }

    void upgradeFailures_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("reply");   // "sim" or a scripted reply
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("sent");
        const QString noOk = "升级过程中未收到回复的ok ，升级失败";
        // The literal becomes a QString that ends at the NUL, so only "OK\n" is stored; the test
        // puts the fourth byte back when it builds the peer.
        QTest::newRow("OK LF NUL is not 3 bytes") << 100 << "OK\n\0" << -1 << noOk << 1;
        // Packets count from 0, so packet 0 is accepted, packet 1 is refused and the third is not
        // sent: two requests.
        QTest::newRow("device refuses packet 1") << 2000 << "sim" << 1 << noOk << 2;
        QTest::newRow("empty file") << 0 << "sim" << -1 << "声纳升级：文件太小错误，请检查升级包是否正确" << 0;
        // The upper size limit gives the same dialog as an empty file, and in both cases nothing
        // is sent.
        QTest::newRow("11 MB file") << 11 * 1024 * 1024 << "sim" << -1 << "声纳升级：文件太小错误，请检查升级包是否正确" << 0;
        // A size of -1 means that no file is written. Only the start of the dialog is compared, as
        // more text may follow it.
        QTest::newRow("missing file") << -1 << "sim" << -1 << "声纳升级：打开文件失败：" << 0;
    }

    void upgradeFailures()
    {
        QFETCH(int, size);
        QFETCH(QString, reply);
        QFETCH(int, failAt);
        QFETCH(QString, dialog);
        QFETCH(int, sent);
        QTemporaryDir dir;
        const QString path = size >= 0 ? writeFile(dir, "fw.oq7105up", image(size)) : dir.filePath("none.oq7105up");
        // Declared before the CmdDialog, so the peer is destroyed after it and outlives the
        // connection.
        std::unique_ptr<ScriptedPeer> peer;
        CmdDialog d;
        if (reply == "sim") {
            m_sim->commandServer().setFailUpgradeAtPacket(failAt);
            QVERIFY(connectTo(d, m_sim.commandPort()));
        } else {
            // size() + 1 takes in the terminating NUL of the Latin-1 copy, which makes the reply
            // the four bytes OK LF NUL.
            peer = std::make_unique<ScriptedPeer>(QByteArray(reply.toLatin1().constData(), reply.size() + 1));
            QVERIFY(connectTo(d, peer->port()));
        }
        Events ev(d);
        m_sim->state().clearRequests();
        d.updateApp(QUrl::fromLocalFile(path).toString());
        QTRY_COMPARE(ev.dialogs.size(), 1);
        QVERIFY2(ev.dialogs.first().startsWith(dialog), qPrintable(ev.dialogs.first()));
        // Every failure, even one before the first packet, must still bring progress to 1.0; an
        // empty list counts as 0.0 and keeps the wait going.
        QTRY_COMPARE(ev.progress.isEmpty() ? 0.0 : ev.progress.last(), 1.0);
        QVERIFY(ev.tips.isEmpty());
        const int got = peer ? int(peer->received().size()) : int(m_sim->state().requests().size());
        QCOMPARE(got, sent);
    }

    void calibration_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("compass ok") << "compass" << false
            << QStringList{"tip:罗经校准：--命令发送成功", "compassOk", "dialog:罗经校准完毕，请重新上电"};
        // compassOk is expected on failure too, so it marks the end of the calibration and says
        // nothing about its success.
        QTest::newRow("compass failed") << "compass" << true
            << QStringList{"tip:罗经校准：--命令发送失败", "compassOk", "dialog:罗经校准失败，请停止启动后重试"};
        QTest::newRow("attitude failed") << "attitude" << true
            << QStringList{"tip:姿态校准：--命令发送失败", "attitudeOk", "dialog:姿态校准失败，请停止启动后重试"};
        QTest::newRow("pressure ok") << "pressure" << false
            << QStringList{"tip:压力归零：--命令发送成功", "dialog:压力归零成功"};
    }

    void calibration()
    {
        QFETCH(QString, which);
        QFETCH(bool, fail);
        QFETCH(QStringList, expected);
        CmdDialog d;
        QVERIFY(connectTo(d, m_sim.commandPort()));
        Events ev(d);
        // Any reply mode set here is put back by init() before the next row.
        if (fail)
            m_sim->commandServer().setReply(sim::CommandServerOptions::Reply::CarriageReturn);
        which == "compass" ? d.fCompassSetting() : which == "attitude" ? d.fAttitudeSetting() : d.fPressureSetting();
        QTRY_COMPARE(ev.log, expected);
    }

    void versionInfo_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("tip");
        // simOptions() leaves the info text alone, so a default-built options object holds the
        // same text as the shared simulator.
        const QString text = QString::fromStdString(sim::CommandServerOptions{}.infoText);
        QTest::newRow("text") << false << text << "版本信息：" + text;
        QTest::newRow("ERR") << true << "版本信息：获取失败，请停止启动后重试" << "版本信息：获取失败，请停止启动后重试";
    }

    void versionInfo()
    {
        QFETCH(bool, fails);
        QFETCH(QString, dialog);
        QFETCH(QString, tip);
        m_sim->commandServer().setInfoFails(fails);
        CmdDialog d;
        QVERIFY(connectTo(d, m_sim.commandPort()));
        Events ev(d);
        d.getVersionInfo();
        QTRY_COMPARE(ev.tips, QStringList{tip});
        QCOMPARE(ev.dialogs, QStringList{dialog});
    }

    void fpgaRoundTrip()
    {
        CmdDialog d;
        QVERIFY(connectTo(d, m_sim.commandPort()));
        Events ev(d);
        d.fWriteFpga("20", "DEADBEEF");
        // Eight bytes cover two registers: 20 returns the value just written, and 21, which was
        // not written, returns the simulator's pattern of A5 00 00 and the address. The read
        // relies on the write being run first.
        d.fReadFpga("20", 8);
        QTRY_COMPARE(ev.fpga.size(), 1);
        QCOMPARE(ev.fpga.first(), "DE AD BE EF A5 00 00 21");
    }

private:
    SimFixture m_sim{simOptions()};
};

// The guiless main still provides the event loop that queued signals need.
QTEST_GUILESS_MAIN(TestCmdDialog)
#include "tst_cmddialog.moc"
