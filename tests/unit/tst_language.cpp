// The language choice: run-time switching of the window's texts, the stored
// choice across restarts, and the fall-back for a value nobody knows.

#include "showClass/EntryPoint.h"
#include "showClass/LanguageSet.h"
#include "showClass/ProgramStore.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// QSettings can be neither copied nor moved. Returning the unnamed object directly works because
// it is built in the caller's place.
QSettings store()
{
    // The program's own store: inside OQ_SETTINGS_DIR, as the test runner sets it.
    return QSettings(qEnvironmentVariable("OQ_SETTINGS_DIR") + QStringLiteral("/Orlenquister/OrlenquisterSideScan.conf"),
                     QSettings::IniFormat);
}

// Where earlier versions kept the choice: the native store of a placeholder name.
QSettings oldStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("YourCompany"),
                     QStringLiteral("YourApp"));
}

QString storedLanguage()
{
    QSettings s = store();
    // Picks up what other QSettings objects have written to the file. Without a stored choice the
    // result is an empty string.
    s.sync();
    return s.value(QStringLiteral("Language")).toString();
}

void storeLanguage(const QString& v)
{
    QSettings s = store();
    s.setValue(QStringLiteral("Language"), v);
    // Writes the file now, so that a LanguageSet or Window made right after finds the value.
    s.sync();
}

// The document alone, in the stored language.
struct Window : WindowFixture::DocumentWindow
{
    // The language is read while the window is built, so a test has to store its choice before it
    // makes one.
    Window() { load(); }
    QString text(const char* name) const
    {
        QObject* o = find<QObject>(name);
        // A missing object gives a text with its name in it, so the comparison fails readably
        // instead of reading through a null pointer.
        return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
};

} // namespace

// The slots run in the order they are declared, in one process, and share the settings file. Each
// slot that makes a LanguageSet for the application therefore stores the language it wants to
// start from first. Making a second LanguageSet or Window after the first is gone plays the part
// of a restart.
class TstLanguage : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other slots: the types have to be known to QML before a document using
    // them is loaded.
    void initTestCase() { EntryPoint::registerQmlTypes(); }

    void namesAndIndexes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("idx");
        QTest::newRow("chinese") << "zh_CN" << 0;
        QTest::newRow("english") << "en_US" << 1;
        // Names are compared exactly. An unknown one gives 0, the same as zh_CN, so the index
        // alone does not tell the two apart.
        QTest::newRow("case matters") << "EN_US" << 0;
        QTest::newRow("unknown") << "fr_FR" << 0;
    }
    void namesAndIndexes()
    {
        QFETCH(QString, name);
        QFETCH(int, idx);
        // The lookups need neither an application nor a QML engine, and both are null here.
        LanguageSet l(nullptr, nullptr);
        QCOMPARE(l.getLanguageIdx(name), idx);
    }

    void nameOfIndex()
    {
        LanguageSet l(nullptr, nullptr);
        QCOMPARE(l.getLanguageName(0), QStringLiteral("zh_CN"));
        QCOMPARE(l.getLanguageName(1), QStringLiteral("en_US"));
        // An index past the end or below zero falls back to the first language.
        QCOMPARE(l.getLanguageName(5), QStringLiteral("zh_CN"));
        QCOMPARE(l.getLanguageName(-1), QStringLiteral("zh_CN"));
    }

    void firstStartAndUnknownValueComeUpChinese_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored") << QString();
        QTest::newRow("unknown value") << "de_DE";
    }
    void firstStartAndUnknownValueComeUpChinese()
    {
        QFETCH(QString, stored);
        {
            QSettings s = store();
            s.clear();
            // For the row with nothing stored the key is left out altogether, not written as an
            // empty text.
            if (!stored.isEmpty())
                s.setValue(QStringLiteral("Language"), stored);
            s.sync();
        }
        LanguageSet l(qApp, nullptr);
        QCOMPARE(l.getCurrentLanguage(), QStringLiteral("zh_CN"));
        QVERIFY(l.isChinese());
        // The fall-back is also written down: where de_DE was stored, the file now holds zh_CN.
        QCOMPARE(storedLanguage(), QStringLiteral("zh_CN"));
    }

    // The choice lives under the program's own names inside OQ_SETTINGS_DIR; one
    // kept where earlier versions put it is moved there once, never over a newer one.
    void choiceMovesFromTheOldPlaceOnce_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected");
        QTest::newRow("only the old place") << "en_US" << QString() << "en_US";
        QTest::newRow("both: the new one wins") << "en_US" << "zh_CN" << "zh_CN";
        QTest::newRow("only the new place") << QString() << "en_US" << "en_US";
    }
    void choiceMovesFromTheOldPlaceOnce()
    {
        QFETCH(QString, old);
        QFETCH(QString, now);
        QFETCH(QString, expected);
        // With the variable empty, store() would point to a path at the root of the file system.
        QVERIFY(!qEnvironmentVariable("OQ_SETTINGS_DIR").isEmpty());
        {
            // Both stores are emptied before they are filled, so no value from the row before can
            // decide this one.
            QSettings o = oldStore();
            o.clear();
            if (!old.isEmpty())
                o.setValue(QStringLiteral("Language"), old);
            o.sync();
            QSettings s = store();
            s.clear();
            if (!now.isEmpty())
                s.setValue(QStringLiteral("Language"), now);
            s.sync();
        }
        // Kept as a path, because the file itself is expected to be gone after the move.
        const QString oldFile = oldStore().fileName();
        QVERIFY2(oldFile.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(oldFile));
        {
            // Making the LanguageSet is what sets off the move; the test calls nothing else before
            // it compares the language.
            LanguageSet l(qApp, nullptr);
            QCOMPARE(l.getCurrentLanguage(), expected);
        }
        QCOMPARE(storedLanguage(), expected);
        // The whole file has to go, not only the key, and that holds for the row where the new
        // value wins too.
        QVERIFY(!QFile::exists(oldFile));
        QVERIFY(oldStore().allKeys().isEmpty());
        QCOMPARE(ProgramStore::moveOldValues(), 0);   // done once
        // Leaves Chinese stored for whatever runs next.
        storeLanguage(QStringLiteral("zh_CN"));
    }

    // The cache folder moves from the old organisation's folder once.
    void cacheMovesFromTheOldPlaceOnce()
    {
        QTemporaryDir cache;
        const QString oldDir = cache.filePath(QStringLiteral("nothing/OrlenquisterSideScan/maptiles"));
        QVERIFY(QDir().mkpath(oldDir));
        QFile tile(oldDir + QStringLiteral("/1.png"));
        QVERIFY(tile.open(QIODevice::WriteOnly));
        tile.write("x");
        // Closing flushes the byte to disk before the folder is moved.
        tile.close();
        // With the target folder gone, a tile found there afterwards can only have come from this
        // move.
        QDir(ProgramStore::cacheDirectory()).removeRecursively();
        QVERIFY(ProgramStore::moveOldCache(cache.path(), QStringLiteral("OrlenquisterSideScan")));
        QVERIFY(QFile::exists(ProgramStore::cacheDirectory() + QStringLiteral("/maptiles/1.png")));
        QVERIFY(ProgramStore::cacheDirectory().contains(QStringLiteral("Orlenquister/OrlenquisterSideScan")));
        // The old organisation's folder goes too once it is empty, not just the program's folder
        // in it.
        QVERIFY(!QFileInfo::exists(cache.filePath(QStringLiteral("nothing"))));
        QVERIFY(!ProgramStore::moveOldCache(cache.path(), QStringLiteral("OrlenquisterSideScan")));
    }

    void isChineseNotifiesOnlyOnChange()
    {
        storeLanguage(QStringLiteral("zh_CN"));
        LanguageSet l(qApp, nullptr);
        QSignalSpy spy(&l, &LanguageSet::isChineseChanged);
        // Setting the language already in use must stay silent, or everything bound to isChinese
        // would be worked out again for nothing.
        l.setLanguage(QStringLiteral("zh_CN"));
        QCOMPARE(spy.count(), 0);
        l.setLanguage(QStringLiteral("en_US"));
        QCOMPARE(spy.count(), 1);
        QVERIFY(!l.isChinese());
        // At run time an unknown name keeps the current language. Only at the start does it lead
        // to Chinese.
        l.setLanguage(QStringLiteral("xx"));   // unknown: stays English
        QCOMPARE(l.getCurrentLanguage(), QStringLiteral("en_US"));
        QCOMPARE(spy.count(), 1);
        l.setLanguage(QStringLiteral("zh_CN"));
        QCOMPARE(spy.count(), 2);
    }

    void qtOwnTextsFollowTheLanguage()
    {
        // The standard buttons of Qt's file dialogs ("Cancel") read Chinese too.
        storeLanguage(QStringLiteral("zh_CN"));
        LanguageSet l(qApp, nullptr);
        l.setLanguage(QStringLiteral("zh_CN"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        l.setLanguage(QStringLiteral("en_US"));
        // translate() returns the source text when no translator knows it, so "Cancel" shows that
        // the Chinese translator no longer answers.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void buttonSwitchesWindowAndChoiceSurvivesRestart()
    {
        storeLanguage(QStringLiteral("zh_CN"));
        {
            Window w;
            QVERIFY(w.window);
            // The click below goes to a position, so the window has to be on screen first.
            QVERIFY(QTest::qWaitForWindowExposed(w.window));
            QCOMPARE(w.text("sonarStatusText"), QStringLiteral("未连接"));
            QCOMPARE(w.text("sideBrightnessButton"), QStringLiteral("亮度"));

            auto* button = w.window->findChild<QQuickItem*>(QStringLiteral("languageButton"));
            QVERIFY(button);
            // The middle of the button in scene coordinates, which are the window's own, as
            // mouseClick expects them.
            const QPointF c = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, c.toPoint());

            // Nothing waits after the click: the switch, the saving and the new texts all have to
            // be done when mouseClick returns.
            QVERIFY(!w.language->isChinese());
            QCOMPARE(w.language->getCurrentLanguage(), QStringLiteral("en_US"));
            QCOMPARE(storedLanguage(), QStringLiteral("en_US"));
            // Texts already on show change as well, not only those set later.
            QCOMPARE(w.text("sonarStatusText"), QStringLiteral("Not connected"));
            QCOMPARE(w.text("sideBrightnessButton"), QStringLiteral("Brightness"));
            QCOMPARE(w.text("connectStatusText"), QStringLiteral("Searching"));

            // Tips written from now on are English.
            QObject* info = w.window->findChild<QObject*>(QStringLiteral("c_cppInformationCenter"));
            // Called by name, so the test needs no header for the object. In the same thread the
            // call is direct, and the tip is there on the next line.
            QMetaObject::invokeMethod(info, "f_setConnectStatusTryConnect");
            QCOMPARE(w.tips().last(), QStringLiteral("Connecting"));
            QCOMPARE(w.text("sonarStatusText"), QStringLiteral("Connecting"));
            QMetaObject::invokeMethod(info, "f_setConnectStatusNone");
            QCOMPARE(w.tips().last(), QStringLiteral("Click to connect the sonar"));
        }
        {
            // A restart comes up in English before the window is shown.
            Window w;
            // The first window ended with its block, so this one can know the language only from
            // the store.
            QVERIFY(w.window);
            QCOMPARE(w.language->getCurrentLanguage(), QStringLiteral("en_US"));
            QCOMPARE(w.text("sonarStatusText"), QStringLiteral("Not connected"));
            QCOMPARE(w.text("sideBrightnessButton"), QStringLiteral("Brightness"));
            // Switches by a plain call this time, without the button, and puts the choice back to
            // Chinese.
            w.language->setLanguage(QStringLiteral("zh_CN"));
            QCOMPARE(w.text("sonarStatusText"), QStringLiteral("未连接"));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstLanguage t;
    // The exit code is the number of failed tests, so 0 means all passed.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_language.moc"
