#include "processClass/RecordingName.h"

#include <QDir>
#include <QFile>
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

// Every entry of `dir`, read once per question; names are matched here, not by
// the folder filter, which would read "[" and "]" as a pattern.
QStringList entries(const QDir& dir)
{
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// True when `base` + `suffix`, or any part "base_N.DB" exists among `names`
// (compared without regard to case). The parts always end in ".DB", whatever
// ending the first part was typed with.
bool familyExists(const QDir& dir, const QStringList& names, const QString& base, const QString& suffix)
{
    const QRegularExpression part(QStringLiteral("^") + QRegularExpression::escape(base)
                                      + QStringLiteral("_\\d+\\.DB$"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QString whole = base + suffix;
    for (const QString& e : names) {
        if (e.compare(whole, Qt::CaseInsensitive) == 0 || part.match(e).hasMatch()) {
            // Only files hold recordings: a device (a test's /dev/full) is written as named.
            const QFileInfo info(dir.filePath(e));
            if (!info.exists() || info.isFile())
                return true;
        }
    }
    return false;
}

bool nameTaken(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return true;
    const QString name = info.fileName();
    for (const QString& e : entries(info.absoluteDir()))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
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
    if (info.exists() && !info.isFile())
        return wanted;
    const QStringList names = entries(dir);
    if (!familyExists(dir, names, base, suffix))
        return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!familyExists(dir, names, candidate, suffix))
            return dir.filePath(candidate + suffix);
    }
}

QString partName(const QString& current, int n)
{
    if (n <= 1)
        return current.left(current.size() - 3) + QStringLiteral("_1.DB");
    // Up to and including the "_" added at the first rollover.
    return current.left(current.lastIndexOf(QLatin1Char('_')) + 1) + QString::number(n) + QStringLiteral(".DB");
}

Create createPart(QFile& file, const QString& path)
{
    file.setFileName(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isSymLink()) {
        // A device: there is nothing to overwrite.
        return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ? Create::Opened : Create::Failed;
    }
    if (nameTaken(path))
        return Create::Taken;
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return Create::Opened;
    // Another program may have made it between the look and the open.
    return nameTaken(path) ? Create::Taken : Create::Failed;
}

} // namespace RecordingName
