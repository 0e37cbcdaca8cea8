/*
 * Stands between the replay bar and the file loader: commands go down to the loader, and its
 * signals come back as the values the bar shows. Playing, paused and at-end states are not set by
 * the commands themselves but by onState(), so the bar shows what the loader really does.
 * setActive(true) must come before a load's signals, since state, index and position reports are
 * dropped while inactive.
 */
#include "showClass/ReplayControl.h"

#include "processClass/FileLoader.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

ReplayControl::ReplayControl(QObject* parent) : QObject(parent) {}

void ReplayControl::setLoader(FileLoader* loader)
{
    // Without this, a replaced loader would go on reporting into the same fields as the new one.
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (!loader)
        return;
    // A speed chosen before the loader came (the bar's remembered one) is the loader's.
    if (m_speedChosen)
        loader->setSpeed(m_speed);
    // Read back rather than assumed, because the loader decides which speed it accepts.
    m_speed = loader->speed();
    connect(loader, &FileLoader::sigreplayState, this, &ReplayControl::onState);
    connect(loader, &FileLoader::sigindexProgress, this, &ReplayControl::onIndex);
    connect(loader, &FileLoader::sigreplayPosition, this, &ReplayControl::onPosition);
    connect(loader, &FileLoader::sigreplaySought, this, &ReplayControl::onSought);
}

bool ReplayControl::fIsUtc(double ms)
{
    return std::isfinite(ms) && ms >= kFirstUtcMs;
}

QString ReplayControl::fUtcText(double ms, bool withDate)
{
    if (!std::isfinite(ms) || ms < 0.0)
        return withDate ? QStringLiteral("---- -- -- --:--:--") : QStringLiteral("--:--:--");
    const qint64 whole = qint64(std::floor(ms));
    // For example 3723400 ms lies before 2000 and reads "+01:02:03", or "+01:02:03.4" with tenths.
    if (!fIsUtc(ms)) {
        // A recording without reception times: time since its first ping.
        const QTime t = QTime(0, 0).addMSecs(int(whole % (24 * 3600 * 1000)));
        return QStringLiteral("+") + t.toString(withDate ? QStringLiteral("HH:mm:ss.") : QStringLiteral("HH:mm:ss"))
            + (withDate ? QString::number(t.msec() / 100) : QString());
    }
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(whole, Qt::UTC);
    if (!withDate)
        return t.toString(QStringLiteral("HH:mm:ss"));
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.")) + QString::number(t.time().msec() / 100);
}

void ReplayControl::setActive(bool on)
{
    // Runs before the equality check below, so a second load during a running replay also starts
    // with an empty range and no ping.
    if (on) {
        m_seeking = false;
        m_pingCount = m_firstUs = m_lastUs = m_timeUs = 0;
        m_ping = -1;
        m_indexing = true;
        m_atEnd = false;
        emit rangeChanged();
        emit positionChanged();
    }
    if (m_active == on)
        return;
    m_active = on;
    if (!on)
        m_playing = false;
    emit stateChanged();
}

void ReplayControl::fPlay()
{
    if (m_loader)
        m_loader->play();
}

void ReplayControl::fPause()
{
    if (m_loader)
        m_loader->pause();
}

void ReplayControl::fTogglePlay()
{
    if (m_playing)
        fPause();
    else
        fPlay();
}

void ReplayControl::fSetSpeed(double speed)
{
    if (!std::isfinite(speed))
        return;
    // Without a loader the limits are applied here: -3 becomes 0 (as fast as possible) and 0.5
    // becomes 1. setLoader() passes the result on.
    if (!m_loader) {
        m_speedChosen = true;
        const double s = speed > 0.0 ? std::clamp(speed, 1.0, FileLoader::kMaxSpeed) : 0.0;
        if (m_speed != s) {
            m_speed = s;
            emit stateChanged();
        }
        return;
    }
    m_loader->setSpeed(speed);
    // Shown at once, also while no replay runs (it is the next load's speed).
    if (m_speed != m_loader->speed()) {
        m_speed = m_loader->speed();
        emit stateChanged();
    }
}

void ReplayControl::fSeekTimeMs(double ms)
{
    if (!m_loader || !std::isfinite(ms))
        return;
    // The loader counts in microseconds: 1500.5 ms is sent as 1500500.
    m_loader->seekTime(qint64(std::llround(ms * 1000.0)));
    // A further seek while one is under way is still sent, but the flag has already been
    // announced.
    if (!m_seeking) {
        m_seeking = true;
        emit positionChanged();
    }
}

void ReplayControl::onSought()
{
    if (!m_seeking)
        return;
    m_seeking = false;
    emit positionChanged();
}

void ReplayControl::fStep(int pings)
{
    if (m_loader && pings != 0)
        m_loader->step(pings);
}

void ReplayControl::onState(bool playing, double speed, bool atEnd)
{
    // A report can still arrive after the replay was ended; it must not bring the bar back to a
    // playing state.
    if (!m_active)
        return;
    m_playing = playing;
    m_speed = speed;
    m_atEnd = atEnd;
    emit stateChanged();
}

void ReplayControl::onIndex(qint64 pings, qint64 firstUs, qint64 lastUs, bool whole)
{
    if (!m_active)
        return;
    m_pingCount = pings;
    m_firstUs = firstUs;
    m_lastUs = lastUs;
    m_indexing = !whole;
    emit rangeChanged();
}

void ReplayControl::onPosition(qint64 ping, qint64 timeUs)
{
    // A negative ping means no ping, so the last position shown is kept.
    if (!m_active || ping < 0)
        return;
    m_ping = ping;
    m_timeUs = timeUs;
    emit positionChanged();
}
