#pragma once
// Names of recordings. A recording is a family of files: "x.DB", then "x_1.DB",
// "x_2.DB", ... as parts roll over, so a new recording must not start where any
// member of an old family lies, or its later parts would overwrite the old ones.

#include <QDateTime>
#include <QString>

namespace RecordingName {

// The name the save dialog proposes: the sonar's name, the date and the time
// ("OQ7105_20260324_142501.DB"); "DB" alone without a sonar name.
QString suggested(const QString& devName, const QDateTime& when);

// `wanted` when neither it nor any part of a recording by that name exists,
// else the first free "x-2.DB", "x-3.DB", ... beside it (its parts free too).
QString freePath(const QString& wanted);

} // namespace RecordingName
