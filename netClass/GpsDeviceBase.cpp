/*
 * Turns bytes from a serial port or a UDP socket into GPS fixes, and keeps the lists of ports and
 * addresses to choose from. Settings are only stored until the next fopen, which for Serial and
 * Udp releases the open transport before it tries the chosen one. Both transports feed the same
 * slot, which cuts the bytes into lines, tries RMC and then SGPFPS, and emits one signal per good
 * fix. m_protocol is the choice and m_openedProtocol the transport in use; the two can differ
 * after setProtocol.
 */
#include "netClass/GpsDeviceBase.h"

#include "netClass/GpsLogging.h"
#include "netClass/GpsParser.h"

#include <QNetworkInterface>
#include <QSerialPortInfo>
#include <QVariantMap>
#include <chrono>

namespace {

// Follows the host's wall clock, which steps back when that clock is set back, so later stamps
// need not be larger.
int64_t utcNowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Received bytes for the log: printable ASCII as is, everything else escaped,
// so a noisy line cannot garble the log.
QString printable(const QByteArray& data)
{
    QString out;
    out.reserve(data.size());
    for (char c : data) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // not print as two hex digits.
        const auto u = static_cast<unsigned char>(c);
        // A carriage return comes out as \x0d. A backslash passes as it is, so the text cannot
        // always be turned back into the bytes.
        if (u >= 0x20 && u < 0x7F)
            out.append(QLatin1Char(c));
        else
            out.append(QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0')));
    }
    return out;
}

} // namespace

GpsDeviceBase::GpsDeviceBase(QObject* parent)
    : QObject(parent)
{
    registerGpsDataMetaType();
    connect(&m_serial, &SerialPortGpsDevice::sigclosed, this, &GpsDeviceBase::fclose);
    connect(&m_serial, &SerialPortGpsDevice::sigGpsDataReceived, this, &GpsDeviceBase::fparseGpsData);
    connect(&m_udp, &UdpGpsDevice::sigclosed, this, &GpsDeviceBase::fclose);
    connect(&m_udp, &UdpGpsDevice::sigGpsDataReceived, this, &GpsDeviceBase::fparseGpsData);
    // Fills both lists now, so they hold entries before anyone asks for a refresh.
    frefresh();
}

GpsDeviceBase::~GpsDeviceBase()
{
    // Stop the receive thread before anything it could signal to goes away.
    m_udp.disconnect(this);
    // With the connections cut, a sigclosed sent during the closes below cannot run fclose on an
    // object being destroyed.
    m_serial.disconnect(this);
    m_udp.close();
    m_serial.close();
}

void GpsDeviceBase::setSerialPortName(const QString& name)
{
    // An unchanged value emits nothing, which keeps a two-way binding from looping; the other
    // setters do the same. A new name leaves an open port alone until fopen reads it.
    if (m_serialPortName == name)
        return;
    m_serialPortName = name;
    emit serialPortNameChanged();
}

void GpsDeviceBase::setBaudRate(int rate)
{
    if (m_baudRate == rate)
        return;
    m_baudRate = rate;
    emit baudRateChanged();
}

void GpsDeviceBase::setIp(const QString& ip)
{
    if (m_ip == ip)
        return;
    m_ip = ip;
    emit ipChanged();
}

void GpsDeviceBase::setPort(int port)
{
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged();
}

void GpsDeviceBase::setProtocol(Protocol protocol)
{
    if (m_protocol == protocol)
        return;
    // Changes the choice only. The transport in use stays open, remembered in m_openedProtocol,
    // until fopen or fclose releases it.
    m_protocol = protocol;
    emit protocolChanged();
}

void GpsDeviceBase::setIsOpened(bool opened)
{
    if (m_isOpened == opened)
        return;
    m_isOpened = opened;
    qCDebug(lcGps).noquote() << "是否已打开gps 设备：" << opened;
    emit isOpenedChanged();
}

bool GpsDeviceBase::fopen()
{
    switch (m_protocol) {
    case Serial:
    case Udp:
        // Opening again (possibly with another transport) first releases the old
        // one, so no receiver keeps running unseen.
        if (m_isOpened && m_openedProtocol != None)
            closeTransport(m_openedProtocol);
        break;
    default:
        break;
    }

    switch (m_protocol) {
    case Serial:
        if (m_serial.open(m_serialPortName, m_baudRate)) {
            // Set before setIsOpened, whose signal can run slots at once: one that calls fclose
            // must already find the right transport to close.
            m_openedProtocol = Serial;
            setIsOpened(true);
            return true;
        }
        qCDebug(lcGps).noquote() << "打开串口失败";
        break;
    case Udp:
        if (m_udp.open(m_ip, static_cast<quint16>(m_port))) {
            m_openedProtocol = Udp;
            setIsOpened(true);
            return true;
        }
        qCDebug(lcGps).noquote() << "打开udp 失败:" << m_ip << static_cast<quint16>(m_port);
        break;
    default:
        qCDebug(lcGps).noquote() << "未对该类型的gps 协议进行适配";
        return true;
    }

    // The old transport (if any) is gone now.
    if (m_isOpened) {
        // Both markers are cleared before the signal goes out, so its slots see a closed state. A
        // failed first open skips this block and keeps the chosen protocol for another try.
        m_openedProtocol = None;
        m_protocol = None;
        setIsOpened(false);
    }
    return false;
}

void GpsDeviceBase::closeTransport(Protocol which)
{
    switch (which) {
    case Serial:
        m_serial.close();
        break;
    case Udp:
        m_udp.close();
        break;
    default:
        qCDebug(lcGps).noquote() << "未对该类型的gps 协议进行适配";
        break;
    }
}

void GpsDeviceBase::fclose()
{
    // Does nothing when no device is open, so a sigclosed that arrives after a close changes no
    // state.
    if (!m_isOpened)
        return;
    // Closes what was opened, not what is chosen now: with Serial open and Udp chosen since, the
    // serial port is closed. m_protocol is only the fallback.
    closeTransport(m_openedProtocol != None ? m_openedProtocol : m_protocol);
    m_openedProtocol = None;
    // Reset without protocolChanged: the UI writes the protocol again before
    // the next fopen.
    m_protocol = None;
    setIsOpened(false);
}

void GpsDeviceBase::frefresh()
{
    QVariantList ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        const QString description = info.description().isEmpty() ? QStringLiteral("Unknown Device") : info.description();
        QVariantMap m;
        m.insert(QStringLiteral("display"), QStringLiteral("%1 (%2)").arg(description, info.portName()));
        m.insert(QStringLiteral("portName"), info.portName());
        ports.append(m);
    }
    // Compared as a whole, so a refresh that finds the same ports in the same order emits nothing
    // and views need not rebuild.
    if (ports != m_serialPortNameModel) {
        m_serialPortNameModel = ports;
        emit serialPortNameModelChanged();
        qCDebug(lcGps) << "串口信息：" << m_serialPortNameModel;
    }

    QVariantList ips;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = iface.addressEntries();
        // One entry per IPv4 address: an interface with two of them appears twice, and one with
        // only IPv6 addresses does not appear.
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString address = entry.ip().toString();
            QVariantMap m;
            m.insert(QStringLiteral("display"), QStringLiteral("%1  (%2)").arg(iface.humanReadableName(), address));
            m.insert(QStringLiteral("ip"), address);
            ips.append(m);
            qCDebug(lcGps).noquote() << "发现IP:" << iface.humanReadableName() << address;
        }
    }
    if (ips != m_localIpModel) {
        m_localIpModel = ips;
        emit localIpModelChanged();
    }
}

void GpsDeviceBase::fparseGpsData(QByteArray ingpsData)
{
    const auto reason = [](int code) {
        switch (code) {
        case GpsParser::ChecksumError: return QStringLiteral("校验错误");
        case GpsParser::HemisphereError: return QStringLiteral("半球标志错误");
        case GpsParser::MinutesError: return QStringLiteral("分钟值超出范围");
        case GpsParser::NoFix: return QStringLiteral("接收机未定位");
        default: return QStringLiteral("格式错误");
        }
    };

    // A gateway may bundle several sentences (GGA, RMC, ...) in one datagram:
    // each line is a sentence of its own.
    const std::string_view all(ingpsData.constData(), static_cast<size_t>(ingpsData.size()));
    // The views point into ingpsData, a by-value parameter that outlives the loop. A return inside
    // the lambda ends only the current line, so one bad sentence does not cost the others their
    // fix.
    GpsParser::forEachLine(all, [&](std::string_view data) {
        const QByteArray line(data.data(), static_cast<qsizetype>(data.size()));
        // Fresh for each line, so nothing carries over from an earlier sentence. parseSgpfps sets
        // no time, so its fixes go out with utcTimeUs 0.
        GpsData fix;
        const int rmc = GpsParser::parseRmc(data, fix);
        if (rmc == GpsParser::Parsed) {
            // When the fix reached us, on the clock that stamps the sonar's packets,
            // so a recording can later be interpolated between fixes.
            fix.arrivalUs = utcNowUs();
            emit siggpsData(fix);
            return;
        }
        if (rmc == GpsParser::OtherSentence) {
            qCDebug(lcGps).noquote() << "未对该类型的gps 协议进行解析：" << printable(line);
            return;
        }
        // What remains here is an RMC sentence that failed. Only a line without a leading dollar
        // sign goes on to parseSgpfps.
        if (rmc != GpsParser::NotThisSentence) {
            qCDebug(lcGps).noquote() << "rmc 解包失败，失败原因：" + reason(rmc);
            qCDebug(lcGps).noquote() << printable(line);
            return;
        }

        const int sgp = GpsParser::parseSgpfps(data, fix);
        fix.arrivalUs = utcNowUs();
        if (sgp == GpsParser::Parsed) {
            emit siggpsData(fix);
        } else if (sgp == GpsParser::NotThisSentence) {
            qCDebug(lcGps).noquote() << "未对该类型的gps 协议进行解析：" << printable(line);
        } else {
            qCDebug(lcGps).noquote() << "SGPFPS 解包失败，失败原因：" + reason(sgp);
        }
    });
}
