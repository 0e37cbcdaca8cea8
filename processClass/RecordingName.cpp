#include "processClass/RecordingName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace RecordingName {

QString suggested(const QString& devName, const QDateTime& when)
{
    QString name = devName;
    name.remove(QChar(u'\0'));
    // Characters no file system takes are left out of the name.
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("DB");
    return name + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".DB");
}

namespace {

// True when `base` + ".DB" or any part "base_N.DB" exists in `dir`. Only files
// hold recordings: a device (a test's /dev/full) is written as named.
bool familyExists(const QDir& dir, const QString& base, const QString& suffix)
{
    const QFileInfo whole(dir.filePath(base + suffix));
    if (whole.exists() && whole.isFile())
        return true;
    const QRegularExpression part(QStringLiteral("^") + QRegularExpression::escape(base) + QStringLiteral("_\\d+")
                                  + QRegularExpression::escape(suffix) + QStringLiteral("$"));
    const QStringList entries = dir.entryList({base + QStringLiteral("_*") + suffix}, QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (part.match(e).hasMatch())
            return true;
    return false;
}

} // namespace

QString freePath(const QString& wanted)
{
    const QFileInfo info(wanted);
    const QDir dir = info.absoluteDir();
    const QString fileName = info.fileName();
    // The recorder names parts after a ".DB" ending; another ending is kept as it is.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    if (!familyExists(dir, base, suffix))
        return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!familyExists(dir, candidate, suffix))
            return dir.filePath(candidate + suffix);
    }
}

} // namespace RecordingName
