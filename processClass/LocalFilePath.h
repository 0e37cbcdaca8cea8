#pragma once
// The local file a file URL from the UI's dialogs names ("file:///C:/x.DB",
// "file:///home/x.DB"), by the standard URL-to-local-file conversion so the
// leading "/" of absolute paths on Unix-like systems is kept. Text that is not a
// file URL is taken as a local path already (command line, tests).

#include <QString>

QString localFilePathFromUrl(const QString& urlOrPath);
