// ctest-labels: tsan
// Looping worker base: start/stop life cycle and joining on destruction.
#include "processClass/WhileThread.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>

namespace {
class CountingWorker : public WhileThread
{
public:
    explicit CountingWorker(std::atomic<int>* exits = nullptr) : m_exits(exits) {}
    ~CountingWorker() override { stop(); }
    std::atomic<int> passes{0};

protected:
    void run() override
    {
        while (m_running.load()) {
            ++passes;
            msleep(1);
        }
        if (m_exits)
            ++*m_exits;
    }

private:
    std::atomic<int>* m_exits;
};
} // namespace

class TstWhileThread : public QObject
{
    Q_OBJECT
private slots:
    void stopNeverStarted()
    {
        CountingWorker w;
        // stop() has no thread to join: it returns (a hang fails the bounded wait).
        auto stopped = std::async(std::launch::async, [&w] {
            w.stop();
            w.stop();
        });
        QVERIFY(stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        QVERIFY(!w.isRunning());
        QCOMPARE(w.threadId(), std::thread::id());
    }

    void restartGivesFreshThread()
    {
        std::atomic<int> exits{0};
        CountingWorker w(&exits);
        w.start();
        QVERIFY(w.isRunning());
        QTRY_VERIFY(w.passes.load() > 0);
        const std::thread::id first = w.threadId();
        w.stop();
        QCOMPARE(exits.load(), 1);   // the first thread ran to its end (joined)
        QCOMPARE(w.threadId(), std::thread::id());
        const int before = w.passes.load();
        w.start();
        QTRY_VERIFY(w.passes.load() > before);
        QVERIFY(w.threadId() != std::thread::id());
        QVERIFY(w.threadId() != first || exits.load() == 1);
        w.stop();
        QCOMPARE(exits.load(), 2);
    }

    void destroyingRunningWorkerJoins()
    {
        std::atomic<int> exits{0};
        {
            CountingWorker w(&exits);
            w.start();
            QTRY_VERIFY(w.passes.load() > 0);
        }
        QCOMPARE(exits.load(), 1);
    }

    // No sleep at all for a count that is not positive: a negative one taken as a
    // huge unsigned count would hang here until the test's time-out.
    void nonPositiveSleepReturns()
    {
        WhileThread::msleep(0);
        WhileThread::msleep(-5);
        WhileThread::msleep(std::numeric_limits<int>::min());
    }
};

QTEST_GUILESS_MAIN(TstWhileThread)
#include "tst_whilethread.moc"
