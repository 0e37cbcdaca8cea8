/*
 * Drives a Qt Quick window the way an operator would: items are looked up by object name in the
 * visual tree, then get synthesized mouse and key events. Steps that change something usually wait
 * for the visible effect and report a miss through fail(), which keeps the reason in m_error. The
 * file dialog methods start from waitForFileDialog(), which yields the dialog's popup item;
 * dialogImpl() leads from there to the object holding its properties. The waits run the event
 * loop, so the window's state may change during any of them.
 */
#include "UiDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

// Roles of dialog buttons (QPlatformDialogHelper::AcceptRole, RejectRole).
constexpr int kAcceptRole = 0;
constexpr int kRejectRole = 1;

// Depth first, the item itself before its children, so `out` is in tree order. It follows
// childItems(), the visual tree, because an item's QObject parent may be something else. `item`
// must not be null.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    if (item->objectName() == name)
        out.append(item);
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* c : children)
        collect(c, name, out);
}

// The item and every item it lies in are visible.
bool reallyVisible(const QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (!item->isVisible())
            return false;
    return true;
}

} // namespace

bool UiDriver::fail(const QString& why)
{
    // Returning false lets a caller store the reason and leave in one statement. A later failure
    // overwrites the text.
    m_error = why;
    return false;
}

QQuickItem* UiDriver::find(const QString& objectName) const
{
    // The window may be destroyed while the driver lives on, hence this test here and in the other
    // entry points.
    if (!m_window)
        return nullptr;
    QList<QQuickItem*> found;
    collect(m_window->contentItem(), objectName, found);
    // Items of popups live in the window's overlay, which is a sibling of the
    // content item, so the whole item tree under the root is searched.
    if (QQuickItem* root = m_window->contentItem()->parentItem())
        for (QQuickItem* sibling : root->childItems())
            if (sibling != m_window->contentItem())
                collect(sibling, objectName, found);
    // Several items may share a name, for instance in a closed and an open popup, so a visible one
    // wins. Failing that, the first hidden one is returned, which lets click() say "not visible"
    // instead of "no item"; an empty list gives null.
    for (QQuickItem* i : found)
        if (reallyVisible(i))
            return i;
    return found.value(0);
}

bool UiDriver::click(const QString& objectName)
{
    QQuickItem* item = find(objectName);
    if (!item)
        return fail(QStringLiteral("no item named \"%1\" in the window").arg(objectName));
    return click(item);
}

bool UiDriver::click(QQuickItem* item)
{
    if (!m_window)
        return fail(QStringLiteral("the window is gone"));
    if (!item)
        return fail(QStringLiteral("no item to click"));
    // Messages name the item by its object name, or by its class when it has none.
    const QString name = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                      : item->objectName();
    if (!reallyVisible(item))
        return fail(QStringLiteral("\"%1\" is not visible").arg(name));
    if (!item->isEnabled())
        return fail(QStringLiteral("\"%1\" is disabled").arg(name));
    // The event is sent at a window position, so the centre is mapped to scene coordinates. An
    // unscaled 80x20 item at (100, 40) gets its click at (140, 50). A centre outside the window is
    // refused, since an operator could not reach it either.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (centre.x() < 0 || centre.y() < 0 || centre.x() >= m_window->width() || centre.y() >= m_window->height())
        return fail(QStringLiteral("\"%1\" lies outside the window (centre %2,%3 in %4x%5)")
                        .arg(name)
                        .arg(centre.x())
                        .arg(centre.y())
                        .arg(m_window->width())
                        .arg(m_window->height()));
    // True means that the click was sent, not that this item took it: an item lying on top would
    // receive it instead. Callers that depend on the effect check for it afterwards.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool UiDriver::type(const QString& objectName, const QString& text)
{
    QQuickItem* field = find(objectName);
    if (!field)
        return fail(QStringLiteral("no field named \"%1\" in the window").arg(objectName));
    return type(field, text);
}

bool UiDriver::type(QQuickItem* field, const QString& text)
{
    // The field gets its focus from a real click, not from a call, so a field that is covered or
    // doesn't accept the focus is noticed here. Without the wait the keys below could end up in
    // another item.
    if (!click(field))
        return false;
    if (!QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 1000)) {
        QQuickItem* focus = m_window->activeFocusItem();
        return fail(QStringLiteral("\"%1\" took no keyboard focus when clicked (the focus is on %2 \"%3\")")
                        .arg(field->objectName(),
                             QString::fromLatin1(focus ? focus->metaObject()->className() : "nothing"),
                             focus ? focus->objectName() : QString()));
    }
    // Select all and delete first, so that the text replaces what the field held instead of being
    // added to it.
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Delete);
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    // Reading the field back catches characters that a validator, an input mask or a length limit
    // kept out.
    const QString got = field->property("text").toString();
    if (got != text)
        return fail(QStringLiteral("typed \"%1\" into \"%2\" but it holds \"%3\"").arg(text, field->objectName(), got));
    return true;
}

bool UiDriver::pressKey(Qt::Key key)
{
    if (!m_window)
        return fail(QStringLiteral("the window is gone"));
    // The key goes to the window, which hands it to whatever has the focus; true says nothing
    // about its effect.
    QTest::keyClick(m_window, key);
    return true;
}

QObject* UiDriver::dialogImpl(QQuickItem* dialog) const
{
    // The popup item's owner is Qt's dialog implementation (a QQuickPopup).
    return dialog ? dialog->parent() : nullptr;
}

QQuickItem* UiDriver::waitForFileDialog(int timeoutMs)
{
    // Stays null until a visible file list has been found inside a popup item. That is how a
    // missing dialog is told from a found one after the wait.
    QQuickItem* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            QQuickItem* list = find(QStringLiteral("fileDialogListView"));
            if (!list || !reallyVisible(list))
                return false;
            // Up from the list to the popup item that holds the whole dialog.
            for (QQuickItem* i = list; i; i = i->parentItem())
                if (i->inherits("QQuickPopupItem")) {
                    dialog = i;
                    break;
                }
            // "opened" becomes true only when the popup's enter transition has finished, which is
            // later than "visible".
            return dialog && dialogImpl(dialog) && dialogImpl(dialog)->property("opened").toBool();
        },
        timeoutMs);
    if (!dialog) {
        fail(QStringLiteral("no file dialog opened"));
        return nullptr;
    }
    // Its layout settles over a few frames after it opens (the name field shows
    // in save dialogs): a click goes where the field is once nothing moves.
    QList<QRectF> last;
    (void)QTest::qWaitFor(
        [&] {
            // Compares the scene rectangles of the dialog and its name field between two polls.
            // `last` starts empty, so the first poll never counts as still: [A] against [] fails,
            // then [A] against [A] passes. A name field that appears makes the list longer and so
            // counts as movement too.
            QList<QRectF> now{dialog->mapRectToScene(dialog->boundingRect())};
            if (QQuickItem* field = fileDialogChild(dialog, "fileNameTextField"))
                now << field->mapRectToScene(field->boundingRect());
            const bool still = now == last;
            last = now;
            // Lets frames be drawn between two polls; without it both could measure the same
            // frame. After 2 s the dialog is returned even if it still moves.
            QTest::qWait(20);
            return still;
        },
        2000);
    return dialog;
}

QQuickItem* UiDriver::fileDialogChild(QQuickItem* dialog, const char* objectName) const
{
    // Unlike find(), a hidden match gives null. chooseFile() relies on this to tell a dialog with
    // a name field from one without.
    QList<QQuickItem*> found;
    collect(dialog, QString::fromLatin1(objectName), found);
    for (QQuickItem* i : found)
        if (reallyVisible(i))
            return i;
    return nullptr;
}

QQuickItem* UiDriver::dialogButton(QQuickItem* dialog, int role) const
{
    QObject* impl = dialogImpl(dialog);
    if (!impl)
        return nullptr;
    // The role isn't a property of the button but of the object the button box attaches to it,
    // whose parent is the button. Hence the search runs over QObject children, not visual ones.
    const QList<QObject*> all = impl->findChildren<QObject*>();
    for (QObject* o : all)
        if (o->inherits("QQuickDialogButtonBoxAttached") && o->property("buttonRole").toInt() == role)
            return qobject_cast<QQuickItem*>(o->parent());
    return nullptr;
}

QString UiDriver::fileDialogName()
{
    QQuickItem* dialog = waitForFileDialog();
    // Empty when no dialog opened, when the name field is hidden and when the field holds no text.
    QQuickItem* field = dialog ? fileDialogChild(dialog, "fileNameTextField") : nullptr;
    return field ? field->property("text").toString() : QString();
}

QString UiDriver::fileDialogTitle()
{
    // dialogImpl() passes null on, so a dialog that never opened ends in an empty title.
    QObject* impl = dialogImpl(waitForFileDialog());
    return impl ? impl->property("title").toString() : QString();
}

QString UiDriver::fileDialogAcceptText()
{
    QQuickItem* button = dialogButton(waitForFileDialog(), kAcceptRole);
    return button ? button->property("text").toString() : QString();
}

bool UiDriver::goToFolder(const QString& folder)
{
    QQuickItem* dialog = waitForFileDialog();
    if (!dialog)
        return false;
    QObject* impl = dialogImpl(dialog);
    // A relative folder is resolved against the current directory, because the dialog's
    // currentFolder is compared as a full file URL, here and after Return.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
    if (impl->property("currentFolder").toUrl() == url)
        return true;
    // As the operator does: Ctrl+L turns the folder bar into its path field, the
    // path is typed key by key and Return goes there.
    QQuickItem* bar = nullptr;
    // Breadth first over the visual tree, stopping at the first hit. The class name is matched in
    // part, as type names made from QML can carry a generated suffix.
    QList<QQuickItem*> pending{dialog};
    while (!pending.isEmpty() && !bar) {
        QQuickItem* i = pending.takeFirst();
        if (QByteArray(i->metaObject()->className()).contains("FolderBreadcrumbBar"))
            bar = i;
        pending += i->childItems();
    }
    if (!bar)
        return fail(QStringLiteral("the file dialog has no folder bar"));
    auto* field = qvariant_cast<QQuickItem*>(bar->property("textField"));
    if (!field)
        return fail(QStringLiteral("the file dialog's folder bar has no path field"));
    // The keys go to the window the dialog is in (a view's own window, say).
    QQuickWindow* window = dialog->window() ? dialog->window() : m_window.data();
    // A shortcut acts in the active window only (another of the program's windows
    // may have been the last one the operator used).
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window))
        return fail(QStringLiteral("the file dialog's window does not become active"));
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    // Typing must not start before the path field has the focus, or the characters would go to the
    // item that had it before.
    if (!QTest::qWaitFor([&] { return field->isVisible() && field->hasActiveFocus(); }, 2000))
        return fail(QStringLiteral("Ctrl+L did not open the file dialog's path field"));
    // The field may already hold a path, so it is emptied before the new one is typed.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Delete);
    for (const QChar ch : url.toLocalFile())
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_Return);
    // The folder changes some time after Return, so the property is polled; on a timeout the
    // message shows where the dialog really is.
    if (!QTest::qWaitFor([&] { return impl->property("currentFolder").toUrl() == url; }, 2000))
        return fail(QStringLiteral("the file dialog did not go to \"%1\" (it shows \"%2\")")
                        .arg(folder, impl->property("currentFolder").toUrl().toLocalFile()));
    return true;
}

bool UiDriver::chooseFile(const QString& path)
{
    QQuickItem* dialog = waitForFileDialog();
    if (!dialog)
        return false;
    QObject* impl = dialogImpl(dialog);
    const QFileInfo info(path);
    // The folder comes first, since the name or list entry below is meant relative to it. For
    // /tmp/a/b.xtf the dialog goes to /tmp/a, then b.xtf is typed or clicked.
    if (!goToFolder(info.absolutePath()))
        return false;
    if (QQuickItem* nameField = fileDialogChild(dialog, "fileNameTextField")) {
        if (!type(nameField, info.fileName()))
            return false;
    } else {
        // An open dialog: click the file in the list once the folder is read.
        QQuickItem* entry = fileDialogEntry(dialog, QUrl::fromLocalFile(info.absoluteFilePath()));
        if (!entry)
            return fail(QStringLiteral("\"%1\" is not listed in the file dialog").arg(info.fileName()));
        if (!click(entry))
            return false;
    }
    (void)impl;
    return acceptFileDialog();
}

QQuickItem* UiDriver::fileDialogEntry(QQuickItem* dialog, const QUrl& wanted)
{
    QQuickItem* entry = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The list and its delegates are looked up anew at each poll, because the view creates
            // and drops delegates while the folder is being read. Pointers from an earlier poll
            // could be stale.
            QQuickItem* list = fileDialogChild(dialog, "fileDialogListView");
            if (!list)
                return false;
            QList<QQuickItem*> delegates;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
                if (i->objectName().startsWith(QLatin1String("fileDialogDelegate")))
                    delegates.append(i);
                for (QQuickItem* c : i->childItems())
                    walk(c);
            };
            walk(list);
            // Entries are compared by their file URL, not by the label shown, so `wanted` must be
            // an absolute file URL.
            for (QQuickItem* d : delegates)
                if (d->property("file").toUrl() == wanted)
                    entry = d;
            return entry != nullptr;
        },
        5000);
    return entry;
}

bool UiDriver::acceptFileDialog()
{
    QQuickItem* dialog = waitForFileDialog();
    if (!dialog)
        return false;
    QObject* impl = dialogImpl(dialog);
    QQuickItem* accept = dialogButton(dialog, kAcceptRole);
    if (!accept)
        return fail(QStringLiteral("the file dialog has no accept button"));
    if (!click(accept))
        return false;
    // The click only starts the closing. A dialog that stays up, whatever keeps it open, is
    // reported as a failure after 5 s.
    if (!QTest::qWaitFor([&] { return !impl->property("visible").toBool(); }, 5000))
        return fail(QStringLiteral("the file dialog stayed open after its accept button was clicked"));
    return true;
}

bool UiDriver::doubleClickInFileDialog(const QString& name)
{
    QQuickItem* dialog = waitForFileDialog();
    if (!dialog)
        return false;
    // The name is looked up in the folder the dialog shows now; this method doesn't change folders
    // first.
    const QString folder = fileDialogFolder();
    QQuickItem* entry = fileDialogEntry(dialog, QUrl::fromLocalFile(QDir(folder).filePath(name)));
    if (!entry)
        return fail(QStringLiteral("\"%1\" is not listed in the file dialog's folder %2").arg(name, folder));
    if (!reallyVisible(entry))
        return fail(QStringLiteral("\"%1\" is not visible in the file dialog").arg(name));
    const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
    // A person's double click: a first click, then the second one soon after.
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Returns without waiting for an effect, so the caller has to check where the double click
    // led.
    QTest::mouseDClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool UiDriver::chooseFileDialogFilter(const QString& text)
{
    QQuickItem* dialog = waitForFileDialog();
    if (!dialog)
        return false;
    QQuickItem* combo = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        // Takes the first visible combo box in tree order; the test on `combo` keeps later ones
        // from replacing it.
        if (!combo && i->inherits("QQuickComboBox") && reallyVisible(i))
            combo = i;
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(dialog);
    if (!combo)
        return fail(QStringLiteral("the file dialog shows no filter box"));
    // chooseInCombo() finds its box by object name, so this one is lent a name for the call. The
    // old name is put back whether or not the choice worked.
    const QString before = combo->objectName();
    combo->setObjectName(QStringLiteral("fileDialogFilterBox"));
    const bool ok = chooseInCombo(QStringLiteral("fileDialogFilterBox"), text);
    combo->setObjectName(before);
    return ok;
}

QString UiDriver::fileDialogFolder()
{
    QObject* impl = dialogImpl(waitForFileDialog());
    return impl ? impl->property("currentFolder").toUrl().toLocalFile() : QString();
}

bool UiDriver::cancelFileDialog()
{
    QQuickItem* dialog = waitForFileDialog();
    if (!dialog)
        return false;
    QObject* impl = dialogImpl(dialog);
    // Works like acceptFileDialog(), but with the button of the reject role.
    QQuickItem* cancel = dialogButton(dialog, kRejectRole);
    if (!cancel)
        return fail(QStringLiteral("the file dialog has no cancel button"));
    if (!click(cancel))
        return false;
    if (!QTest::qWaitFor([&] { return !impl->property("visible").toBool(); }, 5000))
        return fail(QStringLiteral("the file dialog stayed open after its cancel button was clicked"));
    return true;
}

QObject* UiDriver::waitForPopup(const QString& objectName, int timeoutMs)
{
    if (!m_window) {
        fail(QStringLiteral("the window is gone"));
        return nullptr;
    }
    QObject* popup = nullptr;
    const bool open = QTest::qWaitFor(
        [&] {
            // Reset at each poll, so that a popup that was open earlier isn't returned after it
            // closed.
            popup = nullptr;
            // A popup is a QObject but not an item, so find() can't see it by its name; the
            // window's object tree is searched instead.
            const QList<QObject*> all = m_window->findChildren<QObject*>(objectName);
            for (QObject* o : all)
                if (o->inherits("QQuickPopup") && o->property("opened").toBool())
                    popup = o;
            return popup != nullptr;
        },
        timeoutMs);
    if (!open) {
        fail(QStringLiteral("no popup named \"%1\" is open").arg(objectName));
        return nullptr;
    }
    return popup;
}

// The visible button under `under` whose text, or the text of its content item
// (a delegate that draws its own label), is `text`.
QQuickItem* UiDriver::buttonShowing(QQuickItem* under, const QString& text) const
{
    QQuickItem* found = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (found)
            return;
        if (i->inherits("QQuickAbstractButton") && reallyVisible(i)) {
            QString shown = i->property("text").toString();
            // The content item's text is used only when the button has none itself. The comparison
            // is exact, and the first match in tree order ends the walk.
            if (shown.isEmpty())
                if (auto* content = i->property("contentItem").value<QQuickItem*>())
                    shown = content->property("text").toString();
            if (shown == text) {
                found = i;
                return;
            }
        }
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    if (under)
        walk(under);
    return found;
}

bool UiDriver::clickPopupButton(const QString& popupName, const QString& text)
{
    QObject* popup = waitForPopup(popupName);
    if (!popup)
        return false;
    // Only the popup's content item is searched, not a header or footer. A null content simply
    // gives no button.
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* button = buttonShowing(content, text);
    if (!button)
        return fail(QStringLiteral("the popup \"%1\" shows no button \"%2\"").arg(popupName, text));
    if (!click(button))
        return false;
    // Meant for buttons that close their popup; one that leaves it open counts as a failure even
    // though it was clicked.
    if (!QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 5000))
        return fail(QStringLiteral("the popup \"%1\" stayed open after its button \"%2\" was clicked").arg(popupName, text));
    return true;
}

bool UiDriver::chooseInCombo(const QString& objectName, const QString& text)
{
    QQuickItem* combo = find(objectName);
    if (!combo)
        return fail(QStringLiteral("no combo box named \"%1\" in the window").arg(objectName));
    if (!combo->inherits("QQuickComboBox"))
        return fail(QStringLiteral("\"%1\" is not a combo box").arg(objectName));
    // Starts at -1, the value the box's own find() gives for an unknown text, so a call that could
    // not be made also ends as "no entry". The index serves only for scrolling; the click below
    // goes by text.
    int index = -1;
    QMetaObject::invokeMethod(combo, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, text));
    if (index < 0)
        return fail(QStringLiteral("the combo box \"%1\" has no entry \"%2\"").arg(objectName, text));
    auto* popup = combo->property("popup").value<QObject*>();
    if (!popup)
        return fail(QStringLiteral("the combo box \"%1\" has no list").arg(objectName));
    if (!click(combo))
        return false;
    if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000))
        return fail(QStringLiteral("the list of \"%1\" did not open when clicked").arg(objectName));
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    // Bringing the entry into view stands for the operator's scrolling of a long list.
    if (list && list->inherits("QQuickListView"))
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4 /* ListView.Contain */));
    // A list view creates delegates as rows come into view, so the entry may appear only some time
    // after the scrolling.
    QQuickItem* entry = nullptr;
    (void)QTest::qWaitFor([&] { return (entry = buttonShowing(list, text)) != nullptr; }, 2000);
    if (!entry)
        return fail(QStringLiteral("the list of \"%1\" shows no entry \"%2\"").arg(objectName, text));
    if (!click(entry))
        return false;
    if (!QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 5000))
        return fail(QStringLiteral("the list of \"%1\" stayed open after \"%2\" was clicked").arg(objectName, text));
    // A closed list doesn't prove that the choice was taken, so the text the box now shows is
    // compared as well.
    if (combo->property("currentText").toString() != text)
        return fail(QStringLiteral("chose \"%1\" in \"%2\" but it shows \"%3\"")
                        .arg(text, objectName, combo->property("currentText").toString()));
    return true;
}
