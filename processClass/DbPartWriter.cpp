/*
 * Moves recorded blocks to disk through one job queue, which write and openPart fill and the
 * thread launched by start empties. Both kinds of job share that queue, so a block goes to the
 * part that was current when it was queued. m_lock guards the queue, its byte count, the spare
 * buffers and the failure; it is not held during disk calls, so callers need not wait for the
 * medium. A failure empties the queue and stays set until the next start.
 */
#include "processClass/DbPartWriter.h"

#include "processClass/RecordingName.h"

#include <QFile>

#include <algorithm>

// At least 1, because writeAll divides by it after a short write.
DbPartWriter::DbPartWriter(int packetSize) : m_packetSize(std::max(1, packetSize)) {}

DbPartWriter::~DbPartWriter()
{
    finish();
}

void DbPartWriter::start(std::unique_ptr<QFile> firstPart)
{
    // Drains and joins an earlier recording first: assigning to m_thread while it is still
    // joinable would terminate the program.
    finish();
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.clear();
    m_queuedBytes = 0;
    m_finishing = false;
    m_failure = Failure();
    m_failed.store(false);
    m_bytesWritten.store(0);
    m_paceUntil = std::chrono::steady_clock::now();
    m_file = std::move(firstPart);
    m_running = true;
    m_thread = std::thread(&DbPartWriter::run, this);
}

bool DbPartWriter::write(ByteBlock& block)
{
    if (block.empty())
        return true;
    std::lock_guard<std::mutex> guard(m_lock);
    // Taking the larger of limit and block lets an oversized block into an empty queue: with a
    // limit of 64 and a block of 80, 0 + 80 passes but 1 + 80 is refused.
    if (m_failed.load() || !m_running || m_queuedBytes + block.size() > std::max(m_queueLimit, block.size()))
        return false;
    m_queuedBytes += block.size();
    m_jobs.push_back({std::move(block), QString()});
    block = ByteBlock();
    m_wake.notify_one();
    return true;
}

void DbPartWriter::openPart(const QString& name, int partNumber)
{
    // Adds nothing to m_queuedBytes, so a part change is queued even when there is no room for
    // blocks.
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.push_back({{}, name, partNumber});
    m_wake.notify_one();
}

void DbPartWriter::setPartEvents(std::function<void(const QString&)> opened, std::function<void(const QString&)> closed)
{
    // The writer thread calls these functions without a lock, so it must have ended before they
    // are replaced. Setting them therefore ends a running recording.
    finish();
    m_onOpened = std::move(opened);
    m_onClosed = std::move(closed);
}

void DbPartWriter::finish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finishing = true;
        m_wake.notify_one();
    }
    // Joined without m_lock, which run needs to take the remaining jobs. A part callback must not
    // call finish, or the thread would join itself.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
}

DbPartWriter::Failure DbPartWriter::failure() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failure;
}

ByteBlock DbPartWriter::spareBuffer()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_spares.empty())
        return {};
    ByteBlock b = std::move(m_spares.back());
    m_spares.pop_back();
    b.clear();
    return b;
}

void DbPartWriter::setQueueLimitBytes(size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queueLimit = bytes;
}

void DbPartWriter::setRateLimit(double bytesPerSecond)
{
    m_rateLimit.store(bytesPerSecond > 0.0 ? bytesPerSecond : 0.0);
}

void DbPartWriter::failNextClose(const QString& reason, bool diskFull)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closeFaultAs = Failure{QString(), reason, diskFull};
    m_closeFault.store(true);
}

void DbPartWriter::setFailure(const QString& file, const QString& why, bool diskFull)
{
    // Takes the non-recursive m_lock itself, so callers must not hold it.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_failed.load())
        return;
    m_failure = Failure{file, why, diskFull};
    m_failed.store(true);
    m_jobs.clear();
    m_queuedBytes = 0;
}

void DbPartWriter::pace(size_t bytes)
{
    const double rate = m_rateLimit.load();
    if (rate <= 0.0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Starting from now at the earliest keeps idle time from building up credit. At 1,000,000
    // bytes per second, a block of 500,000 moves the deadline on by 0.5 s.
    m_paceUntil = std::max(m_paceUntil, now)
                  + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(double(bytes) / rate));
    std::this_thread::sleep_until(m_paceUntil);
}

// A write that stops short (a full medium takes what fits) is retried with the
// rest: the retry fails outright and so carries the system's reason, which a
// short write does not.
bool DbPartWriter::writeAll(const uint8_t* data, size_t size)
{
    const qint64 before = m_file->pos();
    size_t done = 0;
    while (done < size) {
        const qint64 n = m_file->write(reinterpret_cast<const char*>(data + done), qint64(size - done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done == size) {
        m_bytesWritten.fetch_add(size, std::memory_order_relaxed);
        return true;
    }
    // Error and text are read before resize, which can change them.
    const QFileDevice::FileError error = m_file->error();
    const QString why = m_file->errorString();
    // Keep what reached the disk up to the last whole packet, so readers see no
    // torn packet (the last frame may lack its later packets).
    const qint64 whole = qint64(done) / m_packetSize * m_packetSize;
    // With packets of 1000 bytes and 2500 written, the file is cut to 2000 past the block's start.
    m_file->resize(before + whole);
    m_bytesWritten.fetch_add(uint64_t(whole), std::memory_order_relaxed);
    setFailure(m_file->fileName(), why, error == QFileDevice::ResourceError);
    return false;
}

// A file system may report a failed write only when the file is closed.
bool DbPartWriter::closeFile()
{
    if (!m_file)
        return true;
    m_file->close();
    bool ok = m_file->error() == QFileDevice::NoError;
    if (!ok) {
        setFailure(m_file->fileName(), m_file->errorString(), m_file->error() == QFileDevice::ResourceError);
    } else if (m_closeFault.exchange(false)) {
        Failure injected;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            injected = m_closeFaultAs;
        }
        setFailure(m_file->fileName(), injected.reason, injected.diskFull);
        ok = false;
    }
    const QString name = m_file->fileName();
    m_file.reset();
    if (m_onClosed)
        m_onClosed(name);
    return ok;
}

void DbPartWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return !m_jobs.empty() || m_finishing; });
            // Empty here means finishing, so queued jobs are done before the thread ends.
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Only openPart can queue after a failure, as write refuses then, so no byte count needs
        // lowering.
        if (m_failed.load())
            continue;
        if (!job.openName.isEmpty()) {
            // A part that did not close cleanly may have lost data: that ends the
            // recording like a failed write.
            if (!closeFile())
                continue;
            auto next = std::make_unique<QFile>();
            QString name = job.openName;
            RecordingName::Create made = RecordingName::createPart(*next, name);
            // Only a taken name moves on to the next number; with partNumber 2 it tries 3 to 1001,
            // then gives up.
            for (int n = job.partNumber + 1; made == RecordingName::Create::Taken && n < job.partNumber + 1000; ++n) {
                name = RecordingName::partName(name, n);
                made = RecordingName::createPart(*next, name);
            }
            if (made != RecordingName::Create::Opened) {
                const bool full = made == RecordingName::Create::Failed && next->error() == QFileDevice::ResourceError;
                setFailure(name, made == RecordingName::Create::Taken ? QStringLiteral("File exists") : next->errorString(),
                           full);
                continue;
            }
            if (m_onOpened)
                m_onOpened(name);
            m_file = std::move(next);
            continue;
        }
        pace(job.bytes.size());
        if (m_file)
            writeAll(job.bytes.data(), job.bytes.size());
        else
            setFailure(QString(), QStringLiteral("no file"), false);
        std::lock_guard<std::mutex> guard(m_lock);
        // A failure in writeAll has already zeroed the count, so the min keeps the unsigned
        // subtraction from wrapping.
        m_queuedBytes -= std::min(m_queuedBytes, job.bytes.size());
        if (m_spares.size() < 8)
            m_spares.push_back(std::move(job.bytes));
    }
    // Runs before finish returns, so a failure of the last close shows in failed() by then.
    closeFile();
}
