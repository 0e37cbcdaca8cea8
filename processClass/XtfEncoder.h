#pragma once
// Turns sonar frames into an XTF file header and XTF ping records. Takes and
// returns byte blocks; never touches a file itself.

#include "processClass/XtfCodecTypes.h"
#include "processClass/XtfRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class XtfEncoder
{
public:
    XtfEncoder();
    ~XtfEncoder();
    XtfEncoder(const XtfEncoder&) = delete;
    XtfEncoder& operator=(const XtfEncoder&) = delete;

    // Stores a configuration (channels 1-3, positive samples and sample width) and
    // builds the file header. Reopening closes first.
    bool open(const XtfConfig& config);
    // The 1024-byte file header.
    XtfResult fileHeader() const;
    // One ping record for a frame; a refused frame leaves the encoder usable.
    XtfResult encodeFrame(const DbFrame& frame);
    // The same record appended to `record` (std::vector<uint8_t> or ByteBlock);
    // returns the reason a frame is refused (and leaves `record` as it was), or an
    // empty string. Every byte of the record is written.
    template <typename Bytes>
    std::string appendFrame(const DbFrame& frame, Bytes& record);
    void close();
    bool isOpen() const { return m_open; }
    const XtfConfig& config() const { return m_config; }
    // Channels each ping record carries (2 for a sidescan-only file).
    int fileChannels() const;

    // Fills `config` from the first packet of a DB file (exactly one packet of
    // packetSize bytes) and the DB file's path (UTF-8). False when the packet
    // cannot describe an XTF file this encoder writes (no channels, not 8-bit).
    static bool configFromDbPacket(XtfConfig& config, const uint8_t* packet, size_t size,
                                   const std::string& dbFilePath);

private:
    XtfConfig m_config;
    Xtf::XTFFILEHEADER m_header;
    bool m_open = false;
};
