#pragma once
// Base of every looping worker: owns one std::thread that calls run() until stop().
// Workers are QObjects that inherit this as a second base.

#include <atomic>
#include <memory>
#include <thread>

class WhileThread
{
public:
    WhileThread() = default;
    virtual ~WhileThread();

    WhileThread(const WhileThread&) = delete;
    WhileThread& operator=(const WhileThread&) = delete;

    // Sets the running flag and starts a new thread on run(). Call stop() first
    // when the worker may already be running.
    virtual void start();
    // Clears the running flag and joins the thread, if any. Safe to call any
    // number of times; never from the worker thread itself.
    virtual void stop();

    bool isRunning() const { return m_running.load(); }
    // Id of the current worker thread, or a default id while idle (used by tests
    // and diagnostics to tell one thread from the next).
    std::thread::id threadId() const;

    // Sleeps the calling thread for a whole number of milliseconds on the steady clock.
    static void msleep(int ms);

protected:
    // The loop body: repeat while m_running is true, never blocking longer than a
    // short bound so that stop() returns promptly.
    virtual void run() = 0;

    std::atomic<bool> m_running{false};

private:
    std::unique_ptr<std::thread> m_thread;
};
