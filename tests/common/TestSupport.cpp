/*
 * Finds data and build folders through environment variables and answers questions about the
 * machine's network for tests. The functions keep no state between calls.
 */
#include "TestSupport.h"

#include "netClass/Socket.h"

#include <QDir>
#include <QNetworkInterface>

namespace TestSupport {

QString sharedDataDir()
{
    const QByteArray env = qgetenv("OQ_SHARED_DATA");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::cleanPath(QStringLiteral(OQ_SOURCE_DIR_FALLBACK "/../shared/data"));
}

QString binaryPath(const QString& relative)
{
    return QDir::cleanPath(QString::fromLocal8Bit(qgetenv("OQ_BINARY_DIR")) + QLatin1Char('/') + relative);
}

bool onlyLoopbackNetwork()
{
    const auto ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : ifaces) {
        // Interfaces that are down do not count, so a machine with an idle network card can still
        // pass.
        if (!(i.flags() & QNetworkInterface::IsLoopBack) && (i.flags() & QNetworkInterface::IsUp))
            return false;
    }
    return true;
}

quint16 freeUdpPort()
{
    net::Socket s;
    // The system picks the port; it is not reserved for the caller once this function ends.
    if (!s.open(net::Socket::Type::Udp) || !s.bind(net::SocketAddress::loopback(0)))
        return 0;
    const auto local = s.localAddress();
    return local ? local->port : 0;
}

} // namespace TestSupport
