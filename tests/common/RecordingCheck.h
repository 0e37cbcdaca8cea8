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

// How a DB's packets line up with the datagrams the sonar sent.
struct SentMatch
{
    qint64 firstSent = -1;   // index of the sent packet the DB starts with
    QString mismatch;        // empty when every DB packet matched
};

// Checks that the packets of `db` are a contiguous run of the packets in `sent`
// (both back to back, packetSize bytes each), byte for byte except the header
// fields the receiver stamps on purpose: reception time (reserve4), position,
// speed and heading.
SentMatch matchSent(const QByteArray& db, const QByteArray& sent);

// The same for a recording with gaps (a sonar lost and found again): every DB
// packet is a sent packet, in the order sent; `gaps` counts the places where sent
// packets are missing in between (before the first one does not count).
struct GapMatch
{
    int gaps = 0;
    qint64 missing = 0;      // sent packets not in the recording, between its first and last
    QString mismatch;        // empty when every DB packet was found in order
};
GapMatch matchSentWithGaps(const QByteArray& db, const QByteArray& sent);

// Frame number -> sample bytes of every ping record of an XTF file; empty when
// the file header is refused.
QMap<uint32_t, QByteArray> readXtf(const QString& path);

} // namespace RecordingCheck
