#pragma once
// Splits the byte stream of the command channel into requests. Requests carry no
// length field: the length follows from the code (and, for a firmware packet, from
// its total size and index). Bytes that do not start with "CMD" are skipped until
// the stream lines up again. Plain C++ so it can be fuzzed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct SimRequest {
    enum Kind { Known, UnknownCode, BadFirmwareHead };
    Kind kind = Known;
    uint8_t code = 0;
    std::vector<uint8_t> bytes;   // the whole message, "CMD" included
};

class SimCommandParser
{
public:
    // Length of the message starting at head ("CMD" + code ...): > 0 the length,
    // 0 more bytes are needed to tell, -1 unknown code, -2 firmware head out of range.
    static long messageLength(const uint8_t* head, size_t available);

    void feed(const uint8_t* data, size_t n);
    // Takes the next complete request out of the buffer; false when none is complete.
    bool next(SimRequest& out);
    size_t skippedBytes() const { return m_skipped; }
    size_t buffered() const { return m_buffer.size() - m_start; }
    void clear();

private:
    void resync();

    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;
    size_t m_skipped = 0;
};

} // namespace sim
