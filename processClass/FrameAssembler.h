#pragma once
// Collects the packets of one sonar frame into a frame buffer and says when a frame
// is complete, so its user can take the frame's header and contiguous data at once.
// Plain C++: the frame processor, the playback loader and the converter each own one.
//
// Two header/data pairs alternate: one is being filled, the other holds the last
// completed frame, so a completed frame stays valid while the next one starts.

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameAssembler
{
public:
    enum Result { Dropped = -1, Stored = 0, FrameComplete = 1 };

    // Rows a single packet may claim; a packet claiming more is dropped.
    static constexpr int kMaxRowsPerPacket = 3000;

    FrameAssembler();

    // Takes one packet (256-byte header followed by its payload) of `length` bytes,
    // normally packetSize. Returns -1 (packet dropped: unknown width code, more than
    // 3000 rows, data longer than the packet carries or outside the frame buffer),
    // 0 (stored, frame not complete) or 1 (a frame is complete: call takeFrame).
    int addPacket(const uint8_t* packet, size_t length);
    // Whether addPacket would take the packet (the same checks, nothing stored).
    bool accepts(const uint8_t* packet, size_t length) const;
    // addPacket for a packet that accepts() has just taken: skips the checks.
    int addAccepted(const uint8_t* packet);
    // Whether `packet` starts a fresh frame buffer whatever the assembler held,
    // given that `previous` is the last packet it took before this one (both
    // accepted): the frame number changes, the packet does not complete the
    // previous packet's frame, and it is not a frame of one packet on its own.
    // Assembly started afresh at such a packet gives the same frames from there
    // on as assembly that has run from the start of the stream, and feeding it to
    // the running assembler hands out exactly the frame that ends before it.
    static bool beginsFrame(const uint8_t* previous, const uint8_t* packet);

    // Copies the completed frame's 256-byte header to headerDest and its data to
    // dataDest, which must hold frameBufferSize() bytes. The data length comes from
    // the completed header but never exceeds the frame buffer. Returns the number of
    // data bytes copied. Taking does not change the assembler.
    size_t takeFrame(void* headerDest, uint8_t* dataDest) const;
    // The same without copying the data: *data points into the assembler and stays
    // valid until the next addPacket().
    size_t viewFrame(void* headerDest, const uint8_t** data) const;

    // Forgets everything taken so far, as if newly constructed.
    void reset();

    // Bytes of one frame buffer: 200 x packetSize at construction.
    size_t frameBufferSize() const { return m_bufferSize; }

private:
    struct Pair {
        uint8_t header[256];
        std::vector<uint8_t> data;
        // Bytes from the start of `data` that may be non-zero. Clearing only these
        // keeps the buffer all zeros beyond them without wiping 203,200 bytes per
        // frame, which at full line rate would cost more than everything else.
        size_t used = 0;
    };

    Pair& current() { return m_pairs[m_current]; }
    const Pair& completed() const { return m_pairs[1 - m_current]; }
    void switchPairs();
    void store(const uint8_t* packet, uint64_t offset, uint64_t length);

    size_t m_bufferSize;
    Pair m_pairs[2];
    int m_current = 0;
};
