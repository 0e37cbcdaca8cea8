// ctest-labels: tsan
// ctest-link: oq_sonar_sim
// The command client against the simulator and scripted peers on 127.0.0.1.

#include "ScriptedPeer.h"
#include "SimFixture.h"
#include "sdk/CmdMessage.h"
#include "sdk/ZkSideScanCMD.h"

#include <QtTest>
#include <functional>
#include <map>

using ZkSideScanSDK::ZkSideScanCMD;
using Cmd = ZkSideScanCMD;

namespace {

// Values are taken as int so that a list can hold octets above 127, such as 0x90, without a
// narrowing error; each one is cut to a single byte here.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(static_cast<char>(v));
    return a;
}

// The code is appended as one raw byte, so code 0 adds a real NUL instead of ending the array. For
// example, cmd(6, bytes({1})) gives the five bytes 43 4D 44 06 01.
QByteArray cmd(int code, const QByteArray& payload = {})
{
    return QByteArray("CMD") + static_cast<char>(code) + payload;
}

QByteArray f32(float f)
{
    return QByteArray(reinterpret_cast<const char*>(&f), 4);
}

// Binding to port 0 lets the system pick a free port. listen() is not called on it, so a later
// connection to that port finds nobody.
quint16 closedPort()
{
    net::Socket s(net::Socket::Type::Tcp);
    s.bind(net::SocketAddress::loopback(0));
    return s.localAddress()->port;   // closed again when s goes
}

// Used by the shared simulator and by the ones that single tests start; a test that needs more,
// such as a reply delay, changes its own copy.
SimOptions simOptions()
{
    SimOptions o;
    o.calibrationDelayMs = 10;
    return o;
}

using Request = std::function<Cmd::ZqCMDRet(Cmd&)>;

// Maps a name to a call, so that a data row can carry the call as a string. The argument types
// choose the sendCMD overload, so the explicit uint8_t{}, uint16_t{} and uint32_t{} matter: a
// plain 1 would be an int. A name missing from the table makes at() throw.
const std::map<QString, Request>& requests()
{
    // Static storage lets the lambdas use the array without capturing it. The octets stand in
    // reading order; the expected wire bytes in requestBytes_data are reversed.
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

// Results are compared as plain ints. As the tests use them: 0 is success, 1 a failed connect, 2
// not connected, 3 a code that the chosen overload does not take, 5 a reply of the wrong content,
// 6 no usable reply before the time-out or the loss of the link, and 7 a wait ended by the stop
// check.
class TestZkSideScanCmd : public QObject
{
    Q_OBJECT

private slots:
    // One simulator serves requestBytes and infoBufferRead. If it does not start, Qt Test runs
    // none of the test functions.
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), m_sim.error());
    }

    // Each row names an entry of requests(), the result it must give on a live connection and the
    // exact bytes the simulator must have received.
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
        // These pair an overload with a code it does not take. The empty wire column makes the
        // test check that the refusal happens before anything is sent.
        for (const char* rejected : {"byte form, range code", "float form, start code", "no payload, start code",
                                     "u32 form, range code", "three floats, period code", "address form, start code",
                                     "16-bit form, chirp code", "16-bit form, start code"})
            QTest::newRow(rejected) << rejected << 3 << QByteArray();
    }

    // Runs the same request in three states: never connected, connected, and disconnected again.
    void requestBytes()
    {
        QFETCH(QString, request);
        QFETCH(int, result);
        QFETCH(QByteArray, wire);

        // The missing connection must win over a wrong code: rows that give 3 on a live link still
        // give 2 here.
        Cmd notConnected("127.0.0.1", m_sim.commandPort());
        QCOMPARE(int(requests().at(request)(notConnected)), 2);

        Cmd client("127.0.0.1", m_sim.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QCOMPARE(client.receiveTimeout(), 2000);
        // The simulator is shared by all rows, so requests recorded for earlier rows have to go
        // before this one is counted.
        m_sim->state().clearRequests();
        QCOMPARE(int(requests().at(request)(client)), result);
        // A marker request shows that nothing else went out before it.
        QCOMPARE(int(client.sendCMD(Cmd::PressureZero)), 0);
        // The marker's acknowledgement has already come back, so the test reads the list without a
        // further wait.
        const auto seen = m_sim->state().requests();
        // One entry is the marker alone, for a refused request; two are the request followed by
        // the marker, which makes seen[0] the one to compare.
        QCOMPARE(seen.size(), size_t(wire.isEmpty() ? 1 : 2));
        if (!wire.isEmpty())
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(seen[0].data()), qsizetype(seen[0].size())), wire);

        client.disconnectDevice();
        client.disconnectDevice();   // harmless twice
        // Disconnecting must bring back the state of a client that never connected, again even for
        // codes that would be refused.
        QCOMPARE(int(requests().at(request)(client)), 2);
    }

    void acknowledgements_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        // The explicit length 4 takes in the literal's closing NUL; without it the array would end
        // after the LF, as in the next row.
        QTest::newRow("OK LF NUL") << QByteArray("OK\n", 4) << 0;
        QTest::newRow("OK LF alone") << QByteArray("OK\n") << 0;
        // Twelve bytes: OK, LF, NUL and the eight letters of "trailing". An acknowledgement at the
        // front is enough, whatever follows it.
        QTest::newRow("longer, acknowledgement first") << QByteArray("OK\n\0trailing", 12) << 0;
        // Something did arrive here, so the result is 5 at once and not the 6 of a missing reply.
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

    // A wrong answer gives 5, while silence and a dropped connection both give 6, so the result
    // alone does not tell those two apart.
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
        // The test has its own simulator because the reply mode set below would otherwise upset
        // the tests that share m_sim.
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        device->commandServer().setReply(static_cast<sim::CommandServerOptions::Reply>(mode));
        Cmd client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice()), 0);
        // requestBytes gets 2000 from the form with a local address. The shorter value is also how
        // long the silent row has to wait for its 6.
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
        // The version can be asked for without a connection.
        QCOMPARE(client.getVersion(), std::string("3.4"));
    }

    // A second client waits until the first leaves, then is served; what it asked
    // meanwhile is answered late and discarded before its next request.
    void secondConnectionQueued()
    {
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        Cmd first("127.0.0.1", device.commandPort());
        QCOMPARE(int(first.connectDevice("0.0.0.0")), 0);
        QCOMPARE(int(first.sendCMD(Cmd::PressureZero)), 0);
        Cmd second("127.0.0.1", device.commandPort());
        // This succeeds although the simulator is still busy with the first client: the system
        // completes the TCP handshake for a listening socket before the program accepts it.
        QCOMPARE(int(second.connectDevice("0.0.0.0")), 0);
        QVERIFY(second.setReceiveTimeout(300));
        // The request leaves but nobody reads it yet, so the client gives up after 300 ms and
        // still has an answer outstanding.
        QCOMPARE(int(second.sendCMD(Cmd::TxPower, uint8_t{7})), 6);
        QVERIFY(second.lastTimedOut());
        QVERIFY(second.isOutOfStep());
        // Only now can the simulator turn to the second client and answer the request for power 7,
        // which has been waiting in the socket.
        first.disconnectDevice();
        QVERIFY(second.setReceiveTimeout(2000));
        // The late acknowledgement for 7 must not pass for this one. The power of 9 checked below
        // shows that this request itself was carried out.
        QCOMPARE(int(second.sendCMD(Cmd::TxPower, uint8_t{9})), 0);
        QVERIFY(!second.isOutOfStep());
        QCOMPARE(int(device->state().settings().power), 9);
        QCOMPARE(device->commandServer().connectionsAccepted(), 2);
    }

    // Replies are taken only in the form the request expects; an acknowledgement
    // that arrives late for an earlier request is not a register or text reply.
    void replyForms_data()
    {
        // The expected column is the number of register bytes asked for; the text and firmware
        // rows leave it at 0.
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QByteArray>("peerReply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("reply");
        using F = Cmd::ReplyForm;
        // Four bytes with the NUL, exactly as long as the register reply the rows ask for, so
        // length alone cannot tell the two apart.
        const QByteArray ack("OK\n", 4);
        QTest::newRow("registers after a late ack") << int(F::Registers) << 4 << ack + bytes({0x12, 0x34, 0x56, 0x78}) << 0
                                                    << bytes({0x12, 0x34, 0x56, 0x78});
        // The acknowledgement is skipped and nothing follows, so the wait runs out with 6 instead
        // of returning 4F 4B 0A 00 as a register value.
        QTest::newRow("registers, a late ack alone") << int(F::Registers) << 4 << ack << 6 << QByteArray();
        QTest::newRow("text after a late ack") << int(F::Info) << 0 << ack + "OKsonar" << 0 << QByteArray("OKsonar");
        // A refusal is a complete text reply: the request succeeds and the caller has to read the
        // ERR itself.
        QTest::newRow("text refused") << int(F::Info) << 0 << QByteArray("ERR") << 0 << QByteArray("ERR");
        QTest::newRow("text, a late ack alone") << int(F::Info) << 0 << ack << 6 << QByteArray();
        // The result is 5, yet the bytes received are still handed to the caller.
        QTest::newRow("text, garbage") << int(F::Info) << 0 << QByteArray("xyz") << 5 << QByteArray("xyz");
        QTest::newRow("firmware ack") << int(F::FirmwareAck) << 0 << QByteArray("OK\n") << 0 << QByteArray("OK\n");
        // The firmware form is stricter than an ordinary command: it takes OK LF, but the extra
        // NUL that sendCMD accepts makes it fail.
        QTest::newRow("firmware, OK LF NUL") << int(F::FirmwareAck) << 0 << ack << 5 << ack;
    }

    void replyForms()
    {
        QFETCH(int, form);
        QFETCH(int, expected);
        QFETCH(QByteArray, peerReply);
        QFETCH(int, result);
        QFETCH(QByteArray, reply);
        ScriptedPeer peer(peerReply);
        Cmd client("127.0.0.1", peer.port());
        QCOMPARE(int(client.connectDevice("127.0.0.1")), 0);
        QVERIFY(client.setReceiveTimeout(400));
        std::vector<uint8_t> got;
        QCOMPARE(int(client.request({'C', 'M', 'D', 1}, Cmd::ReplyForm(form), &got, -1, size_t(expected))), result);
        // After a time-out the buffer is not compared, so the empty reply in those rows is only a
        // filler.
        if (result != 6)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.data()), qsizetype(got.size())), reply);
        // A wrong reply leaves the client out of step just as a missing one does; only a result of
        // 0 keeps it in step.
        QCOMPARE(client.isOutOfStep(), result != 0);
    }

    // A reply that comes after the time-out does not answer the next request.
    void lateReplyResync()
    {
        SimOptions o = simOptions();
        // With the 300 ms time-out below, the acknowledgement arrives about 400 ms after the
        // client has given up.
        o.replyDelayMs = 700;   // after the client's time-out below
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());
        device->state().writeRegister(0x20, 0xCAFEF00D);
        Cmd client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QVERIFY(client.setReceiveTimeout(300));
        QStringList log;
        client.setLog([&log](const std::string& line) { log << QString::fromStdString(line); });
        QCOMPARE(int(client.sendCMD(Cmd::TxPower, uint8_t{5})), 6);
        device->commandServer().setReplyDelay(0);
        QVERIFY(client.setReceiveTimeout(2000));
        std::vector<uint8_t> got;
        QCOMPARE(int(client.request(ZkSideScanSDK::CmdMessage::fpgaRead(0x20, 4), Cmd::ReplyForm::Registers, &got, -1, 4)), 0);
        // Registers arrive high byte first, so 0xCAFEF00D reads CA FE F0 0D; the bytes of the late
        // acknowledgement must not appear here.
        QCOMPARE(got, (std::vector<uint8_t>{0xCA, 0xFE, 0xF0, 0x0D}));
        // An ordinary command straight afterwards shows that the register reply was consumed whole
        // and the link is back in step.
        QCOMPARE(int(client.sendCMD(Cmd::Brightness, uint8_t{3})), 0);
        QVERIFY2(!log.isEmpty(), "the late acknowledgement is logged when it is thrown away");
    }

    // A register reply that comes after the time-out is not taken for the reply
    // to the next register read: the line is left to fall quiet first.
    void lateRegisterReplyIsNotTheNext()
    {
        SimOptions o = simOptions();
        o.replyDelayMs = 400;   // 100 ms after the client's time-out below, within the quiet wait
        SimFixture device(o);
        QVERIFY2(device.start(), device.error());
        // Both replies have the same form and length, so only the different values can show which
        // register was answered.
        device->state().writeRegister(0x20, 0x11111111);
        device->state().writeRegister(0x24, 0x22222222);
        Cmd client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QVERIFY(client.setReceiveTimeout(300));
        std::vector<uint8_t> got;
        QCOMPARE(int(client.request(ZkSideScanSDK::CmdMessage::fpgaRead(0x20, 4), Cmd::ReplyForm::Registers, &got, -1, 4)), 6);
        QVERIFY(client.isOutOfStep());
        device->commandServer().setReplyDelay(0);
        QVERIFY(client.setReceiveTimeout(2000));
        // Taking the late reply for 0x20 would give four bytes of 0x11 and still look like a
        // success, which is why the contents are checked next.
        QCOMPARE(int(client.request(ZkSideScanSDK::CmdMessage::fpgaRead(0x24, 4), Cmd::ReplyForm::Registers, &got, -1, 4)), 0);
        QCOMPARE(got, (std::vector<uint8_t>{0x22, 0x22, 0x22, 0x22}));
    }

    // Bytes the device sent unasked before a request are thrown away (and logged),
    // not read as its reply.
    void staleBytesAreDrained()
    {
        // The second argument is what the peer sends unasked; the first is its answer to the
        // request.
        ScriptedPeer peer(QByteArray("OK\n", 4), QByteArray("STALE"));
        Cmd client("127.0.0.1", peer.port());
        QCOMPARE(int(client.connectDevice("127.0.0.1")), 0);
        QVERIFY(client.setReceiveTimeout(400));
        QStringList log;
        client.setLog([&log](const std::string& line) { log << QString::fromStdString(line); });
        // The greeting is in before the request (the peer sends it from its own
        // thread, which a loaded machine may run late).
        QTRY_VERIFY_WITH_TIMEOUT(peer.greetingSent(), 10000);
        // Read as the reply, STALE would give 5, as other wrong answers do. The 0 shows that the
        // real acknowledgement was the one used.
        QCOMPARE(int(client.sendCMD(Cmd::Brightness, uint8_t{3})), 0);
        QVERIFY2(log.join('\n').contains("discarded 5 bytes"), qPrintable(log.join('\n')));
    }

    // The sonar closes the link (a restart): the log says so, with no system
    // text of a call that did not fail ("Success").
    void peerCloseIsLoggedWithItsReason()
    {
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        Cmd client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        QStringList log;
        client.setLog([&log](const std::string& line) { log << QString::fromStdString(line); });
        device->restart(60000);
        QTRY_VERIFY(device->isDown());
        // The client notices the close while draining, so drain() is called on each poll until
        // isConnected() turns false, for at most 5 s.
        QVERIFY(QTest::qWaitFor([&] { client.drain(); return !client.isConnected(); }, 5000));
        // Closed (FIN) or reset by the peer, whichever the system saw: a reason, and a true one.
        QCOMPARE(log.size(), 1);
        const QString line = log.first();
        // The reset text is built with errorString because its wording differs between systems.
        QVERIFY2(line == QStringLiteral("command link lost: closed by the sonar")
                     || line == QStringLiteral("command link lost: ") + QString::fromStdString(net::Socket::errorString(ECONNRESET)),
                 qPrintable(line));
    }

    // A wait gives up when the stop check says so; the connection stays.
    void stopCheckEndsAWait()
    {
        SimFixture device(simOptions());
        QVERIFY2(device.start(), device.error());
        // With no answer ever coming, only the stop check or the time-out can end the wait.
        device->commandServer().setReply(sim::CommandServerOptions::Reply::Silent);
        Cmd client("127.0.0.1", device.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        int polls = 0;
        // The first three polls let the wait go on and the fourth ends it.
        client.setStopCheck([&polls] { return ++polls > 3; });
        // The 60000 given here is far longer than the check needs, so a result of 7 and not 6
        // shows that the check ended the wait.
        QCOMPARE(int(client.request({'C', 'M', 'D', 25}, Cmd::ReplyForm::Ack, nullptr, 60000)), 7);
        QVERIFY(client.isConnected());
        // The request went out and its answer may still come, so the client must treat the next
        // bytes with the same care as after a time-out.
        QVERIFY(client.isOutOfStep());
    }

    void infoBufferRead()
    {
        Cmd client("127.0.0.1", m_sim.commandPort());
        QCOMPARE(int(client.connectDevice("0.0.0.0")), 0);
        char buf[4096];
        size_t got = 0;
        QCOMPARE(int(client.sendCMD(Cmd::DeviceInfo, buf, sizeof buf, &got)), 0);
        // The text is built from the reported length, without relying on a closing NUL in the
        // buffer.
        const QByteArray text(buf, qsizetype(got));
        QVERIFY2(text.startsWith("OK") && text.contains("simulator"), text.constData());
        // A small destination gets only what fits.
        char small[3] = {0, 0, 0};
        // Cutting the text short is not an error: the result stays 0 and got tells how many bytes
        // were stored.
        QCOMPARE(int(client.sendCMD(Cmd::DeviceInfo, small, sizeof small, &got)), 0);
        QCOMPARE(got, size_t(3));
        QCOMPARE(QByteArray(small, 3), QByteArray("OKO"));
        // The buffer form refuses a code that asks for no text, even on a live connection.
        QCOMPARE(int(client.sendCMD(Cmd::TxPower, buf, sizeof buf, &got)), 3);
    }

private:
    // Built together with the test object but started only in initTestCase, where a failure can be
    // reported.
    SimFixture m_sim{simOptions()};
};

QTEST_GUILESS_MAIN(TestZkSideScanCmd)
#include "tst_zksidescancmd.moc"
