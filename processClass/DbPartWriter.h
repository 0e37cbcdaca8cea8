#pragma once
// The recorder's disk side: a thread that writes blocks of whole frames to the
// current DB part and opens the next part when told, in the order it is told.
// The recorder's ring reader hands blocks over and goes straight back to the
// ring, so a disk that stalls for a moment (a USB drive, a busy file system)
// costs nothing. A block that would take the queue over its limit is refused,
// never waited for: the recorder counts its packets as lost and the receiver and
// the display go on at full pace.
//
// The first failure (a write that does not complete, a part that cannot be
// opened or closed) is kept with the system's reason; later jobs are discarded
// and the recorder ends the recording.

#include "processClass/ByteBlock.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;

class DbPartWriter
{
public:
    static constexpr size_t kQueueLimitBytes = 64u << 20;   // about 3 s at 20,000 packets/s

    struct Failure {
        QString file;
        QString reason;          // the system's text for the failed call
        bool diskFull = false;   // no space left on the medium
    };

    explicit DbPartWriter(int packetSize);
    ~DbPartWriter();
    DbPartWriter(const DbPartWriter&) = delete;
    DbPartWriter& operator=(const DbPartWriter&) = delete;

    // Starts the thread with the first part, already open for writing.
    void start(std::unique_ptr<QFile> firstPart);
    // Queues a block for the current part and leaves `block` empty. False (and the
    // block untouched) when the queue has no room for it or the writer failed.
    bool write(ByteBlock& block);
    // Queues closing the current part and creating `name` as the next. The part
    // is created exclusively: when `name` is taken (by another program, in any
    // case of its letters) the next number is used, "x_2.DB" -> "x_3.DB".
    void openPart(const QString& name, int partNumber);
    // Called on the writer's thread with the real path of each part it creates,
    // and of each part it closes (the first part, handed to start, included).
    void setPartEvents(std::function<void(const QString&)> opened, std::function<void(const QString&)> closed);
    // Writes everything queued, closes the part and ends the thread.
    void finish();

    bool failed() const { return m_failed.load(); }
    Failure failure() const;
    // Bytes that reached the current recording's parts.
    uint64_t bytesWritten() const { return m_bytesWritten.load(std::memory_order_relaxed); }
    // An empty buffer with capacity, reused from written blocks when there is one.
    ByteBlock spareBuffer();

    // Room of the queue (kQueueLimitBytes unless changed).
    void setQueueLimitBytes(size_t bytes);
    // Test hook: holds the disk side to this many bytes per second (0: no limit),
    // as a slow medium would.
    void setRateLimit(double bytesPerSecond);
    // Test hook: the next close of a part reports a failure with this reason (as a
    // file system that reports a lost write only at close would), the part being
    // closed all the same.
    void failNextClose(const QString& reason, bool diskFull = false);

private:
    struct Job {
        ByteBlock bytes;
        QString openName;   // not empty: open this part instead of writing
        int partNumber = 0;
    };
    void run();
    void setFailure(const QString& file, const QString& why, bool diskFull);
    bool writeAll(const uint8_t* data, size_t size);
    bool closeFile();
    void pace(size_t bytes);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;      // jobs arrived or finishing
    std::deque<Job> m_jobs;
    size_t m_queuedBytes = 0;
    size_t m_queueLimit = kQueueLimitBytes;
    bool m_finishing = false;
    bool m_running = false;
    std::vector<ByteBlock> m_spares;
    Failure m_failure;
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_bytesWritten{0};
    std::atomic<double> m_rateLimit{0.0};
    std::atomic<bool> m_closeFault{false};
    Failure m_closeFaultAs;              // reason and kind; guarded by m_lock
    std::chrono::steady_clock::time_point m_paceUntil{};   // writer thread only
    const int m_packetSize;
    std::unique_ptr<QFile> m_file;       // used by the writer thread only
    std::function<void(const QString&)> m_onOpened;
    std::function<void(const QString&)> m_onClosed;
    std::thread m_thread;
};
