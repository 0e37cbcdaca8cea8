/*
 * Runs one worker thread that reads queued images and hands the results back through a second
 * queue. request() and take() share both queues with run() under one lock, which is released
 * during the read itself so that callers don't wait for it. An atomic flag tells the running read
 * to give up.
 */
#include "map/MapImageLoader.h"

#include <algorithm>

// The thread is the last member declared, so the lock, queues and flags that run() uses exist
// before it starts.
MapImageLoader::MapImageLoader(QObject* parent) : QObject(parent), m_thread([this] { run(); }) {}

MapImageLoader::~MapImageLoader()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        m_waiting.clear();
    }
    m_cancel.store(true);
    m_wake.notify_all();
    m_thread.join();
}

void MapImageLoader::request(const Job& job)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                       [&](const Job& j) { return j.detail == job.detail || !job.detail; }),
                        m_waiting.end());
        // A new image makes any read under way useless; a new detail only the
        // detail being read.
        if (m_running && (!job.detail || m_runningDetail))
            m_cancel.store(true);
        m_waiting.push_back(job);
    }
    m_wake.notify_one();
}

bool MapImageLoader::take(Result& out)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_done.empty())
        return false;
    out = std::move(m_done.front());
    m_done.pop_front();
    return true;
}

std::thread::id MapImageLoader::lastReadThread() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_lastThread;
}

void MapImageLoader::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop)
            return;
        Result result;
        result.job = m_waiting.front();
        m_waiting.pop_front();
        m_running = true;
        m_runningDetail = result.job.detail;
        // Reset under the lock, together with m_running, so a request() that comes later finds the
        // read marked as running and its cancel isn't wiped out.
        m_cancel.store(false);
        lock.unlock();

        GeoTiffImage::Request request = result.job.request;
        request.cancel = &m_cancel;
        result.image = GeoTiffImage::load(result.job.path, &result.error, request);
        const bool cancelled = m_cancel.load();

        lock.lock();
        m_running = false;
        m_lastThread = std::this_thread::get_id();
        // A cancelled read leaves no result and no signal; the caller hears of the request that
        // replaced it.
        if (cancelled || m_stop)
            continue;
        m_done.push_back(std::move(result));
        // Released before the signal, since a directly connected slot that calls take() would
        // otherwise block on this lock.
        lock.unlock();
        emit finished();
        lock.lock();
    }
}
