#pragma once
// Reads the frames of a DB or XTF file one after the other, holding one read chunk
// and one frame at a time, never the whole file. Plain C++ over QFile: the line
// imager reads a file twice through it (poses first, then samples).
//
// DB files are reassembled packet by packet with a FrameAssembler, as playback
// does; XTF ping records are turned back into frames by the XtfDecoder. Either
// way a frame is a packageInfo header followed by channel-interleaved samples.

#include "processClass/FrameAssembler.h"
#include "processClass/XtfDecoder.h"
#include "sdk/packageInfo.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

class FrameReader
{
public:
    struct Frame {
        ZkSideScanSDK::packageInfo header;
        const uint8_t* data = nullptr;   // valid until the next call to next()
        size_t size = 0;                 // bytes at data
    };

    // Opens a .DB or .xtf file (by its suffix). False with error() set when the
    // file cannot be read or is not one of the two.
    bool open(const QString& path);
    // The next complete frame; false at the end of the file or when the file is
    // damaged beyond the point reached (error() then says where).
    bool next(Frame& frame);

    const QString& error() const { return m_error; }
    // Fraction of the file consumed, 0..1.
    double progress() const;
    // DB packets the assembler refused, XTF ping records the decoder refused.
    qint64 badRecords() const { return m_badRecords; }

private:
    bool nextDb(Frame& frame);
    bool nextXtf(Frame& frame);

    QFile m_file;
    QString m_path;
    QString m_error;
    bool m_xtf = false;
    qint64 m_size = 0;
    qint64 m_consumed = 0;
    qint64 m_badRecords = 0;

    // DB: the chunk being worked through and the assembler's frame buffer.
    std::vector<uint8_t> m_chunk;
    qint64 m_chunkBytes = 0;
    qint64 m_chunkPos = 0;
    bool m_eof = false;
    FrameAssembler m_assembler;
    std::vector<uint8_t> m_frame;

    // XTF: the decoder and the current record.
    XtfDecoder m_decoder;
    std::vector<uint8_t> m_record;
    XtfResult m_decoded;
};
