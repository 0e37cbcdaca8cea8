#pragma once
// Reads GeoTIFF images for the map's image layer on a thread of its own, so the
// UI thread never waits for a file: one read at a time, a newer request replaces
// one still waiting and asks the running one to give up. Results come back
// through `finished`, queued to the loader's own thread (the UI thread).

#include "survey/GeoTiffImage.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class MapImageLoader : public QObject
{
    Q_OBJECT
public:
    struct Job {
        quint64 ticket = 0;    // the caller's number for the request
        QString path;
        GeoTiffImage::Request request;
        bool detail = false;   // a sharper read of part of the image shown
    };
    struct Result {
        Job job;
        GeoTiffImage image;    // null on failure
        QString error;
    };

    explicit MapImageLoader(QObject* parent = nullptr);
    // Stops the running read and waits for the thread.
    ~MapImageLoader() override;

    // Queues `job`; a waiting job of the same kind (whole image or detail) is
    // replaced, and a running one of that kind asked to stop.
    void request(const Job& job);
    // Results in the order the reads ended; taken once.
    bool take(Result& out);
    // The thread that ran the last read (to prove it is not the UI thread).
    std::thread::id lastReadThread() const;

signals:
    void finished();

private:
    void run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_waiting;
    std::deque<Result> m_done;
    bool m_runningDetail = false;
    bool m_running = false;
    bool m_stop = false;
    std::atomic<bool> m_cancel{false};
    std::thread::id m_lastThread;
    std::thread m_thread;
};
