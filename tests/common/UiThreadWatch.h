#pragma once
// Shows that a thread (the UI thread: the one that makes the watch) never waited
// on the sonar: while a watch lives, every socket wait, blocking socket call and
// command exchange (net::blocking) and every sleep longer than 10 ms is counted
// by the thread that made it. A test asserts that none ran on the watched thread
// and that the device calls did happen (on the workers).
//
// Sleeps are caught by this library's own nanosleep and clock_nanosleep, which
// take the place of the C library's in a test program; the test harness's own
// waits (QTest::qWait, qWaitFor) sleep in 10 ms slices, so those are left out.

#include <QString>

#include <thread>

class UiThreadWatch
{
public:
    UiThreadWatch();
    ~UiThreadWatch();
    UiThreadWatch(const UiThreadWatch&) = delete;
    UiThreadWatch& operator=(const UiThreadWatch&) = delete;

    // Calls on the watched thread since the watch began; empty when none.
    QString callsOnWatchedThread() const;
    // Device calls and sleeps counted on every thread.
    quint64 allCalls() const;
};
