#include "showClass/FileDialogAssist.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlProperty>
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
    disconnect(m_filterConnection);
    disconnect(m_filterObjectConnection);
    disconnect(m_selectionConnection);
    disconnect(m_editConnection);
    m_acceptButton = nullptr;
    m_typedPath.clear();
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
        m_typedPath.clear();
        m_folder = impl->property("currentFolder").toUrl().toLocalFile();
        // The field shows what this object puts in it: the dialog's own binding
        // would write the name of every folder clicked, and cut a typed path down
        // to its last part while it is being typed. A file clicked in the list
        // still lands in the field (onSelectionChanged).
        showName(m_nameField->property("text").toString());
        disconnect(m_selectionConnection);
        disconnect(m_editConnection);
        const QMetaObject* implMo = impl->metaObject();
        m_selectionConnection = connect(impl, implMo->property(implMo->indexOfProperty("selectedFile")).notifySignal(), this,
                                        metaObject()->method(metaObject()->indexOfSlot("onSelectionChanged()")));
        m_editConnection = connect(m_nameField, SIGNAL(editingFinished()), this, SLOT(onEditingFinished()));
        m_nameConnection = connectChange(m_nameField, "text");
        // A name typed before going to another folder is meant for that folder.
        const QMetaObject* mo = impl->metaObject();
        m_folderConnection = connect(impl, mo->property(mo->indexOfProperty("currentFolder")).notifySignal(), this,
                                     metaObject()->method(metaObject()->indexOfSlot("onFolderChanged()")));
        if (!m_fileName.isEmpty())
            showName(m_fileName);   // calls onNameEdited()
        watchFilter();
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

bool FileDialogAssist::fileExists(const QVariant& file) const
{
    const QUrl url = file.toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : file.toString();
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FileDialogAssist::namesFolder(const QString& folder, const QString& name)
{
    return !name.isEmpty() && !folder.isEmpty() && QFileInfo(QDir(folder).filePath(name)).isDir();
}

void FileDialogAssist::onNameEdited()
{
    if (!m_impl || !m_nameField)
        return;
    const QString name = m_nameField->property("text").toString().trimmed();
    const QString folderPath = m_impl->property("currentFolder").toUrl().toLocalFile();
    QString target;
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1String("~/"))) {
        // A path typed whole goes where it says, not into the dialog's folder.
        m_typedPath = QDir::cleanPath(name.startsWith(QLatin1Char('~')) ? QDir::homePath() + name.mid(1) : name);
        target = m_typedPath;
    } else if (!m_typedPath.isEmpty() && name == QFileInfo(m_typedPath).fileName()) {
        // The dialog cuts a typed path down to its file name when the field loses
        // the focus; the file still goes where the operator said.
        target = m_typedPath;
    } else {
        m_typedPath.clear();
        if (!name.isEmpty())
            target = QDir(folderPath).filePath(name);
    }
    // A folder's name the dialog wrote into the field (a click on the folder) is
    // not the file's name: the offered or typed name stays for coming back to.
    if (!name.isEmpty() && !namesFolder(folderPath, name))
        m_lastName = name;
    // An empty name selects nothing, which greys the accept button out.
    const QUrl file = target.isEmpty() ? QUrl() : QUrl::fromLocalFile(target);
    if (m_impl->property("selectedFile").toUrl() != file) {
        m_selecting = true;
        m_impl->setProperty("selectedFile", file);
        m_selecting = false;
    }
}

void FileDialogAssist::onEditingFinished()
{
    if (!m_impl || !m_nameField || m_typedPath.isEmpty())
        return;
    // A typed path: the dialog goes to its folder and keeps the file's name, so
    // what it accepts is the file the operator named.
    const QString path = m_typedPath;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() || info.fileName().isEmpty())
        return;
    m_impl->setProperty("currentFolder", QUrl::fromLocalFile(info.absolutePath()));
    m_folder = info.absolutePath();
    showName(info.fileName());
    m_typedPath = path;
    onNameEdited();
}

void FileDialogAssist::showName(const QString& name)
{
    if (!m_nameField)
        return;
    // Written as QML writes it, which ends the dialog's binding of the field.
    QQmlProperty(m_nameField, QStringLiteral("text")).write(name);
}

void FileDialogAssist::onSelectionChanged()
{
    if (m_selecting || !m_impl || !m_nameField)
        return;
    // The dialog selected something itself: a file clicked in the list gives the
    // field its name; a folder leaves the name as it is.
    const QFileInfo picked(m_impl->property("selectedFile").toUrl().toLocalFile());
    if (picked.fileName().isEmpty() || picked.isDir())
        return;
    const QString shown = m_nameField->property("text").toString().trimmed();
    if (shown == picked.fileName() || shown == picked.absoluteFilePath())
        return;
    // Its own reading of a typed path (the folder shown plus the text) is not a choice.
    if (!m_typedPath.isEmpty() && picked.fileName() == QFileInfo(m_typedPath).fileName())
        return;
    showName(picked.fileName());
}

void FileDialogAssist::onFolderChanged()
{
    // Qt's dialog empties the name field when it goes to another folder (through
    // the folder bar, its location field or the list), or leaves the name of the
    // folder double-clicked in it; the name the operator typed or was offered is
    // meant for the new folder, so it comes back once the dialog has done so.
    const QString previous = m_folder;
    m_typedPath.clear();
    QTimer::singleShot(0, this, [this, previous] {
        if (!m_impl || !m_nameField)
            return;
        m_folder = m_impl->property("currentFolder").toUrl().toLocalFile();
        const QString shown = m_nameField->property("text").toString().trimmed();
        const bool folderName = namesFolder(previous, shown) || namesFolder(m_folder, shown)
                                || (!shown.isEmpty() && shown == QFileInfo(m_folder).fileName());
        if ((shown.isEmpty() || folderName) && !m_lastName.isEmpty() && shown != m_lastName)
            showName(m_lastName);   // calls onNameEdited()
        else
            onNameEdited();
    });
}

void FileDialogAssist::watchFilter()
{
    disconnect(m_filterConnection);
    disconnect(m_filterObjectConnection);
    if (!m_impl)
        return;
    const QMetaObject* mo = m_impl->metaObject();
    const int filterProperty = mo->indexOfProperty("selectedNameFilter");
    if (filterProperty < 0)
        return;
    // The filter object itself may be replaced; its index changes when the
    // operator chooses another filter.
    const QMetaMethod objectChanged = mo->property(filterProperty).notifySignal();
    if (objectChanged.isValid())
        m_filterObjectConnection = connect(m_impl, objectChanged, this,
                                           metaObject()->method(metaObject()->indexOfSlot("onFilterChanged()")));
    if (QObject* filter = m_impl->property("selectedNameFilter").value<QObject*>())
        m_filterConnection = connect(filter, SIGNAL(indexChanged(int)), this, SLOT(onFilterChanged()));
}

void FileDialogAssist::onFilterChanged()
{
    if (!m_impl || !m_nameField)
        return;
    QObject* filter = m_impl->property("selectedNameFilter").value<QObject*>();
    if (!filter)
        return;
    if (sender() == m_impl.data())
        watchFilter();
    // The name's suffix follows the chosen filter ("*.csv" makes x.kml x.csv).
    const QStringList extensions = filter->property("extensions").toStringList();
    const QString name = m_nameField->property("text").toString().trimmed();
    if (extensions.isEmpty() || name.isEmpty() || extensions.first().contains(QLatin1Char('*')))
        return;
    const QString wanted = extensions.first();
    const QFileInfo info(name);
    if (info.suffix().compare(wanted, Qt::CaseInsensitive) == 0)
        return;
    const QString base = info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    showName(base + QLatin1Char('.') + wanted);   // calls onNameEdited()
}
