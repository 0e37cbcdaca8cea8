/*
 * Remakes one mosaic on a worker thread whenever the list of closed parts has grown. partClosed
 * adds a path and wakes run, which copies the list, works without the lock, then records how many
 * parts it took and wakes finish. m_lock guards the list, the count, the flags and the last
 * report; m_keepGoing is atomic because it is also used without the lock.
 */
#include "MosaicUpdater.h"

// m_thread is declared last in the class, so the lock, conditions and flags exist before run uses
// them.
MosaicUpdater::MosaicUpdater(const SurveyMosaic::Options& base, std::function<void(const QString&)> log)
    : m_base(base), m_log(std::move(log)), m_thread([this] { run(); })
{
}

MosaicUpdater::~MosaicUpdater()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    abandon();
    m_wake.notify_all();
    m_thread.join();
}

void MosaicUpdater::partClosed(const QString& path)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_parts.contains(path))
            m_parts << path;
    }
    m_wake.notify_all();
}

void MosaicUpdater::abandon()
{
    m_keepGoing.store(false);
}

bool MosaicUpdater::upToDate()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return !m_busy && (m_partsInProduct == m_parts.size() || !m_keepGoing.load());
}

SurveyMosaic::Report MosaicUpdater::finish()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this] { return !m_busy && (m_partsInProduct == m_parts.size() || !m_keepGoing.load()); });
    SurveyMosaic::Report r = m_last;
    if (m_partsInProduct < m_parts.size()) {
        // Abandoned before the last parts were in.
        r.ok = false;
        r.stopped = true;
    }
    return r;
}

void MosaicUpdater::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (m_partsInProduct < m_parts.size() && m_keepGoing.load()); });
        if (m_stop)
            return;
        SurveyMosaic::Options o = m_base;
        o.files = m_parts;
        m_busy = true;
        lock.unlock();
        const SurveyMosaic::Report r = SurveyMosaic::run(o, m_keepGoing);
        if (m_log) {
            if (r.ok)
                m_log(QStringLiteral("mosaic %1 updated: %2 parts, %3 pings, %4x%5 pixels at %6 m, EPSG:%7")
                          .arg(o.out)
                          .arg(o.files.size())
                          .arg(r.pingsUsed)
                          .arg(r.width)
                          .arg(r.height)
                          .arg(r.resolution)
                          .arg(r.epsg));
            else if (r.stopped)
                m_log(QStringLiteral("mosaic %1 not updated: stopped").arg(o.out));
            else
                m_log(QStringLiteral("mosaic %1 not updated: %2").arg(o.out, r.error));
        }
        lock.lock();
        m_busy = false;
        // The count is that of the copy, not of m_parts: if 2 parts were taken and a third closed
        // meanwhile, 2 < 3 sends the loop round again.
        m_partsInProduct = int(o.files.size());
        m_last = r;
        m_idle.notify_all();
    }
}
