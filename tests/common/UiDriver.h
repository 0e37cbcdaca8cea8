#pragma once
// Operates a Qt Quick window as a person does: finds items by object name,
// clicks them with mouse events at their scene position, types with key events
// and drives Qt's own (non-native) file dialog. Every step checks what a person
// would see first (the item is there, visible, enabled) and, when it cannot be
// done, says why in error(); OQ_UI fails the test with that text.

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

class UiDriver
{
public:
    explicit UiDriver(QQuickWindow* window) : m_window(window) {}

    // The item with this object name anywhere in the window (a visible one when
    // several carry the name), or nullptr.
    QQuickItem* find(const QString& objectName) const;

    // A left click in the middle of the item, which must be visible, enabled
    // and inside the window.
    bool click(const QString& objectName);
    bool click(QQuickItem* item);

    // Clicks into the field, selects what it holds and types `text` key by key.
    bool type(const QString& objectName, const QString& text);
    bool type(QQuickItem* field, const QString& text);
    bool pressKey(Qt::Key key);

    // The file dialog the window shows at the moment (its popup item), waiting
    // up to `timeoutMs` for it to open; nullptr (and error()) when none opens.
    QQuickItem* waitForFileDialog(int timeoutMs = 5000);
    // Chooses `path` in the open file dialog as a person does: goes to its
    // folder, then types the name (save dialogs) or clicks the file in the list
    // (open dialogs), and clicks the accept button. True once the dialog closed.
    bool chooseFile(const QString& path);
    // Goes to `folder` in the open file dialog, as the folder bar or its location
    // field does. True once the dialog shows that folder.
    bool goToFolder(const QString& folder);
    // Clicks the open file dialog's cancel button. True once the dialog closed.
    bool cancelFileDialog();
    // Double-clicks the entry `name` (a file or folder) in the open file dialog's list.
    bool doubleClickInFileDialog(const QString& name);
    // Chooses the name filter showing `text` in the open file dialog's filter box.
    bool chooseFileDialogFilter(const QString& text);
    // Clicks the open file dialog's accept button. True once the dialog closed.
    bool acceptFileDialog();
    // The folder the open file dialog shows.
    QString fileDialogFolder();
    // The text in the open save dialog's file-name field.
    QString fileDialogName();
    // The open file dialog's title and the text of its accept button.
    QString fileDialogTitle();
    QString fileDialogAcceptText();

    // The popup (Popup, Dialog) with this object name once it is open, waiting up
    // to `timeoutMs`; nullptr (and error()) when it is not.
    QObject* waitForPopup(const QString& objectName, int timeoutMs = 5000);
    // Clicks the button showing `text` in the open popup with this object name.
    // True once the popup closed.
    bool clickPopupButton(const QString& popupName, const QString& text);
    // Opens the combo box with a click and clicks its entry showing `text` in the
    // list that drops down. True once the list closed with that entry chosen.
    bool chooseInCombo(const QString& objectName, const QString& text);

    const QString& error() const { return m_error; }

private:
    bool fail(const QString& why);
    QQuickItem* fileDialogChild(QQuickItem* dialog, const char* objectName) const;
    QQuickItem* dialogButton(QQuickItem* dialog, int role) const;
    QObject* dialogImpl(QQuickItem* dialog) const;
    QQuickItem* buttonShowing(QQuickItem* under, const QString& text) const;
    QQuickItem* fileDialogEntry(QQuickItem* dialog, const QUrl& file);

    QPointer<QQuickWindow> m_window;
    QString m_error;
};

// Runs one driver step and fails the test with its reason when it cannot be done.
#define OQ_UI(driver, step)                                                                        \
    do {                                                                                           \
        if (!(driver).step)                                                                        \
            QFAIL(qPrintable(QStringLiteral(#step ": ") + (driver).error()));                      \
    } while (false)
