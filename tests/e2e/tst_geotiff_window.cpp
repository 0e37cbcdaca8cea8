// The GeoTIFF export of the working-parameter page: with no recording played back
// the button asks for one first, then for the file to save; with a recording
// opened for playback it goes straight to the save dialog. The export runs to
// its end, the button shows the progress and a tip reports the counts.

#include "DbFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "showClass/InformationCenter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

using namespace WindowFixture;

class TstGeoTiffWindow : public QObject
{
    Q_OBJECT

    Window m_w;
    QTemporaryDir m_dir;
    QString m_db;

    QQuickItem* item(const char* name) { return m_w.find(name); }

    // Presses the export button, answers the dialogs it opens and waits for the tip.
    void exportTo(const QStringList& dialogAnswers)
    {
        QQuickItem* button = item("geoTiffButton");
        QVERIFY(button && button->isVisible() && button->isEnabled());
        button->setProperty("m_process", 0.0);
        click(m_w.window, button);
        for (const QString& answer : dialogAnswers)
            chooseInFileDialog(m_w.window, answer);
        QTRY_COMPARE_WITH_TIMEOUT(button->property("m_process").toDouble(), 1.0, 15000);
        QTRY_VERIFY(!m_w.messageDialogText().isEmpty());
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        // A short eastward line, two pings of it without a position of their own
        // (placed by their time between their neighbours).
        QByteArray bytes;
        for (uint32_t n = 1; n <= 40; ++n) {
            DbFixture::Frame f;
            f.number = n;
            f.positioned = n != 7 && n != 8;
            bytes += DbFixture::frame(f);
        }
        m_db = m_dir.filePath(QStringLiteral("line.DB"));
        QVERIFY(DbFixture::writeFile(m_db, bytes));
        QVERIFY(m_w.open());
        QQuickItem* settings = item("c_setting");
        QVERIFY(settings);
        settings->setProperty("height", 760);
        settings->setProperty("width", 520);
        settings->setVisible(true);
    }

    void cleanupTestCase()
    {
        keepPicture(m_w.window, QStringLiteral("geotiff_export.png"));
        m_w.close();
    }

    void chosenFile()
    {
        const QString tif = m_dir.filePath(QStringLiteral("chosen.tif"));
        exportTo({m_db, tif});
        QVERIFY(QFileInfo::exists(tif));
        const QString tip = m_w.messageDialogText();
        QVERIFY2(tip.contains(tif) && tip.contains(QStringLiteral("使用 40 个ping，0 个无位置的ping被跳过")), qPrintable(tip));
        m_w.closeMessageDialog();
    }

    void playedBackFile()
    {
        emit m_w.mw->informationCenter()->sigReadFile(QUrl::fromLocalFile(m_db).toString());
        const QString tif = m_dir.filePath(QStringLiteral("played.tif"));
        exportTo({tif});
        QVERIFY(QFileInfo::exists(tif));
        QVERIFY2(m_w.messageDialogText().contains(tif), qPrintable(m_w.messageDialogText()));
        m_w.closeMessageDialog();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstGeoTiffWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_geotiff_window.moc"
