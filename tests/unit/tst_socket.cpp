// Socket layer on loopback: UDP round trip and time-outs, TCP connect failures,
// address parsing.
#include "netClass/Socket.h"

#include <QtTest>
#include <chrono>
#include <future>
#include <vector>

using net::Socket;
using net::SocketAddress;
using net::SocketError;

// Runs real sockets against each other on the loopback address and checks both the results and the
// error kept in lastError. Ports are chosen by the system: a socket binds to port 0 and its
// localAddress then tells the peer where to go, so bind must come first. Time-outs are set before
// the calls that are expected to wait. Failing calls are told apart by their SocketError, since
// the transfer calls return -1 for a time-out and for a closed socket alike.
class TstSocket : public QObject
{
    Q_OBJECT
private slots:
    void parseAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("ip");
        QTest::newRow("loopback") << "127.0.0.1" << true << 0x7F000001u;
        QTest::newRow("max") << "255.255.255.255" << true << 0xFFFFFFFFu;
        // The first octet is the highest byte: 192, 168, 1, 100 are C0, A8, 01, 64.
        QTest::newRow("sonar") << "192.168.1.100" << true << 0xC0A80164u;
        QTest::newRow("octet 256") << "1.2.3.256" << false << 0u;
        QTest::newRow("three parts") << "1.2.3" << false << 0u;
        QTest::newRow("five parts") << "1.2.3.4.5" << false << 0u;
        QTest::newRow("empty part") << "1..3.4" << false << 0u;
        QTest::newRow("letters") << "a.b.c.d" << false << 0u;
        QTest::newRow("trailing space") << "1.2.3.4 " << false << 0u;
        QTest::newRow("sign") << "-1.2.3.4" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
    }
    void parseAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(uint, ip);
        const auto a = SocketAddress::parse(text.toStdString(), 9);
        QCOMPARE(a.has_value(), valid);
        // An empty result must not be dereferenced, so the fields are compared for valid text
        // alone.
        if (valid) {
            QCOMPARE(a->ip, ip);
            QCOMPARE(QString::fromStdString(a->ipString()), text);
            QCOMPARE(a->port, uint16_t(9));
        }
    }

    void udpRoundTripAndTimeout()
    {
        Socket rx(Socket::Type::Udp);
        QVERIFY(rx.isOpen());
        QVERIFY(rx.setReuseAddress(true));
        QVERIFY(rx.bind(SocketAddress::loopback(0)));
        QVERIFY(rx.setReceiveBufferSize(1 << 20));
        // The system may grant another size than the one asked for, so no exact value is expected.
        QVERIFY(rx.receiveBufferSize() > 0);
        QVERIFY(rx.setReceiveTimeout(50));
        const auto local = rx.localAddress();
        QVERIFY(local && local->port != 0);

        Socket tx(Socket::Type::Udp);
        const QByteArray payload(1016, '\x5A');
        QCOMPARE(tx.sendTo(payload.constData(), payload.size(), *local), 1016L);

        char buf[2048];
        SocketAddress from;
        QCOMPARE(rx.recvFrom(buf, sizeof buf, &from), 1016L);
        QCOMPARE(QByteArray(buf, 1016), payload);
        QCOMPARE(from.ip, 0x7F000001u);

        // Nothing more arrives: the receive time-out ends the call as TimedOut
        // instead of blocking (a hang fails the bounded wait).
        auto received = std::async(std::launch::async, [&] { return rx.recvFrom(buf, sizeof buf, &from); });
        QVERIFY(received.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        // get() waits for the worker thread, so the error read next belongs to the finished call.
        QCOMPARE(received.get(), -1L);
        QCOMPARE(rx.lastError(), SocketError::TimedOut);
    }

    void bindTakenPortFails()
    {
        Socket a(Socket::Type::Udp);
        QVERIFY(a.bind(SocketAddress::loopback(0)));
        // Neither socket sets address reuse, which on some systems would let the second bind
        // succeed.
        Socket b(Socket::Type::Udp);
        QVERIFY(!b.bind(*a.localAddress()));
        QCOMPARE(b.lastError(), SocketError::AddressInUse);
    }

    void tcpConnectToClosedPortFailsQuickly()
    {
        // Find a free port, then close it so nothing listens there.
        quint16 port;
        {
            Socket probe(Socket::Type::Tcp);
            QVERIFY(probe.bind(SocketAddress::loopback(0)));
            // The port number is copied out before the end of the block closes the probe.
            port = probe.localAddress()->port;
        }
        Socket c(Socket::Type::Tcp);
        // Refused at once: a connection that only gave up at its time-out would
        // report TimedOut instead.
        QVERIFY(!c.connect(SocketAddress::loopback(port), 10000));
        QCOMPARE(c.lastError(), SocketError::ConnectionRefused);
    }

    void tcpConnectSendReceive()
    {
        Socket server(Socket::Type::Tcp);
        QVERIFY(server.setReuseAddress(true));
        QVERIFY(server.bind(SocketAddress::loopback(0)));
        QVERIFY(server.listen());
        Socket client(Socket::Type::Tcp);
        // Connecting before accept works in one thread, because the system completes the
        // connection for a listening socket and queues it.
        QVERIFY(client.connect(*server.localAddress(), 1000));
        SocketAddress peer;
        Socket conn = server.accept(&peer, 1000);
        QVERIFY(conn.isOpen());
        QCOMPARE(peer.ip, 0x7F000001u);
        QCOMPARE(client.sendAll("CMD\x01", 4), 4L);
        char buf[16] = {};
        QVERIFY(conn.setReceiveTimeout(500));
        QCOMPARE(conn.recv(buf, sizeof buf), 4L);
        QCOMPARE(QByteArray(buf, 4), QByteArray("CMD\x01"));
        // Silent peer: the receive time-out ends the wait.
        QVERIFY(client.setReceiveTimeout(50));
        QCOMPARE(client.recv(buf, sizeof buf), -1L);
        QCOMPARE(client.lastError(), SocketError::TimedOut);
        // Peer closes: recv returns 0, and sending afterwards must not kill us.
        conn.close();
        // 0 stands for an orderly close, in contrast to the -1 of the time-out above.
        QCOMPARE(client.recv(buf, sizeof buf), 0L);
        // The first send after the close may still succeed, and a later one meets the broken
        // connection, which on POSIX systems can raise SIGPIPE and end the process. The results
        // vary, so they are not checked.
        for (int i = 0; i < 3; ++i)
            client.send("x", 1);
    }

    // A peer that stops reading: once the buffers are full the send time-out ends
    // the wait instead of blocking for ever.
    void sendTimeoutToAPeerThatDoesNotRead()
    {
        Socket server(Socket::Type::Tcp);
        QVERIFY(server.bind(SocketAddress::loopback(0)));
        QVERIFY(server.listen());
        Socket client(Socket::Type::Tcp);
        QVERIFY(client.connect(*server.localAddress(), 1000));
        Socket conn = server.accept(nullptr, 1000);
        QVERIFY(conn.isOpen());
        QVERIFY(client.setSendTimeout(100));
        // 64 << 20 is 67108864 bytes, meant to exceed what the send and receive buffers take
        // together. conn stays open but unread, so the sender meets a full buffer and not a closed
        // peer.
        const std::vector<char> block(64 << 20, 'x');
        // The result is -1 even though part of the block has already gone out.
        QCOMPARE(client.sendAll(block.data(), block.size()), -1L);
        QCOMPARE(client.lastError(), SocketError::TimedOut);
    }

    void closedSocketReportsNotOpen()
    {
        Socket s;
        QVERIFY(!s.isOpen());
        char b[4];
        QCOMPARE(s.recv(b, 4), -1L);
        QCOMPARE(s.lastError(), SocketError::NotOpen);
        QVERIFY(!s.setBroadcast(true));
        Socket moved(Socket::Type::Udp);
        Socket target(std::move(moved));
        QVERIFY(target.isOpen());
        // The move hands the socket over: the source must report itself closed, so that the two
        // objects do not both own it.
        QVERIFY(!moved.isOpen());
    }
};

QTEST_GUILESS_MAIN(TstSocket)
#include "tst_socket.moc"
