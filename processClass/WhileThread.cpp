#include "processClass/WhileThread.h"

#include <chrono>

WhileThread::~WhileThread()
{
    // A derived worker should already have been stopped by its owner (its members
    // are gone by now); this is the last guard so no thread outlives the object.
    WhileThread::stop();
}

void WhileThread::start()
{
    m_running.exchange(true);
    m_thread = std::make_unique<std::thread>([this] { run(); });
}

void WhileThread::stop()
{
    m_running.exchange(false);
    if (m_thread) {
        if (m_thread->joinable())
            m_thread->join();
        m_thread.reset();
    }
}

std::thread::id WhileThread::threadId() const
{
    return m_thread ? m_thread->get_id() : std::thread::id();
}

void WhileThread::msleep(int ms)
{
    if (ms <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::this_thread::sleep_until(until);
}
