#include "processClass/DbPartWriter.h"

#include <QFile>

#include <algorithm>

DbPartWriter::DbPartWriter(int packetSize) : m_packetSize(std::max(1, packetSize)) {}

DbPartWriter::~DbPartWriter()
{
    finish();
}

void DbPartWriter::start(std::unique_ptr<QFile> firstPart)
{
    finish();
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.clear();
    m_queuedBytes = 0;
    m_finishing = false;
    m_failure.clear();
    m_failed.store(false);
    m_file = std::move(firstPart);
    m_running = true;
    m_thread = std::thread(&DbPartWriter::run, this);
}

void DbPartWriter::write(ByteBlock&& block)
{
    if (block.empty())
        return;
    std::unique_lock<std::mutex> guard(m_lock);
    m_room.wait(guard, [this] { return m_queuedBytes < kQueueLimitBytes || m_failed.load() || !m_running; });
    if (m_failed.load() || !m_running)
        return;
    m_queuedBytes += block.size();
    m_jobs.push_back({std::move(block), QString()});
    m_wake.notify_one();
}

void DbPartWriter::openPart(const QString& name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_jobs.push_back({{}, name});
    m_wake.notify_one();
}

void DbPartWriter::finish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finishing = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
    m_room.notify_all();
}

QString DbPartWriter::failure() const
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

void DbPartWriter::setFailure(const QString& file, const QString& why)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_failed.load())
        return;
    m_failure = file + QStringLiteral("（") + why + QStringLiteral("）");
    m_failed.store(true);
    m_jobs.clear();
    m_queuedBytes = 0;
    m_room.notify_all();
}

void DbPartWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return !m_jobs.empty() || m_finishing; });
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (m_failed.load())
            continue;
        if (!job.openName.isEmpty()) {
            if (m_file)
                m_file->close();
            auto next = std::make_unique<QFile>(job.openName);
            if (!next->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
                setFailure(job.openName, next->errorString());
                m_file.reset();
                continue;
            }
            m_file = std::move(next);
            continue;
        }
        bool ok = false;
        QString why;
        if (m_file) {
            const qint64 before = m_file->pos();
            ok = m_file->write(reinterpret_cast<const char*>(job.bytes.data()), qint64(job.bytes.size()))
                 == qint64(job.bytes.size());
            if (!ok) {
                why = m_file->errorString();
                // Keep what reached the disk up to the last whole packet, so readers
                // see no torn packet (the last frame may lack its later packets).
                const qint64 landed = std::max<qint64>(0, m_file->size() - before);
                m_file->resize(before + landed / m_packetSize * m_packetSize);
            }
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_queuedBytes -= std::min(m_queuedBytes, job.bytes.size());
            if (m_spares.size() < 8)
                m_spares.push_back(std::move(job.bytes));
            m_room.notify_all();
        }
        if (!ok)
            setFailure(m_file ? m_file->fileName() : QString(), why.isEmpty() ? QStringLiteral("no file") : why);
    }
    if (m_file) {
        m_file->close();
        // A file system may report a failed write only when the file is closed.
        if (m_file->error() != QFileDevice::NoError && !m_failed.load())
            setFailure(m_file->fileName(), m_file->errorString());
        m_file.reset();
    }
}
