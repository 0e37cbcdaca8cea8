#pragma once
// Fixed ring of sonar packets between the data receiver (the only writer) and two
// independent readers: the frame processor and the recorder. Each reader has its
// own position and lock, so the two never wait for each other.
//
// A reader that falls a whole ring behind does not silently lose data: before the
// writer overwrites a slot that a reader has not taken yet, that reader's oldest
// packet is dropped (its position moves on) and its overrun counter grows by one.
// A reader copies its slot out while holding its lock and the writer checks that
// lock before it reuses a slot, so a slot is never copied while it is overwritten.
//
// For the processing reader the writer first waits a short while (20 ms by default)
// for a free slot: 200 slots last under 2 ms at full line rate, less than one
// scheduling hiccup of the processing thread, while the socket's receive buffer
// behind the writer holds tens of milliseconds. A reader that lets such a wait run
// out is treated as stalled and overwritten without waiting until it takes again,
// so a dead reader cannot slow the writer down.
//
// The recording reader may be given a deeper share of the ring (recordingSlots):
// the storage then holds that many packets, the processing reader still sees
// only the last slotCount of them, and the recorder can fall that far behind
// before it loses anything. The recorder never makes the writer wait: a
// recording must never slow the display path down.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class PacketRing
{
public:
    enum Reader { Processing = 0, Recording = 1 };
    static constexpr int kReaderCount = 2;
    static constexpr int kDefaultSlotCount = 200;
    // Depth of the recorder's share in the application: 0.4 s at 20,000 packets/s,
    // time enough for a recorder thread kept off a busy core (8 MiB).
    static constexpr int kApplicationRecordingSlots = 8192;

    // slotSize <= 0 means the process-wide packet length (packetSize).
    // recordingSlots: packets the recording reader may fall behind before it loses
    // one; values below slotCount mean slotCount.
    explicit PacketRing(int slotCount = kDefaultSlotCount, int slotSize = 0, int recordingSlots = 0);

    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    int slotCount() const { return m_slotCount; }
    int recordingSlots() const { return m_storageSlots; }
    int slotSize() const { return m_slotSize; }

    // Copies one packet into the next slot. A shorter packet is padded with zeros to
    // the slot size, a longer one is cut to it.
    void push(const void* packet, size_t length);

    // Whether the reader has a packet it has not taken yet.
    bool hasPacket(Reader reader) const;
    // Number of packets waiting for the reader (0 to slotCount).
    int pending(Reader reader) const;

    // Copies the reader's next packet into dest (at most destSize bytes, the rest
    // of dest beyond the slot size is left alone) and moves the reader on.
    // Returns false when the reader has nothing to take.
    bool take(Reader reader, void* dest, size_t destSize);

    // Lets a new recording start with the next packet that arrives: the recording
    // position jumps to the write position and its overrun counter restarts, since
    // packets that went by while nobody recorded were never meant to be recorded.
    // Returns the number of packets pushed before that position.
    uint64_t resetReader();

    // Longest time push() waits for the reader to free a slot before overwriting its
    // oldest packet; 0 never waits. Defaults: processing 20 ms, recording 0. The
    // recording reader never makes the writer wait (the call is ignored for it).
    void setMaxWriterWait(Reader reader, int milliseconds);

    // Packets overwritten before the reader took them. Readable from any thread.
    uint64_t overrunCount(Reader reader) const;
    // Packets pushed since construction.
    uint64_t pushedCount() const { return m_written.load(std::memory_order_acquire); }

private:
    struct ReaderState {
        mutable std::mutex lock;
        std::condition_variable slotFreed;   // signalled by take() while the writer waits
        uint64_t position = 0;               // packets taken or dropped, guarded by lock
        int maxWaitMs = 0;                   // guarded by lock
        bool writerWaiting = false;          // guarded by lock
        bool stalled = false;                // a wait ran out; cleared by the next take
        std::atomic<uint64_t> overruns{0};
        uint64_t capacity = 0;               // packets the reader may fall behind
    };

    uint8_t* slot(uint64_t count) { return m_storage.data() + (count % m_storageSlots) * m_slotSize; }
    const uint8_t* slot(uint64_t count) const
    {
        return m_storage.data() + (count % m_storageSlots) * m_slotSize;
    }

    const int m_slotCount;
    const int m_storageSlots;
    const int m_slotSize;
    std::vector<uint8_t> m_storage;
    // Packets pushed; written under every reader's lock, so a reader holding its own
    // lock sees a stable value. Atomic only so pushedCount() can read it lock-free.
    std::atomic<uint64_t> m_written{0};
    ReaderState m_readers[kReaderCount];
};
