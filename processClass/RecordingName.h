#pragma once
// Names of recordings. A recording is a family of files: "x.DB", then "x_1.DB",
// "x_2.DB", ... as parts roll over, so a new recording must not start where any
// member of an old family lies, or its later parts would overwrite the old ones.

#include <QDateTime>
#include <QString>

class QFile;

namespace RecordingName {

// The name the save dialog proposes: the sonar's name, the date and the time
// ("OQ7105_20260324_142501.DB"); "DB" alone without a sonar name.
QString suggested(const QString& devName, const QDateTime& when);

// `wanted` when neither it nor any part of a recording by that name exists,
// else the first free "x-2.DB", "x-3.DB", ... beside it (its parts free too).
// Names are compared without regard to case, as Windows and macOS volumes do,
// and read as plain text (a "[" in a name is a "["), so "x.db" is not free
// while "x.DB" or "x_1.DB" lies there.
QString freePath(const QString& wanted);

// Name of part n (n >= 1) following the part named `current`: "x.DB" -> "x_1.DB",
// "x_1.DB" -> "x_2.DB" (up to and including the last "_", then n).
QString partName(const QString& current, int n);

enum class Create { Opened, Taken, Failed };
// Creates `path` for a part of a recording and opens it in `file` for writing,
// unbuffered. The file is created exclusively, so an existing file is never
// truncated: Taken when a file of that name (in any case) exists. A device such
// as /dev/full is opened as it is. Failed leaves the system's reason in
// file.errorString().
Create createPart(QFile& file, const QString& path);

} // namespace RecordingName
