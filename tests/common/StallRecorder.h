#pragma once
// Records the longest gap between ticks of a fast timer on the thread that owns it:
// while the event loop turns freely the gaps stay near the interval, and any wait
// on that thread shows up as one long gap.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class StallRecorder : public QObject
{
public:
    explicit StallRecorder(int intervalMs = 5)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            if (gap > m_longest)
                m_longest = gap;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    // Longest gap in milliseconds since start(), the current one included.
    qint64 longestMs() const { return std::max(m_longest, m_clock.isValid() ? m_clock.elapsed() : 0); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
