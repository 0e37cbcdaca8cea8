/*
 * Renders one job at a time on a dedicated thread and colours the 8-bit results into RGB32 images.
 * start() copies the job into m_job and wakes run(), which draws through the engine, applies the
 * palettes, publishes m_done and emits finished(); take() then copies the record out and lets the
 * next start() through.
 */
#include "showClass/FrameRenderer.h"

#include "processClass/DrawingEngine.h"

namespace {

// `out` becomes the w x h image `src` shows through `colours`; a null image when
// there is nothing to colour. Reuses out's pixels when the size fits.
void colourImage(const uint8_t* src, int w, int h, bool enabled, const QList<QRgb>& colours, QImage& out)
{
    if (!enabled || !src || w <= 0 || h <= 0 || colours.isEmpty()) {
        out = QImage();
        return;
    }
    // A full 256-entry table spares the inner loop a bounds check. Values past the palette's end
    // become opaque black: with 64 colours, sample 200 maps to 0xff000000.
    QRgb lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = (i < colours.size() ? colours[i] : 0u) | 0xff000000u;
    if (out.width() != w || out.height() != h || out.format() != QImage::Format_RGB32)
        out = QImage(w, h, QImage::Format_RGB32);
    if (out.isNull())
        return;   // no memory for it: the item paints the 8-bit image instead
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * size_t(w);
        // scanLine() detaches pixels still shared with another QImage copy, so an image held
        // elsewhere is not overwritten.
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            d[x] = lut[s[x]];
    }
}

} // namespace

// m_thread is declared last in the class, so the mutex, condition variable and flags exist before
// run() first uses them.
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
        // Tested before the job, so a job still queued at destruction is dropped unrendered.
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
        const RenderParams& p = job.params;
        colourImage(p.sidescanBuffer, p.sidescanWidth, p.sidescanHeight, p.sidescanEnabled, job.sideColours,
                    job.sideImage);
        colourImage(p.downscanBuffer, p.downscanWidth, p.downscanHeight, p.downscanEnabled, job.downColours,
                    job.downImage);
        lock.lock();
        m_done = true;
        lock.unlock();
        // Emitted unlocked: a directly connected slot that calls done() would otherwise deadlock
        // on m_lock.
        emit finished();
        lock.lock();
    }
}
