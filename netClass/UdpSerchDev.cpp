/*
 * Sends search probes and collects the answers on sockets shared between the callers and the
 * worker loop in run(). m_socketLock guards the interface list; while that list is empty, both
 * sending and receiving use m_fallback instead. run() empties the list when it ends, so
 * setInterfaces() has to be called again before a restarted search uses interface sockets.
 */
#include "netClass/UdpSerchDev.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUdpSerchDev, "oq.search")

UdpSerchDev::UdpSerchDev(QObject* parent)
    : QObject(parent)
{
    // Left unbound: the system gives it a local port on the first send, and answers come back to
    // that port.
    if (m_fallback.open(net::Socket::Type::Udp))
        configure(m_fallback);
}

UdpSerchDev::~UdpSerchDev()
{
    // Stop before locking: run() takes the same mutex on its way out and could not finish while it
    // is held here.
    stop();
    std::lock_guard<std::mutex> lock(m_socketLock);
    closeInterfaces();
}

bool UdpSerchDev::configure(net::Socket& s)
{
    // The receive buffer is a request: the system may grant less.
    s.setReceiveBufferSize(kReceiveBufferBytes);
    // Only the time-out decides success. Without it, recvFrom() could block for good while run()
    // holds the lock, and probe() and setInterfaces() would hang.
    const bool ok = s.setReceiveTimeout(kReceiveTimeoutMs);
    s.setBroadcast(true);
    s.setReuseAddress(true);
    return ok;
}

void UdpSerchDev::closeInterfaces()
{
    // The caller holds m_socketLock; it is not recursive, so it must not be locked again here.
    m_interfaces.clear();   // each socket closes itself
}

int UdpSerchDev::interfaceCount() const
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    return static_cast<int>(m_interfaces.size());
}

void UdpSerchDev::setProbePort(quint16 port)
{
    m_probePort.store(port);
}

QByteArray UdpSerchDev::probeDatagram()
{
    return QByteArray("OQSearching", 11) + QByteArray(1, '\0');
}

bool UdpSerchDev::isAcceptedAnswer(const uint8_t* data, size_t len)
{
    if (len >= 1 && data[0] == 0xA0)
        return true;
    // The length is tested first, so a two-byte 00 4F is rejected without reading past its end.
    return len >= 3 && data[0] == 0x00 && data[1] == 0x4F && data[2] == 0x51;
}

void UdpSerchDev::setInterfaces(const QStringList& addresses)
{
    std::lock_guard<std::mutex> lock(m_socketLock);
    closeInterfaces();
    for (const QString& a : addresses) {
        const auto addr = net::SocketAddress::parse(a.toStdString(), 0);
        InterfaceSocket entry;
        entry.address = a;
        // The checks run in order and stop at the first failure. The failed entry's socket closes
        // with it, and the remaining addresses are still tried.
        if (!addr || !entry.socket.open(net::Socket::Type::Udp) || !configure(entry.socket)
            || !entry.socket.bind(*addr)) {
            qCWarning(lcUdpSerchDev).noquote() << "绑定失败：" << a;
            continue;
        }
        m_interfaces.push_back(std::move(entry));
    }
}

void UdpSerchDev::probe(bool unicast, const QString& address)
{
    net::SocketAddress dest = net::SocketAddress::broadcast(m_probePort.load());
    if (unicast) {
        const auto parsed = net::SocketAddress::parse(address.trimmed().toStdString(), m_probePort.load());
        if (!parsed) {
            qCWarning(lcUdpSerchDev).noquote() << "探测地址无效：" << address;
            return;
        }
        dest = *parsed;
    }
    // Only a warning: the probe still goes out.
    if (!isRunning())
        qCWarning(lcUdpSerchDev) << "接收线程已关闭，请重新开启";
    const QByteArray datagram = probeDatagram();
    // May wait for a whole receive pass: with three silent interfaces, about 3 * 50 = 150 ms.
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_interfaces.empty()) {
        const long r = m_fallback.sendTo(datagram.constData(), static_cast<size_t>(datagram.size()), dest);
        qCInfo(lcUdpSerchDev) << "发送 OQSearching 到局域网" << r;
        if (r > 0)
            m_probesSent.fetch_add(1);
        return;
    }
    for (InterfaceSocket& i : m_interfaces) {
        if (i.socket.sendTo(datagram.constData(), static_cast<size_t>(datagram.size()), dest) > 0)
            m_probesSent.fetch_add(1);
    }
}

void UdpSerchDev::run()
{
    qCInfo(lcUdpSerchDev) << "搜索声纳线程开始";
    uint8_t buf[kAnswerBufferSize];
    while (m_running.load()) {
        std::unique_lock<std::mutex> lock(m_socketLock);
        if (m_interfaces.empty()) {
            // The wait on the fallback socket needs no lock, so setInterfaces() can fill the list
            // meanwhile; the next pass picks it up.
            lock.unlock();
            net::SocketAddress from;
            const long n = m_fallback.recvFrom(buf, sizeof buf, &from);
            if (n <= 0) {
                // Keeps the loop from spinning when the receive fails at once instead of timing
                // out.
                WhileThread::msleep(1);
                continue;
            }
            if (isAcceptedAnswer(buf, static_cast<size_t>(n))) {
                const auto local = m_fallback.localAddress();
                emit sigDeviceData(QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n)),
                                   QString::fromStdString(from.ipString()),
                                   QString::fromStdString(local ? local->ipString() : std::string("0.0.0.0")));
            }
            continue;
        }
        for (InterfaceSocket& i : m_interfaces) {
            // Checked before each socket, so a stop waits for one time-out at most, not for the
            // whole list.
            if (!m_running.load())
                break;
            net::SocketAddress from;
            const long n = i.socket.recvFrom(buf, sizeof buf, &from);
            // The receive time-out already paced this socket; no extra sleep while
            // the main thread may be waiting for the lock.
            if (n <= 0 || !isAcceptedAnswer(buf, static_cast<size_t>(n)))
                continue;
            const QString devIp = QString::fromStdString(from.ipString());
            // Emitted with m_socketLock held: a directly connected slot must not call probe(),
            // setInterfaces() or interfaceCount().
            emit sigDeviceData(QByteArray(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n)), devIp,
                               i.address);
            const auto local = i.socket.localAddress();
            qCInfo(lcUdpSerchDev).noquote() << "接收到主机回复的udp连接包" << devIp << i.address
                                            << (local ? local->port : 0);
        }
        lock.unlock();
        // Sleeping after the unlock gives waiting callers a chance to take the mutex before the
        // next pass.
        WhileThread::msleep(50);
    }
    qCInfo(lcUdpSerchDev) << "搜索声纳线程停止";
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        closeInterfaces();
    }
    WhileThread::msleep(10);
}
