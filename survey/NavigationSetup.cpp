/*
 * Holds one set of navigation settings and keeps it in step with the panel's file on disk. A new
 * file name loads the values found beside it; later changes pass through setSettings, which
 * replaces the values, writes them with store and then emits settingsChanged. Trouble with the
 * files is logged.
 */
#include "survey/NavigationSetup.h"

#include "geo/NavigationSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcNavigationSetup, "oq.navigation")

namespace {

QString localPath(const QString& urlOrPath)
{
    const QUrl url(urlOrPath);
    return url.isLocalFile() ? url.toLocalFile() : urlOrPath;
}

// The panel's own file: beside the window's settings file.
QString panelFile(const QString& settingsFile)
{
    return QFileInfo(settingsFile).dir().filePath(QStringLiteral("navigation.nav.ini"));
}

} // namespace

NavigationSetup::NavigationSetup(QObject* parent) : QObject(parent) {}

void NavigationSetup::setFileName(const QString& name)
{
    const QString path = localPath(name);
    // Compared after the URL is resolved, so the same file given once as a URL and once as a path
    // is not loaded again.
    if (path == m_fileName)
        return;
    m_fileName = path;
    NavigationSettings s;
    QString warning;
    // When loadFile returns false the previous settings stay in force, yet both signals are still
    // emitted.
    if (!m_fileName.isEmpty() && NavigationSettingsFile::loadFile(panelFile(m_fileName), s, &warning))
        m_settings = s;
    if (!warning.isEmpty())
        qCWarning(lcNavigationSetup).noquote() << panelFile(m_fileName) << warning;
    emit fileNameChanged();
    emit settingsChanged();
}

void NavigationSetup::setSettings(const NavigationSettings& s)
{
    m_settings = s;
    store();
    emit settingsChanged();
}

QString NavigationSetup::fvalue(QString key)
{
    return NavigationSettingsFile::get(m_settings, key);
}

QString NavigationSetup::fset(QString key, QString text)
{
    // Works on a copy, so a refused text leaves the settings and the file as they were.
    NavigationSettings s = m_settings;
    const QString why = NavigationSettingsFile::set(s, key, text);
    if (!why.isEmpty())
        return why;
    setSettings(s);
    return QString();
}

bool NavigationSetup::fsaveFor(QString recording)
{
    QString error;
    if (NavigationSettingsFile::save(localPath(recording), m_settings, &error))
        return true;
    qCWarning(lcNavigationSetup).noquote() << error;
    return false;
}

bool NavigationSetup::floadFrom(QString recording)
{
    NavigationSettings s;
    QString warning;
    if (!NavigationSettingsFile::load(localPath(recording), s, &warning))
        return false;
    if (!warning.isEmpty())
        qCWarning(lcNavigationSetup).noquote() << NavigationSettingsFile::pathFor(localPath(recording)) << warning;
    // Through setSettings, so a recording's values also replace those in the panel's file.
    setSettings(s);
    return true;
}

void NavigationSetup::store()
{
    if (m_fileName.isEmpty())
        return;
    QString error;
    if (!NavigationSettingsFile::saveFile(panelFile(m_fileName), m_settings, &error))
        qCWarning(lcNavigationSetup).noquote() << error;
}
