#pragma once
// The POI file: a 34-byte header followed by tagged records, so a reader can skip
// record kinds it does not know.

#include "showClass/PoiRecord.h"

#include <QIODevice>
#include <QList>
#include <QString>

namespace PoiFile {

inline constexpr int kHeaderSize = 34;
inline constexpr int kRecordHeaderSize = 10;
inline constexpr int kBodySize = 76;
// A note record (type 3) follows the POI record it belongs to when the point has a
// marking time or notes: id (int32), time (int64 ms UTC), notes length (uint32) and
// the notes in UTF-8. Readers that do not know it skip it like any unknown kind.
inline constexpr int kNoteBodySize = 16;
inline constexpr int kMaxNotesBytes = 64 * 1024;
// A contact record (type 4) follows them when the point is a contact (measurements,
// line, channel, image chip, group). Its 76-byte body, little-endian, packed:
//    0 id int32           4 length f64        12 width f64        20 height f64
//   28 shadow f64        36 group id int32    40 channel int8     41 chip orientation uint8
//   42 reserved uint16   44 chip scale f64    52 chip heading f64 60 line bytes uint32
//   64 chip width uint32 68 chip height uint32 72 chip bytes uint32
// then the line's name in UTF-8 and the chip's pixels. An unknown figure is NaN.
// The record's size must be exactly that sum (later versions may append to it);
// a contact record that is cut short or whose sizes disagree ends the read (false)
// with every point before it kept. Readers that do not know the kind skip it.
inline constexpr int kContactRecordType = 4;
inline constexpr int kContactBodySize = 76;
inline constexpr int kMaxLineBytes = 4096;
inline constexpr int kMaxChipSide = 4096;

// Writes the file under a name of its own beside `path` and renames it over an
// older file only when complete, so a failed save keeps the old file whole.
// False with the system's reason in `error` when it cannot.
bool write(const QList<PoiRecord>& pois, const QString& path, QString* error = nullptr);

// Reads every record it can. True when the header was valid and reading ended at
// the end of the file or at a short record header; false when the file cannot be
// opened, the header is wrong, or a record is cut short or inconsistent. `out`
// holds every record completely read before the stop in both cases.
// `error`, when given, receives the reason of a false return in one line.
bool read(const QString& path, QList<PoiRecord>& out, QString* error = nullptr);
// The same from an open, readable device (`name` only labels log lines).
bool read(QIODevice& device, const QString& name, QList<PoiRecord>& out, QString* error = nullptr);

} // namespace PoiFile
