#pragma once
// Where the window's file dialogs start: in the folder of the file last opened
// or saved through any of them, kept in the settings file for the next start;
// before there is one (or when it is gone), in the user's documents folder, else
// the home folder. Never in the program's working folder, which is wherever it
// happened to be started (the source tree, when scripts/run.sh starts it).
//
// QML: FileDialogFolders { settings: someSettings } with a string property
// `lastFolder` in that Settings object; fWatch(root) once the document is
// complete finds every file dialog under it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

class FileDialogFolders : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QUrl folder READ folder NOTIFY folderChanged)

public:
    explicit FileDialogFolders(QObject* parent = nullptr);

    QObject* settings() const { return m_settings; }
    void setSettings(QObject* settings);
    QUrl folder() const { return QUrl::fromLocalFile(m_folder); }

    // The folder a dialog starts in when `remembered` (a local path, maybe empty)
    // is the folder last used: it when it is still there, else the documents
    // folder when there is one, else home.
    static QString startFolder(const QString& remembered);

    // Every file dialog below `root` starts in folder() and, once accepted,
    // makes the folder of its file the one every dialog starts in.
    Q_INVOKABLE void fWatch(QObject* root);
    // `file` (URL or local path) was opened or saved: its folder is the next start.
    Q_INVOKABLE void fRemember(const QVariant& file);

signals:
    void settingsChanged();
    void folderChanged();

private slots:
    void onDialogAccepted();

private:
    void applyToDialogs();
    // The start folder from the settings' lastFolder.
    void restore();
    // Makes `folder` every dialog's start, telling when it changes.
    void setFolder(const QString& folder);

    QPointer<QObject> m_settings;
    QList<QPointer<QObject>> m_dialogs;
    QString m_folder;
};
