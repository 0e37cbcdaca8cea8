#pragma once
// One rendering thread for the two sonar views. The display manager hands it a
// private render record whose buffers are the views' back buffers; the thread
// renders into them with the drawing engine while the UI thread keeps painting
// the front buffers, and reports the finished record through a queued signal.
//
// Hand-over: start() and take() are called on the UI thread only. Between a
// start() and the take() that returns its record, the record and its buffers
// belong to the rendering thread and the UI thread does not touch them; the
// lock taken in both calls (and by the thread around the job) orders every
// write before the other side's reads. One job at a time: start() is refused
// while a record is out.

#include "processClass/RenderParams.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRgb>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class DrawingEngine;

class FrameRenderer : public QObject
{
    Q_OBJECT
public:
    // What to draw: the newest history (waterfall) or a positioned view.
    struct View {
        bool waterfall = true;
        double topPath = 0.0;
        double panAcross = 0.0;
        double downscanPan = 0.0;
        double scale = 0.0;
    };
    struct Job {
        RenderParams params;   // in: view settings and back buffers; out: the rendered view
        View view;
        uint64_t generation = 0;   // the caller's data generation when the job started
        // The palettes the items paint with: after rendering, the thread colours each
        // image through its palette (out: RGB32 images), so that painting is a plain
        // copy. The images are handed back and forth to be reused frame after frame.
        QList<QRgb> sideColours, downColours;
        int sideColourName = -1, downColourName = -1;
        QImage sideImage, downImage;
    };

    explicit FrameRenderer(DrawingEngine* engine, QObject* parent = nullptr);
    // Waits for a running job to end, then stops the thread.
    ~FrameRenderer() override;

    // True from start() until take() returned the job's record.
    bool busy() const { return m_out; }
    // Starts rendering `job`; false (nothing started) while an earlier job is out.
    bool start(const Job& job);
    // True once the job started last has been rendered (before take()).
    bool done() const;
    // The finished job, once `finished` was signalled; false while it still renders.
    bool take(Job& out);

signals:
    // Emitted on the rendering thread when a job ends; connect it queued.
    void finished();

private:
    void run();

    DrawingEngine* const m_engine;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Job m_job;               // guarded by m_lock outside a rendering
    bool m_queued = false;   // a job waits for the thread
    bool m_done = false;     // the job has been rendered
    bool m_stop = false;
    bool m_out = false;      // UI thread only
    std::thread m_thread;
};
