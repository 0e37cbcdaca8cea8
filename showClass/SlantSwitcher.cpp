/*
 * Runs one worker thread that sleeps until a request is posted, then calls the engine with the
 * lock released, so request() and busy() need not wait for a switch. One mutex guards the engine
 * pointer, the wanted state and the flags; m_wake signals new work and m_idle its end.
 */
#include "showClass/SlantSwitcher.h"

#include "processClass/DrawingEngine.h"

SlantSwitcher::SlantSwitcher(Done done) : m_done(std::move(done)), m_thread([this] { run(); }) {}

SlantSwitcher::~SlantSwitcher()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SlantSwitcher::request(DrawingEngine* engine, bool on)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_engine = engine;
        m_wanted = on;
        m_pending = engine != nullptr;
    }
    m_wake.notify_one();
}

void SlantSwitcher::detach()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_pending = false;
    m_engine = nullptr;
    // m_running stays true while m_done runs, so calling detach() from that callback would wait
    // for itself for ever.
    m_idle.wait(guard, [this] { return !m_running; });
}

bool SlantSwitcher::busy() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_pending || m_running;
}

void SlantSwitcher::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (m_stop)
            return;
        DrawingEngine* engine = m_engine;
        const bool on = m_wanted;
        m_pending = false;
        m_running = true;
        lock.unlock();
        engine->setSlantCorrection(on);
        if (m_done)
            m_done(on);
        lock.lock();
        m_running = false;
        m_idle.notify_all();
    }
}
