// The advanced panel's sonar offsets and towfish: typed as the operator types
// them, they reach the waterfall's live and played-back rows, are kept beside
// the window's settings file, refuse what is not a distance with the reason, and
// a recording opened for playback brings its own saved settings into the panel.

#include "DbFixture.h"
#include "WindowFixture.h"

#include "acquisition/SonarSession.h"
#include "processClass/FileLoader.h"
#include "processClass/Processing.h"
#include "showClass/InformationCenter.h"
#include "geo/NavigationSettingsFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

using namespace WindowFixture;

// The slots share one window and run in the order declared, so values typed in one are still set
// in the next. The 2.5 typed for starboard first is what the recording's own 0 has to replace in
// the last.
class TstNavigationWindow : public QObject
{
    Q_OBJECT

    Window m_w;
    // Holds the window's settings file and the recording written for playback.
    QTemporaryDir m_dir;

    // The key "cable-out" finds the item "nav_cable-out". The temporary name lives until the call
    // to find() has returned.
    QQuickItem* field(const char* key) { return m_w.find((QByteArray("nav_") + key).constData()); }

    // Clicks the field, replaces its text by typing and presses Enter.
    void typeInto(const char* key, const QString& text)
    {
        QQuickItem* f = field(key);
        QVERIFY(f);
        click(m_w.window, f);
        // Key events go to the item with focus, so typing waits for it.
        QTRY_VERIFY(f->hasActiveFocus());
        // Selects the old text, so the first character typed replaces it.
        QTest::keyClick(m_w.window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(m_w.window, c.toLatin1());
        QTest::keyClick(m_w.window, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        QVERIFY(m_w.open());
        QQuickItem* settings = m_w.find("c_setting");
        QVERIFY(settings);
        // The panel is sized and shown through its properties, not through a button of the window.
        settings->setProperty("height", 860);
        settings->setProperty("width", 620);
        settings->setVisible(true);
    }

    void cleanupTestCase()
    {
        keepPicture(m_w.window, QStringLiteral("navigation_panel.png"));
        m_w.close();
    }

    void typedOffsetsReachTheRows()
    {
        QCOMPARE(field("starboard")->property("text").toString(), QStringLiteral("0"));
        typeInto("starboard", QStringLiteral("2.5"));
        typeInto("cable-out", QStringLiteral("40"));
        QTRY_COMPARE(m_w.mw->session()->processing()->navigation().settings().starboard, 2.5);
        QCOMPARE(m_w.mw->session()->processing()->navigation().settings().cableOut, 40.0);
        // Nobody set towed: typing a cable length of 40 is enough to turn it on.
        QVERIFY(m_w.mw->session()->processing()->navigation().settings().towed);
        NavigationSettings kept;
        // loadFile() takes the settings file's own path, while load() further down takes the
        // recording's path.
        QVERIFY(NavigationSettingsFile::loadFile(QDir(m_dir.path()).filePath("navigation.nav.ini"), kept));
        QCOMPARE(kept.starboard, 2.5);
        QCOMPARE(kept.cableOut, 40.0);
    }

    void notADistanceIsRefused()
    {
        typeInto("forward", QStringLiteral("north"));
        QTRY_VERIFY2(m_w.messageDialogText().contains(QStringLiteral("forward 必须是")), qPrintable(m_w.messageDialogText()));
        m_w.closeMessageDialog();
        // The refused text is gone and the field is back at the value in force, which the
        // processing has kept as well.
        QTRY_COMPARE(field("forward")->property("text").toString(), QStringLiteral("0"));
        QCOMPARE(m_w.mw->session()->processing()->navigation().settings().forward, 0.0);
    }

    void playbackBringsTheRecordingsOwn()
    {
        QByteArray bytes;
        for (uint32_t n = 1; n <= 20; ++n) {
            DbFixture::Frame f;
            f.number = n;
            bytes += DbFixture::frame(f);
        }
        const QString db = m_dir.filePath(QStringLiteral("survey.DB"));
        QVERIFY(DbFixture::writeFile(db, bytes));
        NavigationSettings own;
        own.forward = -12.0;
        // Saved before the recording is opened, since opening it is what reads these settings.
        QVERIFY(NavigationSettingsFile::save(db, own));
        emit m_w.mw->informationCenter()->sigReadFile(QUrl::fromLocalFile(db).toString());
        QTRY_COMPARE(field("forward")->property("text").toString(), QStringLiteral("-12"));
        // The recording's 0 replaces the 2.5 typed earlier for the live sonar.
        QCOMPARE(field("starboard")->property("text").toString(), QStringLiteral("0"));
        // Played-back rows take their settings from the file loader, live rows from the session's
        // processing.
        QCOMPARE(m_w.mw->fileLoader()->navigation().settings().forward, -12.0);
        // Changed while it is open: saved with that recording.
        typeInto("starboard", QStringLiteral("1"));
        NavigationSettings saved;
        // Loaded again until the typed value is in the file; starboard is looked at only after a
        // successful load.
        QTRY_VERIFY(NavigationSettingsFile::load(db, saved) && saved.starboard == 1.0);
        // Changing one offset must keep the others saved with the recording.
        QCOMPARE(saved.forward, -12.0);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstNavigationWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_navigation_window.moc"
