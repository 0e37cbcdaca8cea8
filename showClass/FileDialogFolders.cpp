/*
 * Keeps a single start folder and pushes it into the file dialogs found under a QML tree. An
 * accepted dialog leads through onDialogAccepted and fRemember to setFolder, which stores the
 * folder, updates the dialogs and signals the change; restore reaches setFolder from the settings
 * object instead. fWatch searches the tree once per call, so a dialog created later is picked up
 * only by another call.
 */
#include "showClass/FileDialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcDialogFolders, "oq.filedialog.folders")

namespace {

QString localPath(const QVariant& file)
{
    const QUrl url = file.toUrl();
    if (url.isLocalFile())
        return url.toLocalFile();
    const QString text = file.toString();
    return text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile() : text;
}

} // namespace

// Starting from an empty remembered path gives folder() a usable value before settings are
// attached.
FileDialogFolders::FileDialogFolders(QObject* parent) : QObject(parent), m_folder(startFolder(QString())) {}

QString FileDialogFolders::startFolder(const QString& remembered)
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return QDir::cleanPath(QFileInfo(remembered).absoluteFilePath());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

void FileDialogFolders::setSettings(QObject* settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    restore();
    emit settingsChanged();
}

void FileDialogFolders::restore()
{
    const QString remembered = m_settings ? m_settings->property("lastFolder").toString() : QString();
    const QString start = startFolder(remembered);
    // Cleaning the remembered path first keeps a stored "/data/" from being reported as gone when
    // start is "/data".
    if (!remembered.isEmpty() && start != QDir::cleanPath(remembered))
        qCInfo(lcDialogFolders).noquote() << "the folder last used is gone:" << remembered << "; dialogs start in" << start;
    setFolder(start);
}

void FileDialogFolders::setFolder(const QString& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    applyToDialogs();
    emit folderChanged();
}

void FileDialogFolders::fWatch(QObject* root)
{
    if (!root)
        return;
    // The settings object has read the file by now (it had not when it was handed over).
    restore();
    const QList<QObject*> all = root->findChildren<QObject*>();
    for (QObject* o : all) {
        // Matching by class name and connecting by signature string leaves the dialog type to be
        // resolved at run time.
        if (!o->inherits("QQuickFileDialog"))
            continue;
        bool known = false;
        for (const QPointer<QObject>& d : std::as_const(m_dialogs))
            known = known || d == o;
        // A second connection would run onDialogAccepted twice per acceptance, so repeated fWatch
        // calls skip dialogs already listed.
        if (known)
            continue;
        m_dialogs << o;
        connect(o, SIGNAL(accepted()), this, SLOT(onDialogAccepted()));
    }
    // Needed although restore ran: setFolder returns early on an unchanged folder, and new dialogs
    // were not yet listed then.
    applyToDialogs();
}

void FileDialogFolders::onDialogAccepted()
{
    // One slot serves the watched dialogs, so the sender tells which was accepted; it is null on a
    // direct call.
    QObject* dialog = sender();
    if (!dialog)
        return;
    QVariant file = dialog->property("selectedFile");
    if (file.toUrl().isEmpty()) {
        const QList<QUrl> files = dialog->property("selectedFiles").value<QList<QUrl>>();
        if (!files.isEmpty())
            file = files.first();
    }
    fRemember(file);
}

void FileDialogFolders::fRemember(const QVariant& file)
{
    const QString path = localPath(file);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A file saved may not exist yet; its folder does.
    const QString folder = QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    // When the folder does not exist, both the stored setting and the current start folder stay as
    // they were.
    if (!QFileInfo(folder).isDir())
        return;
    if (m_settings && m_settings->property("lastFolder").toString() != folder)
        m_settings->setProperty("lastFolder", folder);
    setFolder(folder);
}

void FileDialogFolders::applyToDialogs()
{
    const QUrl url = QUrl::fromLocalFile(m_folder);
    // Entries of destroyed dialogs stay in the list as null pointers and are skipped here.
    for (const QPointer<QObject>& d : std::as_const(m_dialogs)) {
        // An open dialog stays where the operator is.
        if (d && !d->property("visible").toBool())
            d->setProperty("currentFolder", url);
    }
}
