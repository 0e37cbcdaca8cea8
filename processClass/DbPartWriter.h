#pragma once
// The recorder's disk side: a thread that writes blocks of whole frames to the
// current DB part and opens the next part when told, in the order it is told.
// The recorder's ring reader hands blocks over and goes straight back to the
// ring, so a disk that stalls for a moment (a USB drive, a busy file system)
// does not make the ring overrun; only a disk slower than the sonar for longer
// than the queue lasts does.
//
// The first failure (a write that does not complete, a part that cannot be
// opened) is kept; later jobs are discarded and the recorder ends the recording.

#include "processClass/ByteBlock.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;

class DbPartWriter
{
public:
    static constexpr size_t kQueueLimitBytes = 64u << 20;   // about 3 s at 20,000 packets/s

    explicit DbPartWriter(int packetSize);
    ~DbPartWriter();
    DbPartWriter(const DbPartWriter&) = delete;
    DbPartWriter& operator=(const DbPartWriter&) = delete;

    // Starts the thread with the first part, already open for writing.
    void start(std::unique_ptr<QFile> firstPart);
    // Queues a block for the current part; waits while the queue is over its limit.
    void write(ByteBlock&& block);
    // Queues closing the current part and opening `name` (truncated) as the next.
    void openPart(const QString& name);
    // Writes everything queued, closes the part and ends the thread.
    void finish();

    bool failed() const { return m_failed.load(); }
    // "file（reason）" of the first failure.
    QString failure() const;
    // An empty buffer with capacity, reused from written blocks when there is one.
    ByteBlock spareBuffer();

private:
    struct Job {
        ByteBlock bytes;
        QString openName;   // not empty: open this part instead of writing
    };
    void run();
    void setFailure(const QString& file, const QString& why);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;      // jobs arrived or finishing
    std::condition_variable m_room;      // queue shrank
    std::deque<Job> m_jobs;
    size_t m_queuedBytes = 0;
    bool m_finishing = false;
    bool m_running = false;
    std::vector<ByteBlock> m_spares;
    QString m_failure;
    std::atomic<bool> m_failed{false};
    const int m_packetSize;
    std::unique_ptr<QFile> m_file;       // used by the writer thread only
    std::thread m_thread;
};
