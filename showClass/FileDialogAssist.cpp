#include "showClass/FileDialogAssist.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>
#include <QWindow>

Q_LOGGING_CATEGORY(lcFileDialog, "oq.filedialog")

namespace {

// Role value of an accept button in a dialog button box (QPlatformDialogHelper::AcceptRole).
constexpr int kAcceptRole = 0;

} // namespace

FileDialogAssist::FileDialogAssist(QObject* parent) : QObject(parent) {}

void FileDialogAssist::setDialog(QObject* dialog)
{
    if (m_dialog == dialog)
        return;
    disconnect(m_visibleConnection);
    m_dialog = dialog;
    if (m_dialog)
        m_visibleConnection = connect(m_dialog, SIGNAL(visibleChanged()), this, SLOT(onDialogVisibleChanged()));
    emit dialogChanged();
}

void FileDialogAssist::setFileName(const QString& name)
{
    if (m_fileName == name)
        return;
    m_fileName = name;
    emit fileNameChanged();
}

void FileDialogAssist::setAcceptText(const QString& text)
{
    if (m_acceptText == text)
        return;
    m_acceptText = text;
    emit acceptTextChanged();
}

QObject* FileDialogAssist::openImplementation() const
{
    if (!m_dialog)
        return nullptr;
    auto* window = qvariant_cast<QWindow*>(m_dialog->property("parentWindow"));
    if (!window)
        return nullptr;
    // Only one file dialog is open at a time: the window's open one is ours.
    const QObjectList children = window->children();
    for (QObject* child : children)
        if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool())
            return child;
    return nullptr;
}

void FileDialogAssist::onDialogVisibleChanged()
{
    disconnect(m_nameConnection);
    disconnect(m_folderConnection);
    disconnect(m_textConnection);
    m_acceptButton = nullptr;
    m_nameField = nullptr;
    m_impl = nullptr;
    if (!m_dialog || !m_dialog->property("visible").toBool())
        return;
    // The implementation popup, and the buttons of its button box, may appear a
    // few moments after the dialog says it is visible.
    if (!apply())
        retryApply(20);
}

void FileDialogAssist::retryApply(int attemptsLeft)
{
    QTimer::singleShot(10, this, [this, attemptsLeft] {
        if (!m_dialog || !m_dialog->property("visible").toBool() || apply())
            return;
        if (attemptsLeft > 1)
            retryApply(attemptsLeft - 1);
        else
            qCWarning(lcFileDialog) << "文件对话框未找到，无法填入文件名";
    });
}

QMetaObject::Connection FileDialogAssist::connectChange(QObject* sender, const char* property)
{
    const QMetaObject* mo = sender->metaObject();
    const QMetaMethod notify = mo->property(mo->indexOfProperty(property)).notifySignal();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("onNameEdited()"));
    return connect(sender, notify, this, slot);
}

bool FileDialogAssist::apply()
{
    QObject* impl = openImplementation();
    if (!impl)
        return false;
    m_impl = impl;
    // The name field shows only in save dialogs.
    m_nameField = impl->findChild<QQuickItem*>(QStringLiteral("fileNameTextField"));
    if (m_nameField && m_nameField->isVisible()) {
        disconnect(m_nameConnection);
        disconnect(m_folderConnection);
        m_lastName.clear();
        m_nameConnection = connectChange(m_nameField, "text");
        // A name typed before going to another folder is meant for that folder.
        const QMetaObject* mo = impl->metaObject();
        m_folderConnection = connect(impl, mo->property(mo->indexOfProperty("currentFolder")).notifySignal(), this,
                                     metaObject()->method(metaObject()->indexOfSlot("onFolderChanged()")));
        if (!m_fileName.isEmpty()) {
            m_nameField->setProperty("text", m_fileName);
            onNameEdited();
        }
    }
    if (m_acceptText.isEmpty())
        return true;
    // The dialog relabels its accept button as the selection changes; the
    // button keeps our text whatever it does.
    const QList<QObject*> all = impl->findChildren<QObject*>();
    for (QObject* o : all) {
        if (o->inherits("QQuickDialogButtonBoxAttached") && o->property("buttonRole").toInt() == kAcceptRole
            && o->parent()) {
            m_acceptButton = o->parent();
            m_acceptButton->setProperty("text", m_acceptText);
            m_textConnection = connect(m_acceptButton, SIGNAL(textChanged()), this, SLOT(onAcceptTextChanged()));
            return true;
        }
    }
    return false;
}

void FileDialogAssist::onAcceptTextChanged()
{
    if (m_acceptButton && m_acceptButton->property("text").toString() != m_acceptText)
        m_acceptButton->setProperty("text", m_acceptText);
}

void FileDialogAssist::onNameEdited()
{
    if (!m_impl || !m_nameField)
        return;
    const QString name = m_nameField->property("text").toString().trimmed();
    if (!name.isEmpty())
        m_lastName = name;
    const QUrl folder = m_impl->property("currentFolder").toUrl();
    // An empty name selects nothing, which greys the accept button out.
    const QUrl file = name.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
    if (m_impl->property("selectedFile").toUrl() != file)
        m_impl->setProperty("selectedFile", file);
}

void FileDialogAssist::onFolderChanged()
{
    // Qt's dialog empties the name field when it goes to another folder (through
    // the folder bar, its location field or the list); the name the operator typed
    // or was offered is meant for the new folder, so it comes back once the dialog
    // has done so.
    QTimer::singleShot(0, this, [this] {
        if (!m_impl || !m_nameField)
            return;
        if (m_nameField->property("text").toString().trimmed().isEmpty() && !m_lastName.isEmpty())
            m_nameField->setProperty("text", m_lastName);   // calls onNameEdited()
        else
            onNameEdited();
    });
}
