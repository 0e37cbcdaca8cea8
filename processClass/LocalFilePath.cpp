/*
 * Converts file URLs to local paths, returning text unchanged when QUrl finds no local file.
 */
#include "processClass/LocalFilePath.h"

#include <QUrl>

QString localFilePathFromUrl(const QString& urlOrPath)
{
    if (urlOrPath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(urlOrPath);
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return urlOrPath;
}
