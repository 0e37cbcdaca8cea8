/*
 * Finds sonars by UDP probes and connects to one, driven by signals and timers. Requests come from
 * the information centre; answers reach f_recvDevPack(), which adds to the found list or completes
 * a connect that was waiting for that address. Both ways to connect meet in connectTo(), which
 * stores m_pending and hands over to the command back end; onConnectResult() then records the
 * device or reports the failure. The flags m_searchThreadOn, m_searching, m_connecting and
 * m_hasPending decide whether an event that arrives late still counts.
 */
#include "processClass/SearchDev.h"

#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSearchDev, "oq.search")

SearchDev::SearchDev(InformationCenter** inInformationCenter, CmdDialog** inCmdDialog)
    : QObject(nullptr), m_infoCenter(inInformationCenter), m_cmdDialog(inCmdDialog)
{
    // The timers are single-shot: onReprobe() and onPublish() start theirs again, while the
    // connect limit runs once per request.
    m_reprobeTimer.setSingleShot(true);
    m_reprobeTimer.setInterval(kReprobeMs);
    m_publishTimer.setSingleShot(true);
    m_publishTimer.setInterval(kPublishMs);
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectLimitMs);
    connect(&m_reprobeTimer, &QTimer::timeout, this, &SearchDev::onReprobe);
    connect(&m_publishTimer, &QTimer::timeout, this, &SearchDev::onPublish);
    connect(&m_connectTimer, &QTimer::timeout, this, &SearchDev::onConnectTimeout);
    // Queued, so an answer is handled from the event loop and not inside the searcher's own emit.
    // It can therefore still arrive after the search was closed, which f_recvDevPack() checks for.
    connect(&m_searcher, &UdpSerchDev::sigDeviceData, this, &SearchDev::f_recvDevPack, Qt::QueuedConnection);

    if (InformationCenter* ic = infoCenter()) {
        connect(ic, &InformationCenter::sigCreateSearchThread, this, &SearchDev::onCreateSearchThread);
        connect(ic, &InformationCenter::sigSearching, this, &SearchDev::onSearching);
        connect(ic, &InformationCenter::sigConnecting, this, &SearchDev::onConnecting);
    } else {
        qCWarning(lcSearchDev) << "信息中心不存在，无法搜索声纳";
    }
}

SearchDev::~SearchDev()
{
    m_searcher.stop();
}

QStringList SearchDev::hostAddresses() const
{
    InformationCenter* ic = infoCenter();
    return ic ? ic->f_getHostIpAddrs() : QStringList();
}

void SearchDev::onCreateSearchThread(bool on)
{
    if (on) {
        m_searchThreadOn = true;
        // A request while the search is already on restarts the searcher from a stopped state.
        m_searcher.stop();
        m_searcher.start();
        const QStringList hosts = hostAddresses();
        // Fewer than two addresses is taken as no network. The operator is told, but the search
        // stays on with whatever addresses there are.
        if (hosts.size() < 2) {
            // Not again for every attempt of a reconnection after a fault.
            InformationCenter* ic = infoCenter();
            if (ic && ic->reconnectAttempt() == 0)
                emit ic->sigTipsDialog(tr("提示"), tr("无网络"));
        }
        m_searcher.setInterfaces(hosts);
        return;
    }
    m_searchThreadOn = false;
    m_searcher.stop();
    m_searching = false;
    m_connecting = false;
    m_connectIp.clear();
    m_hasPending = false;   // a connect still on its way is not wanted any more
    m_foundDevices.clear();
    if (InformationCenter* ic = infoCenter())
        ic->setSearchedNameAndIp({});
    // The probe timers notice at their next expiry; a pending connect time limit
    // keeps running so the operator still hears about it.
}

void SearchDev::onSearching(bool on)
{
    m_searching = on;
    m_foundDevices.clear();
    if (!on) {
        m_reprobeTimer.stop();
        m_publishTimer.stop();
        return;
    }
    // The published list is emptied along with the local one, so devices of an earlier search do
    // not linger until the first publish.
    if (InformationCenter* ic = infoCenter())
        ic->setSearchedNameAndIp({});
    m_searcher.setInterfaces(hostAddresses());
    m_searcher.probe(false, QString());
    m_reprobeTimer.start();
    m_publishTimer.start();
}

void SearchDev::onReprobe()
{
    // Closing the search clears m_searching but leaves both timers running; this is where they
    // end.
    if (!m_searching) {
        m_reprobeTimer.stop();
        m_publishTimer.stop();
        return;
    }
    m_reprobeTimer.start();
    // Restarting the publish timer gives the sonars 500 ms to answer before the list cleared below
    // is published. With a probe at 0 ms, publishing falls at about 500, 1000 and 1500 ms, and the
    // next probe at 2000 ms.
    m_publishTimer.start();
    // Starting from an empty list drops sonars that no longer answer.
    m_foundDevices.clear();
    m_searcher.setInterfaces(hostAddresses());   // interfaces may have come or gone
    m_searcher.probe(false, QString());
}

namespace {

// Compares digit runs by value and everything else case-insensitively, so "OQ9"
// sorts before "OQ10". Done by hand: the platform collator may lack a numeric mode.
int naturalCompare(const QString& a, const QString& b)
{
    // For "OQ9" and "OQ10" the letters match, then the digit runs have lengths 1 and 2, so the
    // first is smaller without any conversion to a number that could overflow.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not change a value; longer runs are larger.
            qsizetype si = i, sj = j;
            // The last digit is kept even when it is zero, so "000" and "0" both reduce to "0" and
            // compare equal.
            while (si + 1 < ei && a[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            // Runs of equal length are ordered by their first differing digit.
            for (; si < ei; ++si, ++sj) {
                if (a[si] != b[sj])
                    return a[si] < b[sj] ? -1 : 1;
            }
            // Equal values may differ in length, as "007" and "7" do, so each index jumps to the
            // end of its own run.
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is a prefix of the other here, or both are used up; the shorter sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

QStringList SearchDev::sortedNameAndIp(const std::vector<searchedDevInfo>& devices)
{
    QStringList texts;
    for (const searchedDevInfo& d : devices)
        texts << QString::fromLatin1(d.devInfo.deviceName()) + QLatin1Char('\n') + d.devIp;
    // Texts that compare equal, such as names differing only in case, keep the order in which the
    // devices answered.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return naturalCompare(a, b) < 0; });
    return texts;
}

void SearchDev::onPublish()
{
    if (InformationCenter* ic = infoCenter())
        ic->setSearchedNameAndIp(sortedNameAndIp(m_foundDevices));
    // Does not look at m_searching; publishing goes on until onSearching(false) or onReprobe()
    // stops the timer.
    m_publishTimer.start();
}

void SearchDev::onConnecting(bool on, QString ip)
{
    if (!on) {
        m_connecting = false;
        m_connectIp.clear();
        m_connectTimer.stop();
        m_hasPending = false;   // the operator stopped: a late success is closed again
        return;
    }
    m_connectIp = ip;
    m_connectTimer.start();
    // A sonar already in the list is connected at once from its stored answer, without another
    // probe.
    const auto it = std::find_if(m_foundDevices.begin(), m_foundDevices.end(),
                                 [&ip](const searchedDevInfo& d) { return d.devIp == ip; });
    if (it != m_foundDevices.end()) {
        const searchedDevInfo found = *it;   // connectTo clears the list
        connectTo(found.devInfo, found.devIp, found.hostIp);
        return;
    }
    qCInfo(lcSearchDev) << "设备信息：";
    for (const searchedDevInfo& d : m_foundDevices)
        qCInfo(lcSearchDev).noquote() << d.devIp;
    qCInfo(lcSearchDev).noquote() << "未获得" + ip + "的设备信息";
    // From here f_recvDevPack() waits for an answer from this address. It must come within
    // kConnectLimitMs, and only while the search thread is on, since packets are dropped
    // otherwise.
    m_connecting = true;
    m_searcher.setInterfaces(hostAddresses());
    m_searcher.probe(true, ip);
}

void SearchDev::f_recvDevPack(QByteArray inDevData, QString inDevIp, QString inHostIp)
{
    qCInfo(lcSearchDev).noquote() << "广播接收到的udp 包 声呐ip: " + inDevIp + " 主机ip:" + inHostIp;
    if (!m_searchThreadOn) {
        qCInfo(lcSearchDev) << "接收到udp 包，但搜寻线程已关闭，不进行任何操作";
        return;
    }
    const deviceTotalInfo info = deviceTotalInfo::fromBytes(inDevData.constData(), static_cast<size_t>(inDevData.size()));
    // The awaited sonar goes straight to the connection and is not added to the list, even during
    // a search.
    if (m_connecting && inDevIp == m_connectIp) {
        connectTo(info, inDevIp, inHostIp);
        return;
    }
    if (m_searching) {
        // One entry per sonar address: if it answers through two host interfaces, the first answer
        // decides which host address is kept.
        const bool known = std::any_of(m_foundDevices.begin(), m_foundDevices.end(),
                                       [&inDevIp](const searchedDevInfo& d) { return d.devIp == inDevIp; });
        if (!known)
            m_foundDevices.push_back({inHostIp, inDevIp, info});
    }
}

void SearchDev::connectTo(const deviceTotalInfo& info, const QString& devIp, const QString& hostIp)
{
    CmdDialog* cmd = cmdDialog();
    InformationCenter* ic = infoCenter();
    if (!cmd || !ic) {
        if (ic)
            emit ic->sigTryConnectFailed(devIp);
        return;
    }
    // The command back end opens the connection on its own thread and bounds the
    // attempt itself; the outcome arrives in onConnectResult.
    m_connectTimer.stop();
    m_connecting = false;
    // Stored before tryConnect(), so that even an immediate result finds the attempt it belongs
    // to.
    m_pending = {hostIp, devIp.trimmed(), info};
    m_hasPending = true;
    // Each attempt passes here; without UniqueConnection a second one would have its result
    // handled twice.
    connect(cmd, &CmdDialog::sigConnectResult, this, &SearchDev::onConnectResult, Qt::UniqueConnection);
    cmd->tryConnect(devIp);
}

void SearchDev::onConnectResult(bool ok, QString ip)
{
    CmdDialog* cmd = cmdDialog();
    InformationCenter* ic = infoCenter();
    // If a device is already connected, the unwanted success is ignored, because disconnecting
    // here could end the connection in use.
    if (!m_hasPending || ip != m_pending.devIp) {
        // The operator gave up on this attempt meanwhile: do not keep its connection.
        if (ok && cmd && !(ic && ic->isConnectedDev()))
            cmd->disconnected();
        return;
    }
    // Copied and cleared before any signal goes out, so a slot that answers a failure with a new
    // attempt does not have its state wiped afterwards.
    const searchedDevInfo d = m_pending;
    m_hasPending = false;
    m_connectIp.clear();
    if (!ok || !cmd || !ic) {
        if (ic)
            emit ic->sigTryConnectFailed(ip);
        return;
    }
    m_searcher.stop();
    // Answers still queued are now dropped by f_recvDevPack().
    m_searchThreadOn = false;
    m_foundDevices.clear();
    ic->sid_connectionUpdateSP(d.devInfo);
    ic->setHostIp(d.hostIp);
    ic->setSonarIp(d.devIp);
    ic->setIsConnectedDev(true);
    // The name field has a fixed length and may fill it without a terminator, so a zero byte is
    // appended.
    QByteArray name(reinterpret_cast<const char*>(d.devInfo.bytes.data() + deviceTotalInfo::kNameOffset),
                    deviceTotalInfo::kNameLength);
    name.append('\0');
    ic->setConnectedDevName(name);
    ic->f_setConnectStatusConnected();
    // Reads the host address back from the information centre, so it has to follow setHostIp().
    cmd->ipAndPortSetting(ic->hostIp(), ic->recvSonarUdpDataPort());
}

void SearchDev::onConnectTimeout()
{
    // connectTo() stops the timer when it hands over, so this limit covers the wait for an answer
    // to the probe, not the opening of the connection.
    const QString ip = m_connectIp;
    if (InformationCenter* ic = infoCenter()) {
        emit ic->sigTryConnectFailed(ip);
        emit ic->sigTipsCMD(tr("连接超时：") + ip);
        // A reconnection after a fault tries again by itself: no dialog to dismiss.
        if (ic->reconnectAttempt() == 0)
            emit ic->sigTipsDialog(tr("提示"), tr("连接失败：") + ip);
    }
    m_connecting = false;
    m_connectIp.clear();
    m_connectTimer.stop();
}
