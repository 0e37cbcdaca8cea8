/*
 * Turns sampled counters into the rates and ages the getters return, using only the times the
 * caller passes in. update() and updateRecording() each feed a history of points that rateOver()
 * trims and averages, while a GPS fix just stores its time and later update() calls age it.
 */
#include "showClass/StatusMonitor.h"

#include <algorithm>

StatusMonitor::StatusMonitor(QObject* parent) : QObject(parent) {}

double StatusMonitor::rateOver(std::deque<Point>& history, qint64 nowMs, double value)
{
    history.push_back({nowMs, value});
    // The front goes only once the point after it is a full window old, so the span does not
    // shrink below 5 s. With samples every 500 ms, the one at 5500 ms drops the point at 0 and
    // measures from 500.
    while (history.size() > 2 && nowMs - history[1].t >= kRateWindowMs)
        history.pop_front();
    const Point& first = history.front();
    const qint64 span = nowMs - first.t;
    if (span <= 0 || value < first.v)
        return 0.0;
    return (value - first.v) * 1000.0 / double(span);
}

void StatusMonitor::update(const Sample& s)
{
    // The flag starts out true, so the first sample also starts the silence clock.
    // fRestartLinkClock() has no time at hand and leaves it to the next sample.
    if (m_restartPending || (m_haveSample && s.frames != m_last.frames)) {
        m_lastFrameMs = s.nowMs;
        m_restartPending = false;
    }
    m_haveSample = true;
    m_last = s;
    m_secondsSinceFrame = double(s.nowMs - m_lastFrameMs) / 1000.0;
    m_pingRate = rateOver(m_frameHistory, s.nowMs, double(s.frames));
    // Nothing for longer than two ping periods (and at least a second): the rate
    // is 0 now, not the window's average fading out.
    if (m_pingRate > 0 && m_secondsSinceFrame > std::max(1.0, 2.0 / m_pingRate))
        m_pingRate = 0.0;
    if (m_lastFixMs >= 0)
        m_gpsFixAge = double(s.nowMs - m_lastFixMs) / 1000.0;
    emit statusChanged();
}

void StatusMonitor::updateRecording(qint64 nowMs, bool recording, qint64 bytes, qint64 freeBytes)
{
    if (recording && !m_recording) {
        m_recordingStartMs = nowMs;
        // Points of the previous recording would distort the new one's rate.
        m_bytesHistory.clear();
    }
    m_recording = recording;
    m_freeDiskBytes = freeBytes;
    if (recording) {
        m_recordedBytes = bytes;
        m_recordingSeconds = double(nowMs - m_recordingStartMs) / 1000.0;
        m_recordingRate = rateOver(m_bytesHistory, nowMs, double(bytes));
    } else {
        m_recordingRate = 0.0;
    }
    emit statusChanged();
}

void StatusMonitor::noteGpsFix(qint64 nowMs, qint64 utcMs)
{
    m_lastFixMs = nowMs;
    m_lastFixUtcMs = utcMs;
    m_gpsFixAge = 0.0;
    emit statusChanged();
}

void StatusMonitor::clearGpsFix()
{
    m_lastFixMs = -1;
    m_lastFixUtcMs = -1;
    m_gpsFixAge = -1.0;
    emit statusChanged();
}

void StatusMonitor::fRestartLinkClock()
{
    m_restartPending = true;
    m_secondsSinceFrame = 0.0;
    emit statusChanged();
}
