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

// Writes the file under a name of its own beside `path` and renames it over an
// older file only when complete, so a failed save keeps the old file whole.
// False with the system's reason in `error` when it cannot.
bool write(const QList<PoiRecord>& pois, const QString& path, QString* error = nullptr);

// Reads every record it can. True when the header was valid and reading ended at
// the end of the file or at a short record header; false when the file cannot be
// opened, the header is wrong, or a record is cut short or inconsistent. `out`
// holds every record completely read before the stop in both cases.
bool read(const QString& path, QList<PoiRecord>& out);
// The same from an open, readable device (`name` only labels log lines).
bool read(QIODevice& device, const QString& name, QList<PoiRecord>& out);

} // namespace PoiFile
