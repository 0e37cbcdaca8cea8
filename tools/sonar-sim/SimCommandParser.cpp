/*
 * Cuts the buffered command stream into requests for the simulator. Bytes are appended by feed(),
 * and next() first skips to a possible "CMD", then asks messageLength() how much belongs to the
 * request and copies it out. Consumed bytes stay in front of m_start until the buffer is cleared
 * or compacted.
 */
#include "SimCommandParser.h"

#include "sdk/CmdMessage.h"

#include <cstring>

namespace sim {

using ZkSideScanSDK::CmdMessage;

long SimCommandParser::messageLength(const uint8_t* head, size_t available)
{
    if (available < 4)
        return 0;
    // The fourth byte is the code, and the length counts the four leading bytes, so 4 means no
    // payload. A code missing here reaches the server as unknown, even if the server has a case
    // for it.
    switch (head[3]) {
    case 25: case 30: case 31: case 78:
        return 4;
    case 6: case 16: case 17: case 24: case 29:
        return 5;
    case 40:
        return 6;
    case 2: case 9: case 20: case 36: case 255:
        return 8;
    case 0: case 254:
        return 10;
    case 138:
        return 12;
    case 23:
        return 16;
    case 165: {
        if (available < CmdMessage::kFirmwareHead)
            return 0;
        const uint32_t total = CmdMessage::readU32(head + 4);
        const uint32_t index = CmdMessage::readU16(head + 8);
        // Computed in 64 bits so that a large index cannot wrap. For an image of 2.5 chunks,
        // packets 0 and 1 carry a full chunk, packet 2 carries half a chunk, and packet 3 starts
        // beyond the total and gives -2.
        const uint64_t offset = uint64_t{index} * CmdMessage::kFirmwareChunk;
        if (total == 0 || total > CmdMessage::kFirmwareMaxImage || offset >= total)
            return -2;
        const uint64_t n = total - offset < CmdMessage::kFirmwareChunk ? total - offset : CmdMessage::kFirmwareChunk;
        return static_cast<long>(CmdMessage::kFirmwareHead + n);
    }
    default:
        return -1;
    }
}

void SimCommandParser::feed(const uint8_t* data, size_t n)
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + n);
}

void SimCommandParser::clear()
{
    m_buffer.clear();
    m_start = 0;
}

void SimCommandParser::resync()
{
    // With "CMCMD" two bytes are skipped. A lone "CM" at the end is kept, since the next feed()
    // may complete it.
    static const uint8_t kMagic[3] = {'C', 'M', 'D'};
    while (m_start < m_buffer.size()) {
        const size_t avail = m_buffer.size() - m_start;
        const size_t cmp = avail < 3 ? avail : 3;
        if (std::memcmp(m_buffer.data() + m_start, kMagic, cmp) == 0)
            return;   // "CMD" or a prefix of it at the end of the data
        ++m_start;
        ++m_skipped;
    }
}

bool SimCommandParser::next(SimRequest& out)
{
    resync();
    const size_t avail = m_buffer.size() - m_start;
    if (avail < 4)
        return false;
    const uint8_t* head = m_buffer.data() + m_start;
    const long len = messageLength(head, avail);
    if (len == 0)
        return false;
    size_t take;
    if (len == -1) {
        out.kind = SimRequest::UnknownCode;
        // The length of an unknown request cannot be told, so only its first four bytes are taken,
        // and resync() steps over its payload on the next call.
        take = 4;
    } else if (len == -2) {
        out.kind = SimRequest::BadFirmwareHead;
        take = CmdMessage::kFirmwareHead;
    } else {
        if (avail < static_cast<size_t>(len))
            return false;
        out.kind = SimRequest::Known;
        take = static_cast<size_t>(len);
    }
    out.code = head[3];
    // Copied before the compaction below, because head points into m_buffer. With m_start 5000 and
    // 9000 bytes buffered the erase moves 4000 bytes down; with 12000 buffered it waits.
    out.bytes.assign(head, head + take);
    m_start += take;
    // Compact once the consumed prefix dominates, so the buffer stays small.
    if (m_start > 4096 && m_start * 2 > m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(m_start));
        m_start = 0;
    }
    return true;
}

} // namespace sim
