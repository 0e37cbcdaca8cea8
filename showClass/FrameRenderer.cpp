#include "showClass/FrameRenderer.h"

#include "processClass/DrawingEngine.h"

FrameRenderer::FrameRenderer(DrawingEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_thread([this] { run(); })
{
}

FrameRenderer::~FrameRenderer()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool FrameRenderer::start(const Job& job)
{
    if (m_out)
        return false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_job = job;
        m_queued = true;
        m_done = false;
    }
    m_out = true;
    m_wake.notify_one();
    return true;
}

bool FrameRenderer::done() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_done;
}

bool FrameRenderer::take(Job& out)
{
    if (!m_out)
        return false;
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_done)
        return false;
    out = m_job;
    m_done = false;
    m_out = false;
    return true;
}

void FrameRenderer::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_queued; });
        if (m_stop)
            return;
        m_queued = false;
        // The record is the thread's until `done` is published: render without the lock.
        Job& job = m_job;
        lock.unlock();
        if (m_engine) {
            if (job.view.waterfall)
                m_engine->renderWaterfall(job.params);
            else
                m_engine->renderAt(job.params, job.view.topPath, job.view.panAcross, job.view.downscanPan,
                                   job.view.scale);
        }
        lock.lock();
        m_done = true;
        lock.unlock();
        emit finished();
        lock.lock();
    }
}
