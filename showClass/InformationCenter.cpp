/*
 * Holds the state that the UI and the back end share, announces its changes, and converts between
 * a range and a position on the range scale. The property setters store and signal only when a
 * value differs, while the f_set slots signal on every call. File status, the GPS flag and the
 * user speed are atomic and can be read from another thread; the other values are plain members
 * without a lock. The connect-status slots for none and connected also update the connected-device
 * flag, which setConnectStatus does not.
 */
#include "showClass/InformationCenter.h"

#include "processClass/RecordingName.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <cmath>

Q_LOGGING_CATEGORY(lcInfo, "oq.info")

namespace {

// Both conversions at the end rely on these marks rising strictly: they search for the first
// larger mark and divide by the gap between neighbours. The count must match kScaleCount, since
// missing entries would become 0.
constexpr double kScales[InformationCenter::kScaleCount] = {1, 2, 5, 7.5, 10, 15, 20, 30, 40, 50, 75, 100};

// Unchanged when |old - new| * factor <= min(|old|, |new|).
bool fuzzyEqual(double a, double b, double factor)
{
    // With factor 100000, 100 and 100.0005 count as equal (50 <= 100), but 100 and 100.01 do not
    // (1000 > 100). If one value is 0 the other must be 0 too, and NaN equals nothing, so it
    // passes as a change.
    return std::abs(a - b) * factor <= std::min(std::abs(a), std::abs(b));
}

} // namespace

InformationCenter::InformationCenter(QObject* parent) : QObject(parent)
{
    registerDeviceTotalInfoMetaType();
    // Registration lets queued connections copy these types when a signal crosses threads.
    qRegisterMetaType<GpsStruct>("GpsStruct");
    qRegisterMetaType<ColorTable::colorName>("ColorTable::colorName");
    // Replaces the member's initial 100; nothing can be connected yet, so no receiver hears this
    // change.
    setMaxRange(150.0f);
}

double InformationCenter::scaleMark(int k)
{
    // An index outside 0 to 11 yields 0.0, which is not a mark and so can be told apart from one.
    return (k >= 0 && k < kScaleCount) ? kScales[k] : 0.0;
}

QVariantList InformationCenter::maxDistScales() const
{
    // The list is built anew on each read; the property can be CONSTANT because the marks are
    // fixed.
    QVariantList l;
    for (double s : kScales)
        l << s;
    return l;
}

void InformationCenter::setMaxRange(float v)
{
    if (fuzzyEqual(m_maxRange, v, 100000.0))
        return;
    m_maxRange = v;
    qCDebug(lcInfo) << "设置最大距离限制：" << v;
    emit maxRangeChanged();
}

void InformationCenter::setSearchedNameAndIp(const QStringList& v)
{
    if (m_searchedNameAndIp == v)
        return;
    m_searchedNameAndIp = v;
    emit searchedNameAndIpChanged();
}

void InformationCenter::setFileStatus(FileStatus v)
{
    // Storing and fetching the old value is one atomic step, so two threads setting the same new
    // status cannot both see a change and signal it twice.
    if (m_fileStatusValue.exchange(v) == v)
        return;
    emit fileStatusChanged();
}

void InformationCenter::setConnectStatus(ConnectStatus v)
{
    // Only the status changes here; isConnectedDev keeps its value, unlike in
    // f_setConnectStatusNone and f_setConnectStatusConnected.
    if (m_connectStatusValue == v)
        return;
    m_connectStatusValue = v;
    emit connectStatusChanged();
}

void InformationCenter::setColorTable(ColorTable::colorName v)
{
    if (m_colorTable == v)
        return;
    m_colorTable = v;
    emit colorTableChanged();
}

void InformationCenter::setHasGps(bool v)
{
    if (m_hasGps.exchange(v) == v)
        return;
    emit hasGpsChanged();
}

void InformationCenter::setIsConnectedDev(bool v)
{
    if (m_isConnectedDev == v)
        return;
    m_isConnectedDev = v;
    emit isConnectedDevChanged();
}

void InformationCenter::setRecvSonarUdpDataPort(const QString& v)
{
    if (m_recvSonarUdpDataPort == v)
        return;
    m_recvSonarUdpDataPort = v;
    emit recvSonarUdpDataPortChanged();
}

void InformationCenter::setSonarIp(const QString& v)
{
    if (m_sonarIp == v)
        return;
    m_sonarIp = v;
    emit sonarIpChanged();
}

void InformationCenter::setHostIp(const QString& v)
{
    if (m_hostIp == v)
        return;
    m_hostIp = v;
    emit hostIpChanged();
}

void InformationCenter::setConnectedDevName(const QByteArray& v)
{
    if (m_connectedDevName == v)
        return;
    m_connectedDevName = v;
    emit connectedDevNameChanged();
}

void InformationCenter::setUserSpeed(double v)
{
    if (fuzzyEqual(userSpeed(), v, 1e12))
        return;
    // Relaxed order keeps the number itself whole for a reader on another thread, but orders no
    // other data with it.
    m_userSpeed.store(v, std::memory_order_relaxed);
    emit userSpeedChanged();
}

void InformationCenter::setMapVisible(bool v)
{
    if (m_mapVisible == v)
        return;
    m_mapVisible = v;
    emit mapVisibleChanged();
}

void InformationCenter::setFileLoading(bool v)
{
    if (m_fileLoading == v)
        return;
    m_fileLoading = v;
    emit fileLoadingChanged();
}

void InformationCenter::setNightMode(bool v)
{
    if (m_nightMode == v)
        return;
    m_nightMode = v;
    emit nightModeChanged();
}

void InformationCenter::setSonarStarted(bool v)
{
    if (m_sonarStarted == v)
        return;
    m_sonarStarted = v;
    emit sonarStartedChanged();
}

void InformationCenter::setCommandsAnswered(bool v)
{
    if (m_commandsAnswered == v)
        return;
    m_commandsAnswered = v;
    emit commandsAnsweredChanged();
}

void InformationCenter::setReconnectAttempt(int v)
{
    if (m_reconnectAttempt == v)
        return;
    m_reconnectAttempt = v;
    emit reconnectAttemptChanged();
}

QString InformationCenter::fToFixedRemoveInvalidZeroAndDot(double inNumber, int inPrecision)
{
    // A negative precision counts as 0. With precision 2, 7.5 becomes "7.50" and then "7.5", and
    // 10 becomes "10.00", "10." and finally "10".
    QString text = QString::number(inNumber, 'f', std::max(0, inPrecision));
    // Zeros are cut only after a decimal point; without this test "100" at precision 0 would
    // shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    } else {
        qCDebug(lcInfo) << "没有小数点不进行任何处理";
    }
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

void InformationCenter::f_setFileStatusNone()
{
    // No comparison with the old status: bindings are re-evaluated even when it was None already.
    m_fileStatusValue.store(None);
    emit fileStatusChanged();
}

void InformationCenter::f_setFileStatusReading()
{
    // The clash is only logged; the status still switches to Reading.
    if (m_fileStatusValue.load() == Saving)
        qCWarning(lcInfo) << "InformationCenter::f_setFileStatusReading" << "严重错误，正在保存文件直接切换到读文件";
    m_fileStatusValue.store(Reading);
    emit fileStatusChanged();
}

void InformationCenter::f_setFileStatusSaving()
{
    if (m_fileStatusValue.load() == Reading)
        qCWarning(lcInfo) << "InformationCenter::f_setFileStatusSaving" << "严重错误，正在读文件直接切换到保存文件";
    m_fileStatusValue.store(Saving);
    emit fileStatusChanged();
}

// The argument only makes UI bindings re-evaluate; the current status is compared.
bool InformationCenter::f_filestatusIsNone(FileStatus) { return fileStatus() == None; }
bool InformationCenter::f_fileStatusIsReading(FileStatus) { return fileStatus() == Reading; }
bool InformationCenter::f_fileStatusIsSaving(FileStatus) { return fileStatus() == Saving; }

void InformationCenter::f_setConnectStatusNone()
{
    m_connectStatusValue = ConnectStatus::None;
    // The status is stored before this call, so a directly connected handler of
    // isConnectedDevChanged already sees the new status.
    setIsConnectedDev(false);
    emit connectStatusChanged();
}

void InformationCenter::f_setConnectStatusTryConnect()
{
    // isConnectedDev is left alone, so during an attempt it still tells what held before.
    m_connectStatusValue = ConnectStatus::TryConnect;
    emit connectStatusChanged();
}

void InformationCenter::f_setConnectStatusConnected()
{
    m_connectStatusValue = ConnectStatus::Connected;
    setIsConnectedDev(true);
    emit connectStatusChanged();
}

bool InformationCenter::f_connectStatusIsNone(ConnectStatus) { return m_connectStatusValue == ConnectStatus::None; }
bool InformationCenter::f_connectStatusIsTryConnect(ConnectStatus) { return m_connectStatusValue == ConnectStatus::TryConnect; }
bool InformationCenter::f_connnectStatusIsConnected(ConnectStatus) { return m_connectStatusValue == ConnectStatus::Connected; }

QString InformationCenter::f_suggestedSaveFileName(QString inDevName)
{
    // Date and time make the name unique per recording, so accepting the
    // proposal as it stands never meets an existing file.
    const QString name = RecordingName::suggested(inDevName, QDateTime::currentDateTime());
    qCDebug(lcInfo) << "建议的文件名：" << name;
    return name;
}

QStringList InformationCenter::f_getHostIpAddrs()
{
    QStringList out;
    const auto addrs = QNetworkInterface::allAddresses();
    // IPv6 addresses are dropped, but nothing filters out the loopback address.
    for (const QHostAddress& a : addrs)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out << a.toString();
    return out;
}

void InformationCenter::sid_connectionUpdateSP(deviceTotalInfo devInfo)
{
    for (int i = 0; i < deviceTotalInfo::kModes; ++i)
        qCDebug(lcInfo) << "模式：" << i << " 距离：" << devInfo.maxRange(i);
    // The limit comes from mode 0 alone; the ranges of the other modes are just logged.
    setMaxRange(devInfo.maxRange(0));
}

double InformationCenter::fGetMaxDistScaleFromMaxDist(double inMaxDist)
{
    // Ranges of 100 and above are pinned to the last position, 11.
    if (!(inMaxDist < kScales[kScaleCount - 1])) {   // also catches NaN
        qCDebug(lcInfo) << "距离达到刻度的最大值，只能设置为最大的刻度" << inMaxDist;
        return kScaleCount - 1;
    }
    // Values at or below the first mark, negative ones included, map to position 0, so the loop
    // never extrapolates downwards.
    if (inMaxDist <= kScales[0])
        return 0.0;
    // Linear between neighbouring marks: exact at the marks, inverse of the other mapping.
    for (int k = 0; k + 1 < kScaleCount; ++k) {
        // The first larger mark closes the interval: for 6 that is 7.5 at k = 2, giving 2 + (6 -
        // 5) / 2.5 = 2.4.
        if (inMaxDist < kScales[k + 1])
            return k + (inMaxDist - kScales[k]) / (kScales[k + 1] - kScales[k]);
    }
    return kScaleCount - 1;
}

double InformationCenter::fGetMaxDistFromMaxDistScale(double inMaxDistScale)
{
    const double floorK = std::floor(inMaxDistScale);
    // The negated test also rejects NaN. Positions below 0 or from 12 upwards give 1.0, the lowest
    // mark, rather than the nearest end.
    if (!(floorK >= 0.0 && floorK <= kScaleCount - 1)) {
        qCDebug(lcInfo) << "通过刻度获取最大距离失败，超出容器范围" << inMaxDistScale;
        return 1.0;
    }
    const int k = int(floorK);
    // The last mark has no right neighbour, so interpolating would read past the array; 11.7
    // therefore gives 100, as 11 does.
    if (k == kScaleCount - 1) {
        qCDebug(lcInfo) << "通过刻度获取最大距离异常，已到达最大刻度，不应该有小数部分";
        return kScales[kScaleCount - 1];
    }
    // Position 2.4 has k = 2 and f = 0.4, giving 5 + 0.4 * 2.5 = 6, the range that maps to 2.4.
    const double f = inMaxDistScale - k;
    return kScales[k] + f * (kScales[k + 1] - kScales[k]);
}
