// ctest-link: oq_sonar_sim
// The command client against the simulator and scripted peers on 127.0.0.1.

#include "ScriptedPeer.h"
#include "SonarSimulator.h"
#include "sdk/CmdMessage.h"
#include "sdk/ZkSideScanCMD.h"

#include <QtTest>
#include <functional>
#include <map>

using ZkSideScanSDK::ZkSideScanCMD;
using Cmd = ZkSideScanCMD;

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(static_cast<char>(v));
    return a;
}

QByteArray cmd(int code, const QByteArray& payload = {})
{
    return QByteArray("CMD") + static_cast<char>(code) + payload;
}

QByteArray f32(float f)
{
    return QByteArray(reinterpret_cast<const char*>(&f), 4);
}

quint16 closedPort()
{
    net::Socket s(net::Socket::Type::Tcp);
    s.bind(net::SocketAddress::loopback(0));
    return s.localAddress()->port;   // closed again when s goes
}

sim::SonarSimOptions simOptions()
{
    sim::SonarSimOptions o;
    o.discoveryPort = 0;
    o.commandPort = 0;
    o.command.calibrationDelayMs = 10;
    return o;
}

// The simulator takes a moment to notice that a previous client left; until then a
// connection attempt is refused, as by a sonar that is still connected.
bool connectSoon(Cmd& client, const char* local = "0.0.0.0")
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (client.connectDevice(local) == Cmd::CmdOk)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Connects and waits until the simulator serves this very client. Right after the
// previous client left, a connect can be taken by the kernel before the simulator
// listens again and is then never served; such an attempt is dropped and repeated.
bool connectServed(Cmd& client, const sim::SimCommandServer& server)
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (!QTest::qWaitFor([&] { return !server.hasClient(); }, 5000))
            return false;
        if (!connectSoon(client))
            return false;
        if (QTest::qWaitFor([&] { return server.hasClient(); }, 1000))
            return true;
        client.disconnectDevice();
    }
    return false;
}

using Request = std::function<Cmd::ZqCMDRet(Cmd&)>;

const std::map<QString, Request>& requests()
{
    static const uint8_t addr[4] = {192, 168, 1, 100};
    static const std::map<QString, Request> r{
        {"destination", [](Cmd& c) { return c.sendCMD(Cmd::DataDestination, addr, uint16_t{5008}); }},
        {"period", [](Cmd& c) { return c.sendCMD(Cmd::WorkPeriod, 0.5f); }},
        {"start", [](Cmd& c) { return c.sendCMD(Cmd::StartStop, uint8_t{1}); }},
        {"range", [](Cmd& c) { return c.sendCMD(Cmd::MaxRange, 50.0f); }},
        {"power", [](Cmd& c) { return c.sendCMD(Cmd::TxPower, uint8_t{100}); }},
        {"signal", [](Cmd& c) { return c.sendCMD(Cmd::SignalMode, uint8_t{3}); }},
        {"sound speed", [](Cmd& c) { return c.sendCMD(Cmd::SoundSpeed, 1500.0f); }},
        {"tvg", [](Cmd& c) { return c.sendCMD(Cmd::Tvg, 1.0f, 2.0f, 3.0f); }},
        {"brightness", [](Cmd& c) { return c.sendCMD(Cmd::Brightness, uint8_t{8}); }},
        {"compass", [](Cmd& c) { return c.sendCMD(Cmd::CompassCalibration); }},
        {"attitude", [](Cmd& c) { return c.sendCMD(Cmd::AttitudeCalibration); }},
        {"pressure", [](Cmd& c) { return c.sendCMD(Cmd::PressureZero); }},
        {"default ip", [](Cmd& c) { return c.sendCMD(Cmd::DefaultIp, uint32_t{0xC0A80164}); }},
        // Codes outside a form's set, and the 16-bit form that takes no code at all.
        {"byte form, range code", [](Cmd& c) { return c.sendCMD(Cmd::MaxRange, uint8_t{1}); }},
        {"float form, start code", [](Cmd& c) { return c.sendCMD(Cmd::StartStop, 1.0f); }},
        {"no payload, start code", [](Cmd& c) { return c.sendCMD(Cmd::StartStop); }},
        {"u32 form, range code", [](Cmd& c) { return c.sendCMD(Cmd::MaxRange, uint32_t{1}); }},
        {"three floats, period code", [](Cmd& c) { return c.sendCMD(Cmd::WorkPeriod, 1.0f, 2.0f, 3.0f); }},
        {"address form, start code", [](Cmd& c) { return c.sendCMD(Cmd::StartStop, addr, uint16_t{1}); }},
        {"16-bit form, chirp code", [](Cmd& c) { return c.sendCMD(Cmd::ChirpPulse, uint16_t{10}); }},
        {"16-bit form, start code", [](Cmd& c) { return c.sendCMD(Cmd::StartStop, uint16_t{1}); }},
    };
    return r;
}

} // namespace

class TestZkSideScanCmd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_sim.start());
    }

    void requestBytes_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("wire");   // empty: nothing may be sent

        QTest::newRow("code 0, last octet first") << "destination" << 0 << cmd(0, bytes({100, 1, 168, 192, 0x90, 0x13}));
        QTest::newRow("code 2") << "period" << 0 << cmd(2, f32(0.5f));
        QTest::newRow("code 6") << "start" << 0 << cmd(6, bytes({1}));
        QTest::newRow("code 9") << "range" << 0 << cmd(9, f32(50.0f));
        QTest::newRow("code 16") << "power" << 0 << cmd(16, bytes({100}));
        QTest::newRow("code 17") << "signal" << 0 << cmd(17, bytes({3}));
        QTest::newRow("code 20") << "sound speed" << 0 << cmd(20, f32(1500.0f));
        QTest::newRow("code 23") << "tvg" << 0 << cmd(23, f32(1) + f32(2) + f32(3));
        QTest::newRow("code 24") << "brightness" << 0 << cmd(24, bytes({8}));
        QTest::newRow("code 25") << "compass" << 0 << cmd(25);
        QTest::newRow("code 30") << "attitude" << 0 << cmd(30);
        QTest::newRow("code 31") << "pressure" << 0 << cmd(31);
        QTest::newRow("code 36 = same order as code 0") << "default ip" << 0 << cmd(36, bytes({100, 1, 168, 192}));
        for (const char* rejected : {"byte form, range code", "float form, start code", "no payload, start code",
                                     "u32 form, range code", "three floats, period code", "address form, start code",
                                     "16-bit form, chirp code", "16-bit form, start code"})
            QTest::newRow(rejected) << rejected << 3 << QByteArray();
    }

    void requestBytes()
    {
        QFETCH(QString, request);
        QFETCH(int, result);
        QFETCH(QByteArray, wire);

        Cmd notConnected("127.0.0.1", m_sim.commandPort());
        QCOMPARE(int(requests().at(request)(notConnected)), 2);

        Cmd client("127.0.0.1", m_sim.commandPort());
        QVERIFY(connectServed(client, m_sim.commandServer()));
        QCOMPARE(client.receiveTimeout(), 2000);
        m_sim.state().clearRequests();
        QCOMPARE(int(requests().at(request)(client)), result);
        // A marker request shows that nothing else went out before it.
        QCOMPARE(int(client.sendCMD(Cmd::PressureZero)), 0);
        const auto seen = m_sim.state().requests();
        QCOMPARE(seen.size(), size_t(wire.isEmpty() ? 1 : 2));
        if (!wire.isEmpty())
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(seen[0].data()), qsizetype(seen[0].size())), wire);

        client.disconnectDevice();
        client.disconnectDevice();   // harmless twice
        QCOMPARE(int(requests().at(request)(client)), 2);
    }

    void acknowledgements_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::newRow("OK LF NUL") << QByteArray("OK\n", 4) << 0;
        QTest::newRow("OK LF alone") << QByteArray("OK\n") << 0;
        QTest::newRow("longer, acknowledgement first") << QByteArray("OK\n\0trailing", 12) << 0;
        QTest::newRow("OK CR") << QByteArray("OK\r") << 5;
        QTest::newRow("ERR") << QByteArray("ERR") << 5;
    }

    void acknowledgements()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        ScriptedPeer peer(reply);
        Cmd client("127.0.0.1", peer.port());
        QCOMPARE(int(client.connectDevice("127.0.0.1")), 0);
        QCOMPARE(int(client.sendCMD(Cmd::TxPower, uint8_t{5})), result);
    }

    void simulatorMisbehaviour_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::newRow("answers OK CR") << int(sim::CommandServerOptions::Reply::CarriageReturn) << 5;
        QTest::newRow("never answers") << int(sim::CommandServerOptions::Reply::Silent) << 6;
        QTest::newRow("drops the connection") << int(sim::CommandServerOptions::Reply::DropConnection) << 6;
    }

    void simulatorMisbehaviour()
    {
        QFETCH(int, mode);
        QFETCH(int, result);
        sim::SonarSimulator device(simOptions());
        QVERIFY(device.start());
        device.commandServer().setReply(static_cast<sim::CommandServerOptions::Reply>(mode));
        Cmd client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice()), 0);
        QCOMPARE(client.receiveTimeout(), 500);   // the form without a local address
        QCOMPARE(int(client.sendCMD(Cmd::Brightness, uint8_t{3})), result);
    }

    void connectWithoutListener()
    {
        Cmd client("127.0.0.1", closedPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 1);
        QVERIFY(!client.isConnected());
        // Usable for another attempt.
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 1);
        QCOMPARE(client.getVersion(), std::string("3.4"));
    }

    void secondConnectionRefused()
    {
        Cmd first("127.0.0.1", m_sim.commandPort());
        QVERIFY(connectSoon(first));
        QTRY_VERIFY(m_sim.commandServer().hasClient());
        Cmd second("127.0.0.1", m_sim.commandPort());
        QCOMPARE(int(second.connectDevice("0.0.0.0")), 1);
        first.disconnectDevice();
        QVERIFY(connectSoon(second));
    }

    void infoBufferRead()
    {
        Cmd client("127.0.0.1", m_sim.commandPort());
        QVERIFY(connectServed(client, m_sim.commandServer()));
        char buf[4096];
        size_t got = 0;
        QCOMPARE(int(client.sendCMD(Cmd::DeviceInfo, buf, sizeof buf, &got)), 0);
        const QByteArray text(buf, qsizetype(got));
        QVERIFY2(text.startsWith("OK") && text.contains("simulator"), text.constData());
        // A small destination gets only what fits.
        char small[3] = {0, 0, 0};
        QCOMPARE(int(client.sendCMD(Cmd::DeviceInfo, small, sizeof small, &got)), 0);
        QCOMPARE(got, size_t(3));
        QCOMPARE(QByteArray(small, 3), QByteArray("OKO"));
        QCOMPARE(int(client.sendCMD(Cmd::TxPower, buf, sizeof buf, &got)), 3);
    }

private:
    sim::SonarSimulator m_sim{simOptions()};
};

QTEST_GUILESS_MAIN(TestZkSideScanCmd)
#include "tst_zksidescancmd.moc"
