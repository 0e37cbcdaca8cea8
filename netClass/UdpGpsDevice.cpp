/*
 * Runs one receive thread per opened socket and forwards non-empty datagrams as signals. open()
 * ends the previous thread, binds and starts a new one; close() and the destructor end it through
 * stopThread(). A receive error leaves the thread as sigReceiveFailed with its session number, and
 * onReceiveFailed() turns it into sigclosed if that session is still current.
 */
#include "netClass/UdpGpsDevice.h"

#include "netClass/GpsLogging.h"

#include <vector>

UdpGpsDevice::UdpGpsDevice(QObject* parent)
    : QObject(parent)
{
    // Queued by nature: emitted by the receive thread, handled in this object's thread.
    connect(this, &UdpGpsDevice::sigReceiveFailed, this, &UdpGpsDevice::onReceiveFailed);
}

UdpGpsDevice::~UdpGpsDevice()
{
    close();
}

void UdpGpsDevice::stopThread()
{
    // The loop notices the cleared flag within about one receive time-out (200 ms). A thread that
    // ended on an error is still joinable and must be joined too: assigning a new std::thread over
    // it would terminate the program.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

bool UdpGpsDevice::open(const QString& ip, quint16 port)
{
    // The thread must be gone before the socket it reads from is closed and reopened.
    stopThread();
    m_socket.close();
    ++m_session;

    const auto address = net::SocketAddress::parse(ip.toStdString(), port);
    if (!m_socket.open(net::Socket::Type::Udp)) {
        qCWarning(lcGps).noquote() << "create socket failed";
        return false;
    }
    m_socket.setReuseAddress(true);
    m_socket.setBroadcast(true);
    m_socket.setReceiveTimeout(kReceiveTimeoutMs);

    if (!address) {
        qCWarning(lcGps).noquote() << "bind failed:" << "invalid IPv4 address" << ip;
        m_socket.close();
        return false;
    }
    if (!m_socket.bind(*address)) {
        qCWarning(lcGps).noquote() << "bind failed:" << m_socket.lastNativeError()
                                   << QString::fromStdString(m_socket.lastErrorString());
        m_socket.close();
        return false;
    }
    qCDebug(lcGps).noquote() << QStringLiteral("UDP GPS bind success: %1:%2").arg(ip).arg(localPort());

    // Set before the thread starts, or its loop could see false and exit at once.
    m_running = true;
    m_thread = std::thread(&UdpGpsDevice::receiveLoop, this, m_session);
    return true;
}

void UdpGpsDevice::close()
{
    stopThread();
    if (m_socket.isOpen())
        m_socket.close();
}

quint16 UdpGpsDevice::localPort() const
{
    const auto local = m_socket.localAddress();
    return local ? local->port : 0;
}

void UdpGpsDevice::receiveLoop(quint64 session)
{
    std::vector<char> buffer(kMaxDatagram);
    while (m_running) {
        const long n = m_socket.recvFrom(buffer.data(), buffer.size());
        if (n > 0) {
            // QByteArray copies the n bytes, so the buffer is free for the next datagram.
            emit sigGpsDataReceived(QByteArray(buffer.data(), static_cast<qsizetype>(n)));
            continue;
        }
        if (n == 0)
            continue;   // an empty datagram carries nothing
        const net::SocketError err = m_socket.lastError();
        // The time-out only lets the loop see a cleared running flag.
        if (err == net::SocketError::TimedOut || err == net::SocketError::WouldBlock
            || err == net::SocketError::Interrupted)
            continue;
        qCWarning(lcGps).noquote() << "GPS recv failed:" << QString::fromStdString(m_socket.lastErrorString());
        emit sigReceiveFailed(session);
        break;
    }
    qCDebug(lcGps).noquote() << "GPS recv thread exit";
}

void UdpGpsDevice::onReceiveFailed(quint64 session)
{
    // With session 4 open, a queued report from session 3 ends here.
    if (session != m_session)
        return;
    emit sigclosed();
}
