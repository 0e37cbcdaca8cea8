#pragma once
// What a DB recording or an XTF conversion holds, read back for end-to-end
// checks: the packets' soundness and the frames' sample bytes by frame number.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>

namespace RecordingCheck {

struct Db
{
    bool opened = false;
    qint64 bytes = 0;
    int packets = 0;
    int refused = 0;              // packets the frame assembler would not take
    uint16_t firstPacketIndex = 0xFFFF;
    QMap<uint32_t, QByteArray> frames;   // complete frames: number -> sample bytes
};

// Reads a DB file packet by packet through the frame assembler.
Db readDb(const QString& path);

// Frame number -> sample bytes of every ping record of an XTF file; empty when
// the file header is refused.
QMap<uint32_t, QByteArray> readXtf(const QString& path);

} // namespace RecordingCheck
