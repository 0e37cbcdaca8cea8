#include "netClass/PacketRing.h"

#include "sdk/packageInfo.h"

#include <algorithm>
#include <chrono>
#include <cstring>

PacketRing::PacketRing(int slotCount, int slotSize, int recordingSlots)
    : m_slotCount(std::max(1, slotCount)),
      m_storageSlots(std::max(m_slotCount, recordingSlots)),
      m_slotSize(slotSize > 0 ? slotSize : std::max(1, ZkSideScanSDK::packetSize)),
      m_storage(static_cast<size_t>(m_storageSlots) * static_cast<size_t>(m_slotSize), 0)
{
    m_readers[Processing].maxWaitMs = 20;
    m_readers[Processing].capacity = static_cast<uint64_t>(m_slotCount);
    m_readers[Recording].capacity = static_cast<uint64_t>(m_storageSlots);
}

void PacketRing::setMaxWriterWait(Reader reader, int milliseconds)
{
    ReaderState& r = m_readers[reader];
    std::lock_guard<std::mutex> guard(r.lock);
    r.maxWaitMs = reader == Recording ? 0 : std::max(0, milliseconds);
    r.stalled = false;
}

void PacketRing::push(const void* packet, size_t length)
{
    const uint64_t written = m_written.load(std::memory_order_relaxed);

    // The slot about to be reused still holds the oldest unread packet of any reader
    // that is a whole ring behind: drop that packet for it and count the loss. A
    // reader copying this slot right now holds its lock, so taking the lock also
    // waits for that copy to finish.
    for (ReaderState& r : m_readers) {
        const uint64_t capacity = r.capacity;
        std::unique_lock<std::mutex> guard(r.lock);
        if (written - r.position >= capacity && r.maxWaitMs > 0 && !r.stalled) {
            // Give a busy reader the chance to catch up before anything is lost. The
            // writer goes on once half the ring is free, not after every single take,
            // so the two threads do not wake each other once per packet.
            r.writerWaiting = true;
            r.slotFreed.wait_for(guard, std::chrono::milliseconds(r.maxWaitMs),
                                 [&] { return written - r.position <= capacity / 2; });
            r.writerWaiting = false;
            r.stalled = written - r.position >= capacity;
        }
        if (written - r.position >= capacity) {
            r.position = written - capacity + 1;
            r.overruns.fetch_add(1, std::memory_order_relaxed);
        }
    }

    // No reader can reach this slot until the write position moves past it.
    uint8_t* dest = slot(written);
    const size_t n = std::min(length, static_cast<size_t>(m_slotSize));
    if (n > 0 && packet)
        std::memcpy(dest, packet, n);
    if (n < static_cast<size_t>(m_slotSize))
        std::memset(dest + n, 0, static_cast<size_t>(m_slotSize) - n);

    // Publish under both locks, processing first, so each reader sees the slot
    // complete as soon as it sees the new write position.
    std::lock_guard<std::mutex> p(m_readers[Processing].lock);
    std::lock_guard<std::mutex> rec(m_readers[Recording].lock);
    m_written.store(written + 1, std::memory_order_release);
}

bool PacketRing::hasPacket(Reader reader) const
{
    const ReaderState& r = m_readers[reader];
    std::lock_guard<std::mutex> guard(r.lock);
    return r.position != m_written.load(std::memory_order_relaxed);
}

int PacketRing::pending(Reader reader) const
{
    const ReaderState& r = m_readers[reader];
    std::lock_guard<std::mutex> guard(r.lock);
    return static_cast<int>(m_written.load(std::memory_order_relaxed) - r.position);
}

bool PacketRing::take(Reader reader, void* dest, size_t destSize)
{
    ReaderState& r = m_readers[reader];
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.position == m_written.load(std::memory_order_relaxed))
        return false;
    if (dest && destSize > 0)
        std::memcpy(dest, slot(r.position), std::min(destSize, static_cast<size_t>(m_slotSize)));
    ++r.position;
    r.stalled = false;
    const uint64_t left = m_written.load(std::memory_order_relaxed) - r.position;
    if (r.writerWaiting && left <= r.capacity / 2)
        r.slotFreed.notify_one();
    return true;
}

uint64_t PacketRing::resetReader()
{
    ReaderState& r = m_readers[Recording];
    std::lock_guard<std::mutex> guard(r.lock);
    r.position = m_written.load(std::memory_order_relaxed);
    r.overruns.store(0, std::memory_order_relaxed);
    return r.position;
}

uint64_t PacketRing::overrunCount(Reader reader) const
{
    return m_readers[reader].overruns.load(std::memory_order_relaxed);
}
