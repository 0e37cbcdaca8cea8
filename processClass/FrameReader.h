#pragma once
// Reads the frames of a DB or XTF file one after the other, holding one read chunk
// and one frame at a time, never the whole file. Every reader of recordings goes
// through it (playback, the GeoTIFF export's two passes, `sidescan-cli info`, the
// fuzzers), so they all take and refuse the same records:
//
// - DB: packets go through a FrameAssembler; packets it refuses are counted
//   (badRecords) and skipped, frames that ended without all their packets are
//   counted (incompleteFrames), a partial packet at the end is counted
//   (trailingBytes) and ignored.
// - XTF: records are walked by their size field. A ping record of up to
//   maxRecordBytes() bytes (a frame buffer's worth, that size included) is decoded;
//   a larger one is skipped and counted (oversizeRecords). Records of other types
//   are skipped (otherRecords). A record header that is not one (no 0xFACE, a size
//   shorter than the header) is skipped up to the next good header and counted
//   (damagedHeaders). A record reaching past the end of the file ends reading
//   (cutAt); so do fewer than 14 bytes left over.
// - A read or seek that fails, or a file that turns out shorter than it was when
//   opened, ends reading with failed() set and error() saying where.
//
// A frame is a packageInfo header followed by channel-interleaved samples.

#include "processClass/FrameAssembler.h"
#include "processClass/XtfDecoder.h"
#include "sdk/packageInfo.h"

#include <QFile>
#include <QString>
#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

class Utm;

class FrameReader
{
public:
    static constexpr qint64 kChunkPackets = 1920;   // DB packets read at a time

    struct Frame {
        ZkSideScanSDK::packageInfo header;
        const uint8_t* data = nullptr;   // valid until the next call to next()
        size_t size = 0;                 // bytes at data
    };

    enum class OpenError { None, Suffix, CannotOpen, ShortXtfHeader, XtfHeaderRefused };

    // What was found wrong in the file and passed over.
    struct Counts {
        qint64 badRecords = 0;        // DB packets the assembler refused, XTF pings the decoder refused
        qint64 incompleteFrames = 0;  // DB frames that ended without all their packets
        qint64 trailingBytes = 0;     // DB: partial packet at the end
        qint64 otherRecords = 0;      // XTF records that are not side-scan pings
        qint64 oversizeRecords = 0;   // XTF pings larger than maxRecordBytes()
        qint64 damagedHeaders = 0;    // XTF damaged record headers skipped
        qint64 firstDamageAt = -1;    // byte of the first damaged header
        qint64 cutAt = -1;            // XTF: byte where a record cut by the end of the file starts
        qint64 cutSize = 0;           // its size field (0: fewer than 14 bytes were left)
    };

    // The largest XTF ping record taken: as many bytes as a frame buffer holds.
    static qint64 maxRecordBytes();

    // The UTM zone (1..60, south for the southern hemisphere) of an XTF file's
    // projected coordinates (NavUnits 0), given before open(). Without it such a
    // file plays back, but its pings carry no position (navigationError() says
    // why). False for a zone that is not one.
    bool setGridZone(int zone, bool south);
    // The zone every reader of this process starts with (the command line's
    // --utm-zone); 0 for none. Set before any reader is made.
    static bool setDefaultGridZone(int zone, bool south);
    // Parses "33N", "33S" or "33" (north) into a zone; false for anything else.
    static bool parseGridZone(const QString& text, int& zone, bool& south);
    // Why the file's pings carry no position although it has coordinates (empty
    // when nothing is wrong): an XTF file on a projected grid without its zone.
    QString navigationError() const;

    // Opens a .DB or .xtf file (by its suffix). False with error() and openError()
    // set when the file cannot be read or is not one of the two.
    bool open(const QString& path);
    // The next complete frame; false at the end of the file, after a read failure
    // (failed()), or when the stop flag was raised.
    bool next(Frame& frame);
    // Where reading starts again so that next() returns the frame it returned last
    // (DB: that frame's first packet; XTF: its record). Valid after next() said true.
    qint64 frameOffset() const { return m_frameOffset; }
    // Goes on reading at `offset`, a frameOffset() of an earlier frame of this file,
    // as if the file began there (counts go on). False when the file cannot seek.
    bool seek(qint64 offset);
    // Checked before every packet or record: a raised flag ends next() at once.
    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    bool isXtf() const { return m_xtf; }
    OpenError openError() const { return m_openError; }
    // True when a read or seek failed (error() says where): frames may be missing.
    bool failed() const { return m_failed; }
    // Why open() or reading failed (without the path); empty when neither did.
    const QString& error() const { return m_error; }
    // The file's own error text (after a failed open, the system's reason).
    QString fileError() const { return m_file.errorString(); }
    const Counts& counts() const { return m_counts; }
    // One line on what ended reading early or was skipped (damaged headers,
    // oversize pings, a cut record); empty for a clean file.
    QString warning() const;
    // The sonar name of the XTF file header; empty for DB files.
    const QString& sonarName() const { return m_sonarName; }
    // DB chunks read so far (playback pauses after each).
    qint64 chunksRead() const { return m_chunks; }
    // Fraction of the file consumed, 0..1.
    double progress() const;

private:
    bool nextDb(Frame& frame);
    bool nextXtf(Frame& frame);
    bool readChunk();
    void closeRun();
    void notePacket(const uint8_t* packet, qint64 offset);
    bool fail(const QString& what);
    // A read that gave fewer bytes than the file size promised.
    bool readFailed(qint64 at);
    // Finds the next good XTF record header after a damaged one at `from`; false at
    // the end of the file or on a read failure.
    bool skipDamage(qint64 from);
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    QFile m_file;
    QString m_path;
    QString m_error;
    QString m_sonarName;
    OpenError m_openError = OpenError::None;
    bool m_xtf = false;
    bool m_failed = false;
    bool m_done = false;
    qint64 m_size = 0;
    qint64 m_consumed = 0;
    qint64 m_chunks = 0;
    qint64 m_frameOffset = -1;
    Counts m_counts;
    const std::atomic<bool>* m_stop = nullptr;

    // DB: the chunk being worked through, the assembler's frame buffer and the run
    // of packets of the frame being received.
    std::vector<uint8_t> m_chunk;
    qint64 m_chunkBytes = 0;
    qint64 m_chunkPos = 0;
    qint64 m_fileRead = 0;       // file offset after the last byte read
    qint64 m_chunkStart = 0;     // file offset of the chunk's first byte
    bool m_eof = false;
    QString m_shrunk;            // the file ended before its size at opening
    FrameAssembler m_assembler;
    std::vector<uint8_t> m_frame;
    uint32_t m_runFrame = 0;
    qint64 m_runStart = 0;       // file offset of the run's first packet
    qint64 m_prevRunStart = 0;   // and of the run before it
    qint64 m_runPackets = 0;
    qint64 m_runExpected = 0;

    // XTF: the decoder and the current record.
    XtfDecoder m_decoder;
    std::shared_ptr<Utm> m_grid;
    std::vector<uint8_t> m_record;
    XtfResult m_decoded;
};
