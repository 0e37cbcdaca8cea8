// ctest-link: oq_sonar_sim
// Device discovery against the simulator on 127.0.0.1. Searching sends broadcasts,
// so everything that may send one runs only inside a network namespace that has
// nothing but loopback.

#include "SimFixture.h"
#include "netClass/UdpSerchDev.h"
#include "processClass/SearchDev.h"
#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"

#include <QtTest>

namespace {

// Drives SearchDev through the signals of InformationCenter and checks the state and reports that
// follow. Device records are either handed straight to SearchDev as if they had arrived from the
// network, or come from the simulator after a real probe. Searching has to be switched on first,
// and only then does a test emit the search or connect signal. Some effects are there as soon as
// the signal returns; others arrive through the event loop or another thread, and the tests poll
// for those.
QByteArray answer(const QByteArray& name, float range0 = 150.0f)
{
    deviceTotalInfo r;
    r.bytes[0] = 0xA0;
    r.setDeviceName(name);
    r.setMaxRange(0, range0);
    // The bytes are copied into the array, so the result outlives the local record.
    return QByteArray(reinterpret_cast<const char*>(r.bytes.data()), deviceTotalInfo::kSize);
}

quint16 closedUdpPort()
{
    // Binding to port 0 lets the system pick a free port. The number is read while the socket is
    // bound, and the socket ends with this function, so a probe sent there finds no listener of
    // this test.
    net::Socket s(net::Socket::Type::Udp);
    s.bind(net::SocketAddress::loopback(0));
    return s.localAddress()->port;
}

} // namespace

class TestSearchDev : public QObject
{
    Q_OBJECT

    struct Rig {
        // Rig owns both objects through plain pointers. SearchDev is given the addresses of the
        // pointers themselves, so a Rig must stay where it was built and must not be copied.
        InformationCenter* ic = new InformationCenter;
        CmdDialog* cmd = new CmdDialog;
        std::unique_ptr<SearchDev> search;
        QStringList failed, tipsCmd, dialogs;
        Rig()
        {
            search = std::make_unique<SearchDev>(&ic, &cmd);
            // These connections have no receiver object, so the lambdas run directly in the
            // emitting thread and last as long as ic does. They write into this Rig.
            QObject::connect(ic, &InformationCenter::sigTryConnectFailed, [this](QString m) { failed << m; });
            QObject::connect(ic, &InformationCenter::sigTipsCMD, [this](QString m) { tipsCmd << m; });
            // Title and message are joined with a bar so that one string comparison covers both.
            QObject::connect(ic, &InformationCenter::sigTipsDialog, [this](QString t, QString m) { dialogs << t + "|" + m; });
        }
        ~Rig()
        {
            // Members are destroyed after this body, so without the reset SearchDev would still be
            // alive when the two objects it reaches through its pointers are gone.
            search.reset();
            delete cmd;
            delete ic;
        }
    };

private slots:
    void initTestCase()
    {
        registerDeviceTotalInfoMetaType();
        ZkSideScanSDK::registerPackageInfoMetaType();
    }

    void init()
    {
        // Qt Test calls init() before each test function and data row, so a skip here also covers
        // the tests that send nothing.
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("discovery may broadcast: run inside a network namespace with only loopback "
                  "(unshare -n bash -c 'ip link set lo up; ctest ...')");
    }

    void acceptanceRule_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("A0 alone") << QByteArray("\xA0", 1) << true;
        QTest::newRow("A0 then anything") << QByteArray("\xA0garbage") << true;
        // The length is given because the first byte is zero; a plain C string would end there and
        // the row would test an empty datagram.
        QTest::newRow("00 4F 51") << QByteArray("\x00\x4F\x51", 3) << true;
        QTest::newRow("00 4F 52") << QByteArray("\x00\x4F\x52", 3) << false;
        // Two matching bytes are not enough: the length has to be looked at before the third byte
        // is.
        QTest::newRow("00 4F cut short") << QByteArray("\x00\x4F", 2) << false;
        // A broadcast can come back to its sender, so the program's own probe must not count as a
        // device.
        QTest::newRow("probe echoed") << UdpSerchDev::probeDatagram() << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void acceptanceRule()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        QCOMPARE(UdpSerchDev::isAcceptedAnswer(reinterpret_cast<const uint8_t*>(datagram.constData()),
                                               size_t(datagram.size())), accepted);
    }

    void noNetworkDialogAndLoopbackSocket()
    {
        Rig rig;
        emit rig.ic->sigCreateSearchThread(true);
        QCOMPARE(rig.dialogs, QStringList{"提示|无网络"});
        QCOMPARE(rig.search->searcher().interfaceCount(), 1);   // 127.0.0.1 only
        QVERIFY(rig.search->isSearchThreadOn());
    }

    void oneEntryPerAddressAndNumericOrder()
    {
        Rig rig;
        emit rig.ic->sigCreateSearchThread(true);
        emit rig.ic->sigSearching(true);
        rig.search->f_recvDevPack(answer("OQ10"), "10.0.0.2", "127.0.0.1");
        rig.search->f_recvDevPack(answer("OQ9"), "10.0.0.1", "127.0.0.1");
        // The same address under a new name must neither add an entry nor rename the first one:
        // the count stays 2 and the list below still says OQ9.
        rig.search->f_recvDevPack(answer("OQ9-again"), "10.0.0.1", "127.0.0.1");
        QCOMPARE(rig.search->foundDevices().size(), size_t(2));
        // OQ10 arrived first but is listed second, so arrival order does not decide. Comparing the
        // names as plain text would also put OQ10 first, since "1" sorts before "9".
        QTRY_COMPARE(rig.ic->searchedNameAndIp(), (QStringList{"OQ9\n10.0.0.1", "OQ10\n10.0.0.2"}));
        // The next probe cycle starts an empty list.
        QTRY_COMPARE_WITH_TIMEOUT(rig.search->foundDevices().size(), size_t(0), 4000);
        QTRY_COMPARE(rig.ic->searchedNameAndIp(), QStringList());
        emit rig.ic->sigSearching(false);
    }

    void connectToFoundDeviceAtOnce()
    {
        SimFixture device;
        QVERIFY2(device.start(), device.error());
        Rig rig;
        rig.cmd->setCommandPort(device.commandPort());
        rig.ic->setRecvSonarUdpDataPort("6100");
        emit rig.ic->sigCreateSearchThread(true);
        emit rig.ic->sigSearching(true);
        const QByteArray record = answer("OQ7105000000123", 200.0f);
        rig.search->f_recvDevPack(record, "127.0.0.1", "127.0.0.1");
        // Taken after the record is in the list and before connecting, so an equal count later
        // shows that the known record was used and no probe went out.
        const int probesBefore = rig.search->searcher().probesSent();
        emit rig.ic->sigConnecting(true, "127.0.0.1");

        // The command back end connects on its own thread and reports back.
        QVERIFY(rig.search->isConnectPending());
        QTRY_VERIFY(rig.ic->isConnectedDev());
        QVERIFY(rig.cmd->isConnected());
        QVERIFY(!rig.search->isConnectPending());
        QCOMPARE(rig.search->searcher().probesSent(), probesBefore);   // no probe needed
        QVERIFY(!rig.search->isConnectTimerActive());
        QVERIFY(!rig.search->isSearchThreadOn());
        QVERIFY(!rig.search->searcher().isRunning());
        QCOMPARE(rig.ic->sonarIp(), "127.0.0.1");
        QCOMPARE(rig.ic->hostIp(), "127.0.0.1");
        QVERIFY(rig.ic->isConnectedDev());
        QCOMPARE(rig.ic->connectStatus(), InformationCenter::ConnectStatus::Connected);
        // The name keeps its padding: 15 characters and one zero byte make 16, and QByteArray
        // counts that zero when comparing.
        QCOMPARE(rig.ic->connectedDevName(), QByteArray("OQ7105000000123", 15) + QByteArray(1, '\0'));
        QCOMPARE(rig.ic->maxRange(), 200.0f);
        // The sonar is told where to send its frames.
        QTRY_COMPARE(device->state().settings().destPort, quint16(6100));
        QCOMPARE(device->state().settings().destIp, 0x7F000001u);

        // Answers after the connection are dropped.
        rig.search->f_recvDevPack(answer("OTHER"), "127.0.0.2", "127.0.0.1");
        QVERIFY(rig.search->foundDevices().empty());
        QVERIFY(rig.failed.isEmpty());
    }

    void connectThroughUnicastProbe()
    {
        SimFixture device;
        QVERIFY2(device.start(), device.error());
        Rig rig;
        rig.cmd->setCommandPort(device.commandPort());
        // No record was handed in for this address, so connecting has to ask the device first; the
        // probe must go to the port on which the simulator listens.
        rig.search->setProbePort(device.discoveryPort());
        emit rig.ic->sigCreateSearchThread(true);
        emit rig.ic->sigConnecting(true, "127.0.0.1");
        QVERIFY(rig.search->isConnecting());
        QTRY_VERIFY(rig.ic->isConnectedDev());
        QCOMPARE(device->discovery().answered(), 1);
        QCOMPARE(rig.ic->connectedDevName().left(15), QByteArray("OQ7105SIM000001"));
        QCOMPARE(rig.ic->maxRange(), 150.0f);
        // This test sets no data port, so the default 5008 is what the device must be told.
        QTRY_COMPARE(device->state().settings().destPort, quint16(5008));
        // Waits past the connect limit, so a timer left running would have reported a failure by
        // now.
        QTest::qWait(SearchDev::kConnectLimitMs + 300);
        QVERIFY(rig.failed.isEmpty());   // the time limit was stopped by the success
    }

    void silentDeviceGivesOneTimeLimitReport()
    {
        Rig rig;
        rig.search->setProbePort(closedUdpPort());
        emit rig.ic->sigCreateSearchThread(true);
        emit rig.ic->sigConnecting(true, "127.0.0.1");
        QTRY_COMPARE_WITH_TIMEOUT(rig.failed, QStringList{"127.0.0.1"}, 4000);
        QCOMPARE(rig.tipsCmd, QStringList{"连接超时：127.0.0.1"});
        QVERIFY(rig.dialogs.contains("提示|连接失败：127.0.0.1"));
        QVERIFY(!rig.search->isConnecting());
        emit rig.ic->sigConnecting(false, "127.0.0.1");   // nothing left to stop
        // A second full limit passes, so that a timer that fires again would show up as a second
        // entry in the lists.
        QTest::qWait(SearchDev::kConnectLimitMs + 300);
        QCOMPARE(rig.failed.size(), 1);
        QCOMPARE(rig.tipsCmd.size(), 1);
    }

    void closingSearchKeepsConnectTimer()
    {
        Rig rig;
        rig.search->setProbePort(closedUdpPort());
        emit rig.ic->sigCreateSearchThread(true);
        emit rig.ic->sigConnecting(true, "127.0.0.1");
        emit rig.ic->sigCreateSearchThread(false);
        QVERIFY(rig.search->isConnectTimerActive());
        QVERIFY(!rig.search->isConnecting());
        // Closing the search ends the connecting state but not the timer. The report still comes,
        // now without an address, which is why the text stops after the colon and the failed list
        // holds one empty string.
        QTRY_COMPARE_WITH_TIMEOUT(rig.tipsCmd, QStringList{"连接超时："}, 4000);
        QCOMPARE(rig.failed, QStringList{""});
    }
};

QTEST_MAIN(TestSearchDev)
#include "tst_searchdev.moc"
