// ctest-labels: slow
// ctest-timeout: 400
//
// The window's file dialogs and questions as the operator meets them, all by
// clicks and keys on the real dialogs: a folder double-clicked in a save dialog
// keeps the proposed name, a typed absolute path goes where it says, the target
// report's format follows the chosen filter, writing over a POI file or an XTF
// file asks first and the result says where the file went; questions and notices
// show whole, translated buttons; the POI detail window opens over the window.

#include "DbFixture.h"
#include "WindowFixture.h"

#include "showClass/POIImageProvider.h"
#include "showClass/ReplayControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>

using namespace WindowFixture;

namespace {

// Fetches the store from the QML root context by property name, so points added here go to the
// object the window's own QML sees under that name. The window must be loaded first. The result is
// null if the property is absent or holds another type; saveDialogs checks for that before using
// it.
POIImageProvider* poiStore(DocumentWindow& w)
{
    return qobject_cast<POIImageProvider*>(
        w.engine->rootContext()->contextProperty(QStringLiteral("cPOIImageProvider")).value<QObject*>());
}

// Only position and picture are filled in. The id comes back from addPoi, and poiDetailWindow
// reads the marking time from the stored record, because no time is assigned here.
PoiRecord mark(double lat, double lon)
{
    PoiRecord p;
    p.latitude = lat;
    p.longitude = lon;
    p.imageWidth = 6;
    p.imageHeight = 4;
    // One byte per pixel: 6 × 4 = 24. Change it together with the width and height above;
    // poiDetailWindow also expects "6 × 4" on screen.
    p.image = QByteArray(24, char(200));
    return p;
}

// Frames 1 to `count` of a recording, as DB bytes.
QByteArray frames(uint32_t count)
{
    // Numbering starts at 1 and a count of 0 gives an empty array. The frames differ in nothing
    // but their number, and frames(20) is what later has to show as 20 pings.
    QByteArray bytes;
    for (uint32_t n = 1; n <= count; ++n) {
        DbFixture::Frame f;
        f.number = n;
        bytes += DbFixture::frame(f);
    }
    return bytes;
}

// A file that cannot be opened reads as empty, exactly like a file without content. A caller that
// must tell the two apart has to check existence itself, as saveDialogs does.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Missing parent folders are made first, and an existing file is truncated. If the folder cannot
// be made, the open fails and the result is false. The file is closed on return, so the bytes are
// there for the program to find.
bool writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Searches by object name below the shared message dialog. Gives null when either the dialog or
// the button is not found.
QQuickItem* popupButton(DocumentWindow& w, const char* name)
{
    QObject* d = w.find<QObject>("cMyMessageDialog");
    return d ? d->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

// The button shows its whole text: nothing elided.
bool wholeText(QQuickItem* button)
{
    // A null button leads to a null label and so to false, which lets callers pass popupButton's
    // result straight in.
    auto* label = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
    // Elision alone is not enough: a label that does not elide can still be wider than its button.
    // The half pixel allows for fractional text widths: a label of 60.4 fits a button of 60, one
    // of 61 does not.
    return label && !label->property("truncated").toBool()
           && label->property("implicitWidth").toReal() <= button->width() + 0.5;
}

// What the operator does in a save dialog before the accept button.
enum class Step { DoubleClickFolder, TypeAbsolutePath, ChooseCsvFilter, ExistingFileKeep, ExistingFileReplace };

} // namespace

// QTest runs the private slots in the order they are declared, and a slot with a matching _data
// slot once per row. The tests build their own window and folders, so they share no points or
// files; m_dir lasts until the test object is destroyed at the end of main.
class TstDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { OQ_INIT_WINDOW_TEST(m_dir.path()); }

    void saveDialogs_data()
    {
        // The step travels as an int, so the enum needs no metatype. "<proposed>" is a placeholder
        // that saveDialogs swaps for the name the dialog really offers. An empty "holds" matches
        // any content, because every byte array contains the empty one; those rows rely on the
        // size check instead.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("button");       // opens the dialog
        QTest::addColumn<QString>("written");      // the file the dialog's choice writes, relative
        QTest::addColumn<QByteArray>("holds");      // what it holds
        QTest::newRow("double-clicked folder keeps the POI name")
            << int(Step::DoubleClickFolder) << "poiSaveButton" << "cfg2/<proposed>" << QByteArray();
        QTest::newRow("double-clicked folder keeps the report name")
            << int(Step::DoubleClickFolder) << "poiExportButton" << "cfg2/<proposed>" << QByteArray("<?xml");
        QTest::newRow("typed absolute path")
            << int(Step::TypeAbsolutePath) << "poiSaveButton" << "elsewhere/typed.POI" << QByteArray();
        // Here the placeholder is replaced together with its suffix: if the dialog proposes
        // "a.kml", the file expected is "a.csv".
        QTest::newRow("CSV filter with the proposed kml name")
            << int(Step::ChooseCsvFilter) << "poiExportButton" << "<proposed>.csv" << QByteArray("id,latitude,longitude");
        QTest::newRow("existing POI file kept") << int(Step::ExistingFileKeep) << "poiSaveButton"
                                                << "old.POI" << QByteArray("old");
        QTest::newRow("existing POI file replaced")
            << int(Step::ExistingFileReplace) << "poiSaveButton" << "old.POI" << QByteArray();
    }
    void saveDialogs()
    {
        QFETCH(int, step);
        QFETCH(QString, button);
        QFETCH(QString, written);
        QFETCH(QByteArray, holds);

        QTemporaryDir base;
        // Made before the dialog goes to the base folder, so that it is listed there to be
        // double-clicked.
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("cfg2")));
        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = poiStore(w);
        QVERIFY(store);
        // Gives the save and export buttons a point to write; the test then waits until the button
        // is enabled.
        store->addPoi(mark(22.5, 113.9));
        UiDriver ui(w.window);
        QTRY_VERIFY(ui.find(button) && ui.find(button)->isEnabled());
        OQ_UI(ui, click(button));
        QVERIFY(ui.waitForFileDialog());
        // Read before any navigation, as the reference for the checks that moving between folders
        // leaves the name alone.
        const QString proposed = ui.fileDialogName();
        QVERIFY(!proposed.isEmpty());
        OQ_UI(ui, goToFolder(base.path()));
        QTRY_COMPARE(ui.fileDialogName(), proposed);

        // Absolute, since the temporary folder's path is. The placeholder, if there is one, is
        // still in it and is resolved in the case below.
        QString expected = QDir(base.path()).filePath(written);
        switch (Step(step)) {
        case Step::DoubleClickFolder:
            OQ_UI(ui, doubleClickInFileDialog(QStringLiteral("cfg2")));
            // Accepting before the dialog has really entered the folder would write to the old
            // one, so both folder and name are waited for first.
            QTRY_COMPARE(ui.fileDialogFolder(), base.filePath(QStringLiteral("cfg2")));
            QTRY_COMPARE(ui.fileDialogName(), proposed);
            expected.replace(QStringLiteral("<proposed>"), proposed);
            OQ_UI(ui, acceptFileDialog());
            break;
        case Step::TypeAbsolutePath:
            // The dialog keeps showing the base folder while the path typed points into this one,
            // so a file arriving here shows that the typed path wins over the folder on display.
            QVERIFY(QDir(base.path()).mkpath(QStringLiteral("elsewhere")));
            OQ_UI(ui, type(QStringLiteral("fileNameTextField"), expected));
            OQ_UI(ui, acceptFileDialog());
            break;
        case Step::ChooseCsvFilter: {
            OQ_UI(ui, chooseFileDialogFilter(QStringLiteral("CSV文件 (*.csv)")));
            // The proposed name follows the filter's suffix.
            const QString csvName = QFileInfo(proposed).completeBaseName() + QStringLiteral(".csv");
            // Waits for the renamed proposal before accepting; otherwise the file could still go
            // out under the old suffix.
            QTRY_COMPARE(ui.fileDialogName(), csvName);
            expected.replace(QStringLiteral("<proposed>.csv"), csvName);
            OQ_UI(ui, acceptFileDialog());
            break;
        }
        case Step::ExistingFileKeep:
        case Step::ExistingFileReplace: {
            // Three known bytes, so that later checks can tell the untouched file from a rewritten
            // one. Only the bare file name is typed next, which the dialog resolves against the
            // base folder.
            QVERIFY(writeText(expected, "old"));
            OQ_UI(ui, type(QStringLiteral("fileNameTextField"), QFileInfo(expected).fileName()));
            OQ_UI(ui, acceptFileDialog());
            // The question has to name the full path, not just the file name typed.
            QTRY_VERIFY(w.messageDialogText().contains(expected));
            QVERIFY(wholeText(popupButton(w, "okButton")) && wholeText(popupButton(w, "cancelButton")));
            QCOMPARE(popupButton(w, "okButton")->property("text").toString(), QStringLiteral("替换"));
            OQ_UI(ui, click(popupButton(w, Step(step) == Step::ExistingFileKeep ? "cancelButton" : "okButton")));
            QTRY_VERIFY(w.messageDialogText().isEmpty());
            // After a refusal the file must be unchanged and no success notice shown. The test
            // ends here because the checks after the switch expect a file that was written.
            if (Step(step) == Step::ExistingFileKeep) {
                QCOMPARE(contents(expected), QByteArray("old"));
                QVERIFY(!w.anyTipContains(QStringLiteral("POI文件已保存")));
                return;
            }
            // The file existed all along, so its existence proves nothing in this case; the notice
            // is the sign that the new content has been written.
            QTRY_VERIFY(w.anyTipContains(QStringLiteral("POI文件已保存：") + expected));
            break;
        }
        }
        // On failure the message lists what is in the base folder, which shows whether the file
        // landed under another name.
        QTRY_VERIFY2(QFileInfo::exists(expected), qPrintable(expected + QStringLiteral(" missing; in the folder: ")
                                                              + QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ')));
        // Polled, since a file can exist before its content is complete.
        QTRY_VERIFY2(contents(expected).contains(holds), contents(expected).left(80).constData());
        // The old content is three bytes long, so anything longer is new. For the POI rows, whose
        // "holds" is empty, this is the only check of the content.
        if (!holds.isEmpty() || button == QLatin1String("poiSaveButton"))
            QVERIFY(contents(expected).size() > 3);
        // Nothing landed where the dialog happened to be.
        const QStringList strays = QDir(base.path()).entryList(QDir::Files);
        // When the target is in a subfolder, any file directly in the base folder is a stray. When
        // the target belongs in the base folder itself, the second condition lets it pass.
        QVERIFY2(strays.isEmpty() || QFileInfo(expected).absolutePath() == base.path(), qPrintable(strays.join(' ')));
        // The replaced file's notice was already awaited in the switch, and the report rows have
        // no such notice to look for.
        if (button == QLatin1String("poiSaveButton") && Step(step) != Step::ExistingFileReplace)
            QTRY_VERIFY(w.anyTipContains(QStringLiteral("POI文件已保存：") + expected));
    }

    // DB to XTF: an existing XTF is replaced only when the operator says so, and
    // the result names the file written.
    void dbToXtfAsksBeforeReplacing()
    {
        QTemporaryDir base;
        const QString db = base.filePath(QStringLiteral("line.DB"));
        const QString xtf = base.filePath(QStringLiteral("line.xtf"));
        QVERIFY(DbFixture::writeFile(db, frames(4)));
        // Same folder and base name as the DB file, which is where the conversion puts its output,
        // so the question has to come up.
        QVERIFY(writeText(xtf, "old"));

        Window w;
        QVERIFY(w.open());
        UiDriver ui(w.window);
        OQ_UI(ui, click(QStringLiteral("settingsButton")));
        // Refusing first leaves the old file in place, so the second round is asked again and can
        // then accept.
        for (const bool replace : {false, true}) {
            OQ_UI(ui, click(QStringLiteral("dbToXtfButton")));
            OQ_UI(ui, chooseFile(db));
            QTRY_VERIFY(w.messageDialogText().contains(xtf));
            OQ_UI(ui, click(popupButton(w, replace ? "okButton" : "cancelButton")));
            // After OK the dialog can reopen with the result before an empty text is ever seen, so
            // either state ends the wait.
            QTRY_VERIFY(w.messageDialogText().isEmpty() || w.messageDialogText().contains(QStringLiteral("已转换")));
            if (!replace) {
                // Gives a conversion that started despite the refusal time to touch the file
                // before it is compared.
                QTest::qWait(300);
                QCOMPARE(contents(xtf), QByteArray("old"));
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.messageDialogText().contains(QStringLiteral("已转换为XTF：")), 15000);
        QVERIFY(w.messageDialogText().contains(xtf));
        // An XTF file begins with a 1024-byte header, so a larger file holds data after it.
        QVERIFY(contents(xtf).size() > 1024);
        // A result to read, not a question: OK alone.
        QVERIFY(!popupButton(w, "cancelButton")->isVisible());
        QCOMPARE(popupButton(w, "okButton")->property("text").toString(), QStringLiteral("确定"));
        QVERIFY(w.anyTipContains(QStringLiteral("已转换为XTF：") + xtf));
    }

    // Questions and notices in both languages: whole button texts, in the
    // window's language; notices have no Cancel.
    void questionTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("zh notice") << "zh_CN" << false << "确定" << "";
        QTest::newRow("zh question") << "zh_CN" << true << "确定" << "取消";
        QTest::newRow("en notice") << "en_US" << false << "OK" << "";
        QTest::newRow("en question") << "en_US" << true << "OK" << "Cancel";
        // "Replace" is more than the expected text: questionTexts looks for it to decide whether
        // to pass button texts of its own.
        QTest::newRow("en POI read question") << "en_US" << true << "Replace" << "Append";
    }
    void questionTexts()
    {
        QFETCH(QString, language);
        QFETCH(bool, question);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        DocumentWindow w;
        QVERIFY(w.load(language));
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        QObject* d = w.find<QObject>("cMyMessageDialog");
        QVERIFY(d);
        // Setting an OK callback is what turns the notice into a question with a Cancel button;
        // the callback itself does nothing.
        if (question)
            d->setProperty("fOKFun", w.engine->evaluate(QStringLiteral("(function() {})")).toVariant());
        // The Cancel text is passed before the OK text: 追加 comes out as "Append" on Cancel and 替换
        // as "Replace" on OK.
        if (ok == QLatin1String("Replace"))   // the texts the POI read question passes
            QMetaObject::invokeMethod(d, "fOpen", Q_ARG(QVariant, QStringLiteral("t")), Q_ARG(QVariant, QStringLiteral("m")),
                                      Q_ARG(QVariant, QCoreApplication::translate("FunctionBtn", "追加")),
                                      Q_ARG(QVariant, QCoreApplication::translate("FunctionBtn", "替换")));
        else   // no button texts given, as most callers do
            QMetaObject::invokeMethod(d, "fOpen", Q_ARG(QVariant, QStringLiteral("t")), Q_ARG(QVariant, QStringLiteral("m")),
                                      Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
        // "opened" turns true only after the opening transition has ended, so the sizes and
        // positions measured below are final.
        QTRY_VERIFY(d->property("opened").toBool());
        QQuickItem* okButton = popupButton(w, "okButton");
        QQuickItem* cancelButton = popupButton(w, "cancelButton");
        QCOMPARE(okButton->property("text").toString(), ok);
        QVERIFY(wholeText(okButton));
        QCOMPARE(cancelButton->isVisible(), question);
        if (question) {
            QCOMPARE(cancelButton->property("text").toString(), cancel);
            QVERIFY(wholeText(cancelButton));
        }
        // Both buttons inside the dialog.
        auto* box = d->property("contentItem").value<QQuickItem*>();
        // Box and buttons have different parents, so both are mapped to scene coordinates before
        // they are compared.
        const QRectF inside = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        for (QQuickItem* b : {okButton, cancelButton})
            if (b->isVisible())
                QVERIFY(inside.contains(b->mapRectToScene(QRectF(0, 0, b->width(), b->height()))));
    }

    // The POI detail window opens over the main window and shows the point's id,
    // marking time and picture size.
    // Every file dialog starts where the operator last opened or saved a file,
    // also after a restart; before that (or when that folder is gone) in the
    // documents folder, else at home; never in the working folder. A point's PNG
    // is offered beside the recording replayed.
    void dialogsStartWhereTheLastFileWas()
    {
        // All three folders outlive every window below, so each new window finds the settings the
        // previous one stored, as after a restart.
        QTemporaryDir home, settings, work;
        const QByteArray oldHome = qgetenv("HOME"), oldSettings = qgetenv("OQ_SETTINGS_DIR"),
                         oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Runs however the slot ends, also when a failed check returns early, so later tests get
        // their environment back. A null value means the variable was not set at all, which
        // differs from set but empty; that is why it is unset again rather than written.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("OQ_SETTINGS_DIR", oldSettings);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("OQ_SETTINGS_DIR", settings.path().toLocal8Bit());
        // Qt on Linux looks up the documents folder in user-dirs.dirs under this variable's
        // folder. Without it the lookup falls back to .config in the temporary home, where no such
        // file exists, and so to Documents there.
        qunsetenv("XDG_CONFIG_HOME");
        // If the two were the same, a dialog starting in the working folder could not be told from
        // one starting at home.
        QVERIFY(QDir::currentPath() != home.path());
        const QStringList dialogs{"openFileDialog", "saveFileDialog", "poiReadDialog",      "poiSaveDialog",
                                  "poiExportDialog", "geoTiffInputDialog", "dbToXtfFileDialog", "mapImageDialog",
                                  "poiPngSaveDialog"};
        // Returns an empty string when all is well, else a sentence about the first dialog that is
        // missing or elsewhere. Comparing with QString() therefore prints that sentence on
        // failure.
        const auto everyDialogIn = [&](Window& w, const QString& folder) {
            for (const QString& name : dialogs) {
                QObject* d = w.root->findChild<QObject*>(name);
                if (!d)
                    return QStringLiteral("no %1").arg(name);
                const QString at = d->property("currentFolder").toUrl().toLocalFile();
                if (at != folder)
                    return QStringLiteral("%1 starts in %2, not %3").arg(name, at, folder);
            }
            return QString();
        };
        // Only the path is built here. The folder must not exist while the first window runs,
        // because that window tests the fallback to home.
        const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
        {
            Window w;
            QVERIFY(w.open());
            QCOMPARE(everyDialogIn(w, home.path()), QString());
            // What the operator sees.
            UiDriver ui(w.window);
            OQ_UI(ui, click(QStringLiteral("loadButton")));
            QVERIFY(ui.waitForFileDialog());
            QCOMPARE(ui.fileDialogFolder(), home.path());
            // A cancelled dialog must not count as a last folder: the next window is expected in
            // the documents folder, not here.
            OQ_UI(ui, cancelFileDialog());
        }
        QVERIFY(QDir().mkpath(documents));
        const QString recording = QDir(work.path()).filePath(QStringLiteral("rec/line.DB"));
        QVERIFY(QDir().mkpath(QFileInfo(recording).absolutePath()));
        QVERIFY(DbFixture::writeFile(recording, frames(20)));
        const QString elsewhere = QDir(work.path()).filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(elsewhere));
        {
            Window w;
            QVERIFY(w.open());
            QCOMPARE(everyDialogIn(w, documents), QString());
            UiDriver ui(w.window);
            OQ_UI(ui, click(QStringLiteral("loadButton")));
            QVERIFY(ui.waitForFileDialog());
            QCOMPARE(ui.fileDialogFolder(), documents);
            OQ_UI(ui, chooseFile(recording));
            QTRY_COMPARE(w.mw->replayControl()->pingCount(), 20.0);
            // Opening the recording moves all the dialogs to its folder, not just the one used to
            // open it.
            QTRY_COMPARE(everyDialogIn(w, QFileInfo(recording).absolutePath()), QString());
            // A POI file saved elsewhere moves every dialog there...
            const int id = poiStore(w)->addPoi(mark(22.5, 113.9));
            QTRY_VERIFY(ui.find(QStringLiteral("poiSaveButton")) && ui.find(QStringLiteral("poiSaveButton"))->isEnabled());
            OQ_UI(ui, click(QStringLiteral("poiSaveButton")));
            QVERIFY(ui.waitForFileDialog());
            QCOMPARE(ui.fileDialogFolder(), QFileInfo(recording).absolutePath());
            OQ_UI(ui, chooseFile(QDir(elsewhere).filePath(QStringLiteral("marks.POI"))));
            QTRY_VERIFY(QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("marks.POI"))));
            QTRY_COMPARE(everyDialogIn(w, elsewhere), QString());
            // ... but a point's picture is offered beside the recording.
            QTRY_VERIFY(ui.find(QStringLiteral("poiDetailsButton")));
            OQ_UI(ui, click(QStringLiteral("poiDetailsButton")));
            auto* detail = w.root->findChild<QQuickWindow*>(QStringLiteral("poiDetailWindow"));
            QTRY_VERIFY(detail && detail->isVisible());
            // The detail window is a window of its own and needs its own driver; the file dialog
            // that follows is again handled through the main window's driver.
            UiDriver detailUi(detail);
            OQ_UI(detailUi, click(QStringLiteral("poiDetailSaveButton")));
            QTRY_VERIFY(!detail->isVisible());
            QVERIFY(ui.waitForFileDialog());
            QCOMPARE(ui.fileDialogFolder(), QFileInfo(recording).absolutePath());
            // The proposed name carries the point's id: for id 7 it starts with "POI_7_".
            QVERIFY2(ui.fileDialogName().startsWith(QStringLiteral("POI_%1_").arg(id)), qPrintable(ui.fileDialogName()));
            OQ_UI(ui, acceptFileDialog());
            QTRY_VERIFY(w.anyTipContains(QStringLiteral("POI 图片已保存：") + QFileInfo(recording).absolutePath()));
            // The picture must not have created a POI folder in the working folder.
            QVERIFY(!QFileInfo::exists(QDir::current().filePath(QStringLiteral("POI"))));
        }
        {
            // The next start: where the last file went.
            Window w;
            QVERIFY(w.open());
            // The picture was the last file saved, so its folder is remembered, not the one that
            // took marks.POI before it.
            QCOMPARE(everyDialogIn(w, QFileInfo(recording).absolutePath()), QString());
        }
        // The stored settings still name this folder, so the next window meets a remembered path
        // that no longer exists.
        QVERIFY(QDir(QFileInfo(recording).absolutePath()).removeRecursively());
        {
            // That folder gone: the documents folder again.
            Window w;
            QVERIFY(w.open());
            QCOMPARE(everyDialogIn(w, documents), QString());
        }
    }

    void poiDetailWindow()
    {
        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = poiStore(w);
        const int id = store->addPoi(mark(22.5, 113.9));
        UiDriver ui(w.window);
        QTRY_VERIFY(ui.find(QStringLiteral("poiDetailsButton")));
        OQ_UI(ui, click(QStringLiteral("poiDetailsButton")));
        auto* detail = w.root->findChild<QQuickWindow*>(QStringLiteral("poiDetailWindow"));
        QVERIFY(detail);
        QTRY_VERIFY(detail->isVisible());
        QCOMPARE(detail->transientParent(), w.window);
        // Centred over the main window (when it fits), not at the desktop's corner.
        const QPoint off = detail->geometry().center() - w.window->geometry().center();
        // Two pixels either way allow for rounding of the centres: an offset of (1, -2) passes,
        // (3, 0) does not. A detail window at least as wide or as high as the main one is exempt.
        // The message gives both geometries.
        QVERIFY2(detail->width() >= w.window->width() || detail->height() >= w.window->height()
                     || (std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2),
                 qPrintable(QStringLiteral("detail %1x%2 at %3,%4 over %5x%6 at %7,%8")
                                .arg(detail->width()).arg(detail->height()).arg(detail->x()).arg(detail->y())
                                .arg(w.window->width()).arg(w.window->height()).arg(w.window->x()).arg(w.window->y())));
        UiDriver detailUi(detail);
        // A missing item yields "<no name>" with the name filled in, so the comparison fails with
        // a readable text instead of a null access.
        const auto text = [&](const char* name) {
            QQuickItem* o = detailUi.find(QString::fromLatin1(name));
            return o ? o->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
        };
        QCOMPARE(text("poiDetailId"), QStringLiteral("id：%1").arg(id));
        const PoiRecord* p = store->findPoi(id);
        QVERIFY(p && p->markedMs > 0);
        // The expected time is formatted in UTC, so the result does not depend on the machine's
        // time zone.
        QVERIFY2(text("poiDetailTime").contains(QDateTime::fromMSecsSinceEpoch(p->markedMs, Qt::UTC).toString(
                     QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                 qPrintable(text("poiDetailTime")));
        QCOMPARE(text("poiDetailSize"), QStringLiteral("图像：6 × 4"));
    }
};

int main(int argc, char** argv)
{
    // The application object must exist before any window and is declared first so that it is
    // destroyed last. qExec's result becomes the exit code, which is zero only if no test failed.
    QApplication app(argc, argv);
    TstDialogs t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_dialogs.moc"
