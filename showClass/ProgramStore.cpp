/*
 * Opens the settings store under the program's names and moves settings and cache over from the
 * old names. Both moves favour what already exists at the new place, and both leave the old data
 * where it is when the move fails. moveOldValues() writes through open(), so the environment
 * variable that redirects the store redirects the moved values too.
 */
#include "showClass/ProgramStore.h"

#include "showClass/EntryPoint.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcStore, "oq.store")

namespace ProgramStore {

std::unique_ptr<QSettings> open()
{
    // An unset and an empty variable both give an empty string here, and both lead to the native
    // store.
    const QString dir = qEnvironmentVariable(EntryPoint::kSettingsDirVariable);
    if (!dir.isEmpty())
        return std::make_unique<QSettings>(QDir(dir).filePath(QString::fromLatin1(kOrganization) + QLatin1Char('/')
                                                              + QString::fromLatin1(kApplication) + QStringLiteral(".conf")),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kOrganization),
                                       QString::fromLatin1(kApplication));
}

int moveOldValues()
{
    QSettings old(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kOldOrganization),
                  QString::fromLatin1(kOldApplication));
    const QStringList keys = old.allKeys();
    if (keys.isEmpty())
        return 0;
    std::unique_ptr<QSettings> now = open();
    int moved = 0;
    for (const QString& key : keys) {
        // A value already in the new store is the later choice, so the old one is not copied and
        // not counted.
        if (!now->contains(key)) {
            now->setValue(key, old.value(key));
            ++moved;
        }
    }
    // Written out before the old store is cleared: the status read next tells whether the values
    // arrived, and on an error the old ones are still there for another try.
    now->sync();
    if (now->status() != QSettings::NoError) {
        qCWarning(lcStore).noquote() << "设置无法写入" << now->fileName() << "，旧设置保留在" << old.fileName();
        return 0;
    }
    old.clear();
    old.sync();
    QFile::remove(old.fileName());
    qCInfo(lcStore).noquote() << "旧设置已移到" << now->fileName() << "(" << moved << "项)";
    return moved;
}

QString cacheDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QString::fromLatin1(kOrganization) + QLatin1Char('/') + QString::fromLatin1(kApplication));
}

bool moveOldCache(const QString& genericCacheDir, const QString& application)
{
    const QString from = QDir(genericCacheDir).filePath(QString::fromLatin1(kOldCacheOrganization) + QLatin1Char('/')
                                                        + application);
    const QString to = cacheDirectory();
    // An existing target is never merged with or replaced, which also makes a second call do
    // nothing.
    if (!QFileInfo(from).isDir() || QFileInfo::exists(to))
        return false;
    // rename() does not create missing parent folders, so the organisation's folder has to exist
    // first.
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QDir().rename(from, to)) {
        qCWarning(lcStore).noquote() << "旧缓存无法移到" << to << "，保留在" << from;
        return false;
    }
    // The placeholder organisation's folder goes too once it is empty.
    QDir().rmdir(QFileInfo(from).absolutePath());
    qCInfo(lcStore).noquote() << "缓存已从" << from << "移到" << to;
    return true;
}

} // namespace ProgramStore
