#include "acquisition/LinkKeeper.h"

#include "acquisition/SonarSession.h"
#include "processClass/Processing.h"
#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"
#include "showClass/StatusMonitor.h"

#include <algorithm>

namespace {

QString seconds(double s)
{
    return QString::number(s, 'f', 1) + QStringLiteral(" s");
}

} // namespace

LinkKeeper::LinkKeeper(SonarSession* session, QObject* parent)
    : QObject(parent), m_session(session)
{
    m_clock.start();
    InformationCenter* info = session->informationCenter();
    CmdDialog* cmd = session->cmdDialog();

    // The search coordinator reports a connection as the Connected status once the
    // device is recorded; the data destination it queues then goes out before
    // anything sent here. A link that closes shows as isConnectedDev going false.
    connect(info, &InformationCenter::connectStatusChanged, this, &LinkKeeper::onConnectStatus);
    connect(info, &InformationCenter::isConnectedDevChanged, this, [this, info] {
        if (!info->isConnectedDev())
            onLinkDown();
    });
    connect(info, &InformationCenter::sigTryConnectFailed, this, &LinkKeeper::onConnectFailed);
    connect(cmd, &CmdDialog::sigStartAsked, this, &LinkKeeper::onStartAsked);
    connect(cmd, &CmdDialog::sigDisconnectAsked, this, [this] {
        // The operator closing a link that is up ends the keeping; our own
        // disconnect of a silent sonar, or a stray one during an attempt, does not.
        if (!m_ownDisconnect && (m_phase == Phase::Connected || m_phase == Phase::Started))
            release();
    });
    connect(cmd, &CmdDialog::sigCommandsAnswered, info, &InformationCenter::setCommandsAnswered);

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &LinkKeeper::tick);
    m_tick.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        ++m_attempt;
        if (m_everConnected) {
            setAttempt(m_attempt);
            emit logLine(QStringLiteral("reconnecting to %1 (attempt %2)").arg(m_sonarIp).arg(m_attempt));
        }
        connectTo(m_sonarIp);
    });
}

void LinkKeeper::connectTo(const QString& ip)
{
    InformationCenter* info = m_session->informationCenter();
    m_keeping = true;
    m_sonarIp = ip;
    m_phase = Phase::Connecting;
    // As the connection panel does: open the search, then ask for the address.
    emit info->sigConnecting(false, ip);
    emit info->sigCreateSearchThread(true);
    emit info->sigConnecting(true, ip);
}

void LinkKeeper::release()
{
    m_keeping = false;
    m_everConnected = false;
    m_retry.stop();
    m_phase = Phase::Idle;
    m_backoffMs = kFirstBackoffMs;
    m_attempt = 0;
    m_gapFromMs = -1;
    setAttempt(0);
    onStartAsked(false);
    m_session->cmdDialog()->setQuietFailures(false);
    m_session->cmdDialog()->setKeepMuteLink(false);
}

double LinkKeeper::closeOpenGap()
{
    if (m_gapFromMs < 0)
        return -1;
    const double gap = double(m_clock.elapsed() - m_gapFromMs) / 1000.0;
    ++m_gaps;
    m_gapSeconds += gap;
    m_gapFromMs = -1;
    return gap;
}

void LinkKeeper::setAttempt(int attempt)
{
    m_session->informationCenter()->setReconnectAttempt(attempt);
}

void LinkKeeper::onConnectStatus()
{
    if (m_session->informationCenter()->connectStatus() == InformationCenter::ConnectStatus::Connected)
        QTimer::singleShot(0, this, &LinkKeeper::onConnected);
}

void LinkKeeper::onConnected()
{
    InformationCenter* info = m_session->informationCenter();
    if (info->connectStatus() != InformationCenter::ConnectStatus::Connected || !info->isConnectedDev())
        return;
    if (m_phase == Phase::Connected || m_phase == Phase::Started)
        return;   // reported twice
    const bool first = !m_keeping || !m_everConnected;
    m_keeping = true;
    m_everConnected = true;
    m_retry.stop();
    m_phase = Phase::Connected;
    m_sonarIp = info->sonarIp();
    setAttempt(0);
    // From now on a failure is ours to mend: tips, no dialogs.
    m_session->cmdDialog()->setQuietFailures(true);
    emit connected(first);
    if (m_phase != Phase::Connected)
        return;   // a handler started the sonar or let go
    if (!m_wantStarted)
        return;
    if (first)
        onStartAsked(true);   // asked for just before this report: already on its way
    else
        m_session->cmdDialog()->startSetting(1);
}

void LinkKeeper::onStartAsked(bool start)
{
    m_wantStarted = start;
    m_session->informationCenter()->setSonarStarted(start);
    if (start && (m_phase == Phase::Connected || m_phase == Phase::Started)) {
        m_phase = Phase::Started;
        m_framesSinceStart = false;
        m_silenceFromMs = m_clock.elapsed();
        m_session->statusMonitor()->fRestartLinkClock();
    } else if (!start && m_phase == Phase::Started) {
        m_phase = Phase::Connected;
    }
}

void LinkKeeper::onLinkDown()
{
    InformationCenter* info = m_session->informationCenter();
    // The next connection shows as a change to Connected again.
    if (info->connectStatus() == InformationCenter::ConnectStatus::Connected)
        info->f_setConnectStatusNone();
    if (m_ownDisconnect) {
        m_ownDisconnect = false;
        return;
    }
    if (!m_keeping || (m_phase != Phase::Connected && m_phase != Phase::Started))
        return;
    if (m_gapFromMs < 0)
        m_gapFromMs = m_lastFrameMs >= 0 ? m_lastFrameMs : m_clock.elapsed();
    scheduleReconnect(QStringLiteral("sonar connection lost"), true);
}

void LinkKeeper::onConnectFailed()
{
    if (m_phase != Phase::Connecting)
        return;   // not ours, or a second report of the same attempt
    if (!m_everConnected) {
        // Until the first connection the attempts repeat quietly; the owner
        // decides when to give up.
        m_phase = Phase::Waiting;
        m_retry.start(kFirstBackoffMs);
        emit firstAttemptFailed();
        return;
    }
    scheduleReconnect(QStringLiteral("connection failed"), false);
}

void LinkKeeper::scheduleReconnect(const QString& why, bool fault)
{
    m_phase = Phase::Waiting;
    emit logLine(QStringLiteral("%1, reconnecting in %2").arg(why, seconds(m_backoffMs / 1000.0)));
    setAttempt(m_attempt + 1);
    if (fault)
        emit lost(why);
    m_retry.start(m_backoffMs);
    m_backoffMs = std::min(m_backoffMs * 2, m_settings.maxBackoffMs);
}

void LinkKeeper::tick()
{
    const qint64 now = m_clock.elapsed();
    const quint64 frames = m_session->processing() ? m_session->processing()->frameCount() : 0;
    const bool arrived = frames > m_lastFrames;
    m_lastFrames = frames;
    if (arrived)
        m_lastFrameMs = now;
    // Frames flowing: a device that stops answering commands keeps its link.
    m_session->cmdDialog()->setKeepMuteLink(m_lastFrameMs >= 0 && now - m_lastFrameMs < m_settings.silentMs);
    if (m_phase != Phase::Started)
        return;
    if (arrived && !m_framesSinceStart) {
        m_framesSinceStart = true;
        if (m_gapFromMs >= 0) {
            const double gap = double(now - m_gapFromMs) / 1000.0;
            ++m_gaps;
            m_gapSeconds += gap;
            m_gapFromMs = -1;
            emit logLine(QStringLiteral("gap of %1 in the data").arg(seconds(gap)));
            emit gapEnded(gap);
        }
        emit logLine(QStringLiteral("started, frames arriving"));
        m_backoffMs = kFirstBackoffMs;
        m_attempt = 0;
        emit framesArriving();
        return;
    }
    // The commands queued at the connection take a moment: silence counts from
    // when they have all gone out.
    if (m_session->cmdDialog()->pendingTasks() > 0)
        m_silenceFromMs = now;
    const qint64 from = std::max(m_framesSinceStart ? m_lastFrameMs : qint64(-1), m_silenceFromMs);
    if (now - from < m_settings.silentMs)
        return;
    if (m_gapFromMs < 0)
        m_gapFromMs = m_framesSinceStart ? m_lastFrameMs : m_silenceFromMs;
    m_phase = Phase::Waiting;   // the disconnect below is ours: not a second fault
    emit logLine(QStringLiteral("sonar silent for %1").arg(seconds(double(now - from) / 1000.0)));
    m_ownDisconnect = m_session->informationCenter()->isConnectedDev();
    m_session->cmdDialog()->disconnected();
    scheduleReconnect(QStringLiteral("disconnected from the silent sonar"), true);
}
