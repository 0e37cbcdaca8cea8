#pragma once
// Makes Qt's own (non-native, Qt 6.4) save dialog behave as a save dialog: its
// accept button reads as saving, it proposes a file name, and a typed name
// counts at once. Left alone, that dialog labels the button "Open", cannot
// propose a file that does not exist yet, and takes a typed name only when
// Enter is pressed, so the greyed accept button seems dead.
//
// QML: FileDialogAssist { dialog: someFileDialog; fileName: "x.DB"; acceptText: qsTr("保存") }
// Each time the dialog opens, the name and the button text are applied.
// The proposed name stays while the operator walks through folders (a folder's
// name clicked in the list never becomes the file's name); a typed absolute path
// goes where it says; and the name's suffix follows the chosen name filter.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QQuickItem;

class FileDialogAssist : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString acceptText READ acceptText WRITE setAcceptText NOTIFY acceptTextChanged)

public:
    explicit FileDialogAssist(QObject* parent = nullptr);

    QObject* dialog() const { return m_dialog; }
    void setDialog(QObject* dialog);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    QString acceptText() const { return m_acceptText; }
    void setAcceptText(const QString& text);

    // True when the file (a URL or a local path) exists: the caller asks before
    // writing over it.
    Q_INVOKABLE bool fileExists(const QVariant& file) const;

signals:
    void dialogChanged();
    void fileNameChanged();
    void acceptTextChanged();

private slots:
    void onDialogVisibleChanged();
    void onNameEdited();
    void onFolderChanged();
    void onAcceptTextChanged();
    void onFilterChanged();
    void onSelectionChanged();
    void onEditingFinished();

private:
    // The dialog's implementation popup while it is open (a child of its window).
    QObject* openImplementation() const;
    // True once the accept button carries the text (the name is filled at once).
    bool apply();
    void retryApply(int attemptsLeft);
    // Calls onNameEdited() whenever `property` of `sender` changes.
    QMetaObject::Connection connectChange(QObject* sender, const char* property);
    // Shows `name` in the name field.
    void showName(const QString& name);
    // Follows the dialog's chosen name filter object (it may be replaced).
    void watchFilter();
    // True when `name` is a folder in `folder` (what the dialog writes into the
    // name field when a folder is clicked).
    static bool namesFolder(const QString& folder, const QString& name);

    QPointer<QObject> m_dialog;
    QPointer<QObject> m_impl;
    QPointer<QQuickItem> m_nameField;
    QMetaObject::Connection m_visibleConnection;
    QMetaObject::Connection m_nameConnection;
    QMetaObject::Connection m_folderConnection;
    QMetaObject::Connection m_textConnection;
    QMetaObject::Connection m_filterConnection;
    QMetaObject::Connection m_filterObjectConnection;
    QMetaObject::Connection m_selectionConnection;
    QMetaObject::Connection m_editConnection;
    // True while this object sets the dialog's selection itself.
    bool m_selecting = false;
    // The folder the dialog showed before it went to another one.
    QString m_folder;
    // A typed absolute path, kept while the field shows it or its file name.
    QString m_typedPath;
    // The name last shown in the field, put back when going to another folder empties it.
    QString m_lastName;
    QPointer<QObject> m_acceptButton;
    QString m_fileName;
    QString m_acceptText;
};
