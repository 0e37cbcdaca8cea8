#pragma once
// Counts the ticks of a fast timer on the thread that owns it. A tick is handled
// only when that thread's event loop turns, so a tick seen while some condition
// still holds proves the thread was not held up for the whole of it.

#include <QObject>
#include <QTimer>
#include <QtTest>

#include <functional>

class UiTicker : public QObject
{
public:
    explicit UiTicker(int intervalMs = 10)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { ++m_ticks; });
        m_timer.start();
    }

    int ticks() const { return m_ticks; }

    // True when a tick is handled while `pending` still holds. Had the thread
    // waited until `pending` ended (on a device request, say), its first tick
    // would find `pending` over, and so would the check after it.
    bool tickedWhile(const std::function<bool()>& pending, int timeoutMs = 30000) const
    {
        if (!pending())
            return false;
        const int before = m_ticks;
        (void)QTest::qWaitFor([&] { return m_ticks > before || !pending(); }, timeoutMs);
        return m_ticks > before && pending();
    }

private:
    QTimer m_timer;
    int m_ticks = 0;
};
