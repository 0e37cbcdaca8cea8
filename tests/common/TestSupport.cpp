/*
 * Answers questions about the environment a test runs in: where files lie, whether only loopback
 * is up, which UDP port is free, and which small disk a test may fill.
 */
#include "TestSupport.h"

#include "netClass/Socket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <QNetworkInterface>

namespace TestSupport {

QString sharedDataDir()
{
    const QByteArray env = qgetenv("OQ_SHARED_DATA");
    // An empty variable counts as unset, so both fall back to the path compiled in.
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
        // Interfaces that are down don't count; a single one that is up and not loopback decides
        // the answer.
        if (!(i.flags() & QNetworkInterface::IsLoopBack) && (i.flags() & QNetworkInterface::IsUp))
            return false;
    }
    return true;
}

quint16 freeUdpPort()
{
    net::Socket s;
    if (!s.open(net::Socket::Type::Udp) || !s.bind(net::SocketAddress::loopback(0)))
        return 0;
    const auto local = s.localAddress();
    return local ? local->port : 0;
}

QString smallFileSystem(QString* problem)
{
    const QString root = qEnvironmentVariable("OQ_SMALL_FS_DIR");
    if (root.isEmpty())
        return {};
    const QString dir = root + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A mounted folder has another device number than its parent, while a plain subfolder shares
    // it. The path is returned even then, so callers must look at *problem.
    struct stat own {}, parent {};
    if (::stat(QFile::encodeName(dir).constData(), &own) != 0
        || ::stat(QFile::encodeName(root).constData(), &parent) != 0 || own.st_dev == parent.st_dev)
        *problem = dir + QStringLiteral(" is not a file system of its own (scripts/test.sh mounts one per disk-full test)");
    return dir;
}

} // namespace TestSupport
