#pragma once
// The survey mosaic of a recording that is still going on (`record --mosaic`):
// each closed part brings the mosaic of every part closed so far up to date, on
// a thread of its own so the recording's event loop never waits for it. A part
// that closes while a mosaic is being made is taken by the next one (one
// waiting update at most). The whole mosaic is made again each time, so gain
// normalisation and blending stay those of the whole survey; the product is
// replaced only when complete (SafeFile), so a reader always finds a whole one.

#include "survey/SurveyMosaic.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class MosaicUpdater
{
public:
    // `log` is called on the updater's thread, one line per update.
    MosaicUpdater(const SurveyMosaic::Options& base, std::function<void(const QString&)> log);
    // Abandons what is running (the old product stays) and joins the thread.
    ~MosaicUpdater();

    void partClosed(const QString& path);
    // True when every closed part is in the product (or it was abandoned) and
    // nothing runs.
    bool upToDate();
    // Waits until upToDate(); the last update's report.
    SurveyMosaic::Report finish();
    // The update running now gives up soon (the old product stays).
    void abandon();

private:
    void run();

    SurveyMosaic::Options m_base;
    std::function<void(const QString&)> m_log;
    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    QStringList m_parts;
    int m_partsInProduct = 0;   // parts the last finished update took
    bool m_busy = false;
    bool m_stop = false;
    std::atomic<bool> m_keepGoing{true};
    SurveyMosaic::Report m_last;
    std::thread m_thread;
};
