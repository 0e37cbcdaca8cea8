// ctest-labels: tsan
// GPS receiver front end: serial line handling through a pseudo-terminal pair,
// UDP datagrams on loopback, and the open/close/refresh state of GpsDeviceBase.
#include "netClass/GpsDeviceBase.h"
#include "netClass/SerialPortGpsDevice.h"
#include "netClass/Socket.h"
#include "netClass/UdpGpsDevice.h"

#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// XORs the bytes between "$" and "*", as NMEA 0183 wants, and appends the sum as two hex digits. A
// body of "A" gives "$A*41"; "AA" cancels to 0 and needs the padding to come out as "*00" rather
// than "*0".
QByteArray withSum(const QByteArray& body)
{
    quint8 x = 0;
    for (char c : body)
        x ^= static_cast<quint8>(c);
    return "$" + body + "*" + QByteArray::number(x, 16).rightJustified(2, '0').toUpper();
}

// Positions are degrees and minutes run together: 3000.0000,N is 30.0. In the second sentence
// 3030.0000,S is -(30 + 30/60) = -30.5 and 11430.0000,W is -114.5. The two differ in position,
// speed and course, so a test can tell which one arrived.
const QByteArray kFixA = withSum("GPRMC,120000.00,A,3000.0000,N,11400.0000,E,10.0,45.0,010124,,,A");
const QByteArray kFixB = withSum("GNRMC,120001.00,A,3030.0000,S,11430.0000,W,2.0,90.0,010124,,,A");

// A pseudo-terminal pair: the test writes to the master, the code under test
// opens the slave by its path like any serial port.
class PtyPair
{
public:
    PtyPair()
    {
        // O_NOCTTY keeps the pair from becoming the test process's controlling terminal. The slave
        // can be opened only after grantpt and unlockpt; if any step fails, m_slave stays empty
        // and ok() is false.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            // ptsname may return a static buffer that the next call overwrites, so the name is
            // copied at once.
            if (const char* name = ptsname(m_master))
                m_slave = QString::fromLocal8Bit(name);
        }
    }
    ~PtyPair() { closeMaster(); }
    bool ok() const { return m_master >= 0 && !m_slave.isEmpty(); }
    QString slavePath() const { return m_slave; }
    // True only when the whole chunk was taken; a short write counts as a failure.
    bool write(const QByteArray& bytes)
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        // Marks the descriptor as gone, so the destructor after an explicit closeMaster() doesn't
        // close a number the system may have handed out again.
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slave;
};

// A failed check here returns from this helper only; the calling test runs on and then times out
// waiting for its datagram.
void sendUdp(quint16 port, const QByteArray& datagram)
{
    net::Socket s(net::Socket::Type::Udp);
    QVERIFY(s.isOpen());
    QCOMPARE(s.sendTo(datagram.constData(), size_t(datagram.size()), net::SocketAddress::loopback(port)),
             long(datagram.size()));
}

} // namespace

class TstGpsDevice : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test. The spies hold GpsData inside QVariants, which
    // needs the type known to the meta-object system.
    void initTestCase() { registerGpsDataMetaType(); }
    void serialLines_data();
    void serialLines();
    void udpDatagramUnsplit();
    void udpFixReachesSignal();
    void serialFixAndDeadLine();
    void reopenWithOtherTransportClosesTheFirst();
    void closeWhileClosedDoesNothing();
    void tcpOpensNothing();
    void badUdpAddressFails();
    void refreshWithoutChangeIsSilent();
};

void TstGpsDevice::serialLines_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");

    QTest::newRow("CR LF dropped") << QByteArrayList{"$GPRMC,1*00\r\n"} << QByteArrayList{"$GPRMC,1*00"};
    // Lines of spaces or tabs count as blank too, and a bare LF ends a line just as CR LF does.
    QTest::newRow("blank lines skipped") << QByteArrayList{"\r\n  \r\n\n", "a\n", " \t\r\n", "b\r\n"}
                                         << QByteArrayList{"a", "b"};
    QTest::newRow("partial line waits") << QByteArrayList{"$GPRMC,12", "34,A", "*00\r\n"}
                                        << QByteArrayList{"$GPRMC,1234,A*00"};
    QTest::newRow("two lines in one read") << QByteArrayList{"one\r\ntwo\r\nthr", "ee\r\n"}
                                           << QByteArrayList{"one", "two", "three"};
    // 6000 bytes come without a line end, so the line is given up. Its remainder, "tail", must go
    // with it up to the LF; otherwise the end of a discarded line would pass for a line of its
    // own.
    QTest::newRow("endless line discarded")
        << QByteArrayList{QByteArray(3000, 'x'), QByteArray(3000, 'y'), "tail\r\nnext\n"}
        << QByteArrayList{"next"};
}

void TstGpsDevice::serialLines()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, lines);

    PtyPair pty;
    QVERIFY(pty.ok());
    SerialPortGpsDevice serial;
    QSignalSpy received(&serial, &SerialPortGpsDevice::sigGpsDataReceived);
    QVERIFY(serial.open(pty.slavePath(), 115200));
    QVERIFY(serial.isOpen());

    for (const QByteArray& chunk : chunks) {
        QVERIFY(pty.write(chunk));
        // Let each chunk arrive on its own so partial lines really sit in the buffer.
        QTest::qWait(50);
    }
    QTRY_COMPARE(received.size(), lines.size());
    // QTRY_COMPARE stops waiting as soon as the count matches; the extra wait gives a surplus line
    // time to show up before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(received.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(received.at(i).at(0).toByteArray(), lines.at(i));
}

void TstGpsDevice::udpDatagramUnsplit()
{
    UdpGpsDevice udp;
    // The signal comes from the receiving thread: taken here through the event
    // loop, as the program's own receivers take it (a spy would be filled on that
    // thread while this one reads it).
    QList<QByteArray> received;
    // Declared after `received`, hence destroyed before it: the connection is cut before the list
    // goes, even when a check returns early.
    QObject here;
    connect(&udp, &UdpGpsDevice::sigGpsDataReceived, &here, [&received](const QByteArray& d) { received << d; },
            Qt::QueuedConnection);
    // Port 0 lets the system pick a free port, so parallel runs don't collide; localPort() tells
    // which one to send to.
    QVERIFY(udp.open(QStringLiteral("127.0.0.1"), 0));
    QVERIFY(udp.localPort() != 0);
    const QByteArray two = kFixA + "\r\n" + kFixB + "\r\n";
    sendUdp(udp.localPort(), two);
    QTRY_COMPARE(received.size(), 1);
    // One signal with both sentences and their line ends intact: this layer passes datagrams on
    // whole, and splitting into lines is left to the layer above.
    QCOMPARE(received.at(0), two);
    udp.close();
    QVERIFY(!udp.isOpen());
    QCOMPARE(udp.localPort(), quint16(0));
}

void TstGpsDevice::udpFixReachesSignal()
{
    GpsDeviceBase gps;
    QSignalSpy fixes(&gps, &GpsDeviceBase::siggpsData);
    QSignalSpy opened(&gps, &GpsDeviceBase::isOpenedChanged);
    gps.setProtocol(GpsDeviceBase::Udp);
    gps.setIp(QStringLiteral("127.0.0.1"));
    gps.setPort(0);
    QVERIFY(gps.fopen());
    QVERIFY(gps.isOpened());
    QCOMPARE(opened.size(), 1);

    // A gateway's bundle: GGA before RMC in one datagram still gives the fix.
    const QByteArray gga = withSum("GPGGA,120000.00,3000.0000,N,11400.0000,E,1,08,0.9,5.4,M,46.9,M,,");
    // The GGA holds a position as well, yet only the RMC counts as a fix: one signal, not two.
    sendUdp(gps.udpLocalPort(), gga + "\r\n" + kFixA + "\r\n");
    QTRY_COMPARE(fixes.size(), 1);
    // No line end here: the end of the datagram ends the sentence as well.
    sendUdp(gps.udpLocalPort(), kFixB);
    QTRY_COMPARE(fixes.size(), 2);
    // Every line of a datagram counts: two RMC give two fixes, in order.
    sendUdp(gps.udpLocalPort(), kFixA + "\n" + kFixB);
    QTRY_COMPARE(fixes.size(), 4);
    QCOMPARE(fixes.at(2).at(0).value<GpsData>().latitude, 30.0);
    QCOMPARE(fixes.at(3).at(0).value<GpsData>().latitude, -30.5);

    const GpsData a = fixes.at(0).at(0).value<GpsData>();
    QCOMPARE(a.latitude, 30.0);
    QCOMPARE(a.longitude, 114.0);
    QCOMPARE(a.heading, 45.0);
    const GpsData b = fixes.at(1).at(0).value<GpsData>();
    QCOMPARE(b.latitude, -30.5);
    QCOMPARE(b.longitude, -114.5);

    gps.fclose();
    QVERIFY(!gps.isOpened());
    // Closing an open device also resets the protocol, so it must be set again before the next
    // fopen().
    QCOMPARE(gps.protocol(), GpsDeviceBase::None);
    QCOMPARE(gps.udpLocalPort(), quint16(0));
}

void TstGpsDevice::serialFixAndDeadLine()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    GpsDeviceBase gps;
    QSignalSpy fixes(&gps, &GpsDeviceBase::siggpsData);
    gps.setProtocol(GpsDeviceBase::Serial);
    gps.setSerialPortName(pty.slavePath());
    gps.setBaudRate(4800);
    QVERIFY(gps.fopen());
    QVERIFY(gps.isOpened());

    // The garbage line must give nothing, and the first 20 bytes of the second fix have no line
    // end yet, so one fix is expected.
    QVERIFY(pty.write("garbage\r\n" + kFixA + "\r\n" + kFixB.left(20)));
    QTRY_COMPARE(fixes.size(), 1);
    // 10 knots in the sentence come out in metres per second: 10 × 0.514444 = 5.14444.
    QCOMPARE(fixes.at(0).at(0).value<GpsData>().speed, 10.0 * 0.514444);

    // The other end going away is a fatal read error: the front end closes itself.
    pty.closeMaster();
    QTRY_VERIFY(!gps.isOpened());
    QCOMPARE(gps.protocol(), GpsDeviceBase::None);
}

void TstGpsDevice::reopenWithOtherTransportClosesTheFirst()
{
    PtyPair pty;
    QVERIFY(pty.ok());
    GpsDeviceBase gps;
    gps.setProtocol(GpsDeviceBase::Udp);
    gps.setIp(QStringLiteral("127.0.0.1"));
    QVERIFY(gps.fopen());
    QVERIFY(gps.udpLocalPort() != 0);

    // Switched without an fclose() while UDP is still running; the local port of 0 below shows
    // that its socket didn't survive the second fopen().
    gps.setProtocol(GpsDeviceBase::Serial);
    gps.setSerialPortName(pty.slavePath());
    QVERIFY(gps.fopen());
    QVERIFY(gps.isOpened());
    QCOMPARE(gps.udpLocalPort(), quint16(0));

    // A failing re-open leaves nothing running and says so.
    gps.setSerialPortName(QStringLiteral("/dev/no-such-gps-port"));
    QVERIFY(!gps.fopen());
    QVERIFY(!gps.isOpened());
}

void TstGpsDevice::closeWhileClosedDoesNothing()
{
    GpsDeviceBase gps;
    // Set before the spies are attached, so this change isn't counted. Unlike closing an open
    // device, closing a closed one must leave the chosen protocol alone.
    gps.setProtocol(GpsDeviceBase::Udp);
    QSignalSpy opened(&gps, &GpsDeviceBase::isOpenedChanged);
    QSignalSpy protocol(&gps, &GpsDeviceBase::protocolChanged);
    gps.fclose();
    QCOMPARE(opened.size(), 0);
    QCOMPARE(protocol.size(), 0);
    QCOMPARE(gps.protocol(), GpsDeviceBase::Udp);
}

void TstGpsDevice::tcpOpensNothing()
{
    GpsDeviceBase gps;
    QSignalSpy opened(&gps, &GpsDeviceBase::isOpenedChanged);
    for (auto p : {GpsDeviceBase::Tcp, GpsDeviceBase::None}) {
        gps.setProtocol(p);
        // fopen() returns true although nothing opens, so a caller has to ask isOpened() to know
        // whether a device is running.
        QVERIFY(gps.fopen());
        QVERIFY(!gps.isOpened());
    }
    QCOMPARE(opened.size(), 0);
}

void TstGpsDevice::badUdpAddressFails()
{
    GpsDeviceBase gps;
    gps.setProtocol(GpsDeviceBase::Udp);
    // A null string, an address one number short and a host name: names aren't resolved, so even
    // "localhost" is refused.
    for (const QString& ip : {QString(), QStringLiteral("127.0.0"), QStringLiteral("localhost")}) {
        gps.setIp(ip);
        QVERIFY2(!gps.fopen(), qPrintable(ip));
        QVERIFY(!gps.isOpened());
    }
}

void TstGpsDevice::refreshWithoutChangeIsSilent()
{
    GpsDeviceBase gps;
    QSignalSpy ports(&gps, &GpsDeviceBase::serialPortNameModelChanged);
    QSignalSpy ips(&gps, &GpsDeviceBase::localIpModelChanged);
    // Even the first call must be silent, so the lists have to be current by the time the
    // constructor returns.
    gps.frefresh();
    gps.frefresh();
    QCOMPARE(ports.size(), 0);
    QCOMPARE(ips.size(), 0);
    for (const QVariant& v : gps.serialPortNameModel()) {
        const QVariantMap m = v.toMap();
        QVERIFY(m.contains(QStringLiteral("display")));
        QVERIFY(m.contains(QStringLiteral("portName")));
    }
}

// Runs under a QCoreApplication: no display is needed, but there is an event loop for the queued
// signals and the QTRY waits.
QTEST_GUILESS_MAIN(TstGpsDevice)
#include "tst_gpsdevice.moc"
