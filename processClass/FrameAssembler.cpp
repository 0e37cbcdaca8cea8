#include "processClass/FrameAssembler.h"

#include "sdk/packageInfo.h"

#include <algorithm>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

packageInfo headerOf(const uint8_t* bytes)
{
    packageInfo h;
    std::memcpy(&h, bytes, sizeof h);
    return h;
}

} // namespace

FrameAssembler::FrameAssembler()
    : m_bufferSize(static_cast<size_t>(ZkSideScanSDK::kFramePackets)
                   * static_cast<size_t>(std::max(0, ZkSideScanSDK::packetSize)))
{
    for (Pair& p : m_pairs) {
        std::memset(p.header, 0, sizeof p.header);
        p.data.assign(m_bufferSize, 0);
    }
}

void FrameAssembler::switchPairs()
{
    m_current = 1 - m_current;
    Pair& p = current();
    std::memset(p.header, 0, sizeof p.header);
    std::fill(p.data.begin(), p.data.begin() + long(p.used), uint8_t(0));
    p.used = 0;
}

void FrameAssembler::reset()
{
    switchPairs();
    switchPairs();
}

void FrameAssembler::store(const uint8_t* packet, uint64_t offset, uint64_t length)
{
    Pair& p = current();
    std::memcpy(p.header, packet, sizeof p.header);
    if (length > 0) {
        std::memcpy(p.data.data() + offset, packet + sizeof p.header, static_cast<size_t>(length));
        p.used = std::max(p.used, static_cast<size_t>(offset + length));
    }
}

bool FrameAssembler::accepts(const uint8_t* packet, size_t length) const
{
    constexpr size_t kHeader = sizeof(packageInfo);
    if (!packet || length < kHeader)
        return false;

    const packageInfo h = headerOf(packet);
    const int bytes = ZkSideScanSDK::bytesPerSample(h.dataWidth);
    if (bytes == 0)
        return false;

    const uint64_t dataLength = uint64_t(h.numPerRow) * uint64_t(bytes) * uint64_t(h.rowNumPerPack);
    // A header claiming more rows than any packet can carry is corrupt; reporting a
    // frame for it would only hand out the previous frame a second time.
    if (h.rowNumPerPack > kMaxRowsPerPacket)
        return false;
    // The header's sizes are not trusted: the data must be inside this packet...
    if (dataLength > length - kHeader)
        return false;
    // ...and inside the frame buffer.
    const uint64_t offset = uint64_t(h.packSerialNum) * dataLength;
    return offset + dataLength <= m_bufferSize;
}

bool FrameAssembler::beginsFrame(const uint8_t* previous, const uint8_t* packet)
{
    const packageInfo c = headerOf(previous);
    const packageInfo h = headerOf(packet);
    // The same tests as addPacket makes against the packet it took last; a
    // previous packet claiming no packets per frame would leave its data in the
    // buffer for the next one.
    return c.packNumPerFrame != 0 && h.packNumPerFrame != 1 && h.packSerialNum != c.packNumPerFrame - 1
           && h.frameSerialNum != c.frameSerialNum;
}

int FrameAssembler::addPacket(const uint8_t* packet, size_t length)
{
    return accepts(packet, length) ? addAccepted(packet) : Dropped;
}

int FrameAssembler::addAccepted(const uint8_t* packet)
{
    const packageInfo h = headerOf(packet);
    const uint64_t dataLength
        = uint64_t(h.numPerRow) * uint64_t(ZkSideScanSDK::bytesPerSample(h.dataWidth)) * uint64_t(h.rowNumPerPack);
    const uint64_t offset = uint64_t(h.packSerialNum) * dataLength;

    const packageInfo c = headerOf(current().header);
    if (c.packNumPerFrame == 0) {
        store(packet, offset, dataLength);
        if (h.packNumPerFrame == 1) {
            switchPairs();
            return FrameComplete;
        }
        return Stored;
    }
    if (h.packSerialNum == c.packNumPerFrame - 1) {
        store(packet, offset, dataLength);
        switchPairs();
        return FrameComplete;
    }
    if (h.frameSerialNum != c.frameSerialNum) {
        // A new frame began before the old one was complete: the old one is handed
        // out with zeros where its packets never came.
        switchPairs();
        store(packet, offset, dataLength);
        return FrameComplete;
    }
    store(packet, offset, dataLength);
    return Stored;
}

size_t FrameAssembler::viewFrame(void* headerDest, const uint8_t** data) const
{
    const Pair& p = completed();
    const packageInfo h = headerOf(p.header);
    if (headerDest) {
        // One representation of "no position" downstream, whatever the source wrote.
        packageInfo out = h;
        ZkSideScanSDK::normalizePosition(out);
        std::memcpy(headerDest, &out, sizeof out);
    }
    const int bytes = ZkSideScanSDK::bytesPerSample(h.dataWidth);
    const uint64_t declared = uint64_t(h.packNumPerFrame) * uint64_t(h.rowNumPerPack)
                              * uint64_t(h.numPerRow) * uint64_t(bytes);
    if (data)
        *data = p.data.data();
    return static_cast<size_t>(std::min<uint64_t>(declared, m_bufferSize));
}

size_t FrameAssembler::takeFrame(void* headerDest, uint8_t* dataDest) const
{
    const uint8_t* data = nullptr;
    const size_t n = viewFrame(headerDest, &data);
    if (dataDest && n > 0)
        std::memcpy(dataDest, data, n);
    return n;
}
