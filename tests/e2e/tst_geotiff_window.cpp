// The GeoTIFF export of the working-parameter page: with no recording played back
// the button asks for one first, then for the file to save; with a recording
// opened for playback it goes straight to the save dialog. The export runs to
// its end, the button shows the progress and a tip reports the counts.

#include "DbFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "showClass/InformationCenter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>

using namespace WindowFixture;

class TstGeoTiffWindow : public QObject
{
    Q_OBJECT

    Window m_w;
    QTemporaryDir m_dir;
    QString m_db;

    QQuickItem* item(const char* name) { return m_w.find(name); }

    QObject* resolutionDialog() { return m_w.find<QObject>("geoTiffResolutionDialog"); }

    // Presses the export button and, when no recording is played back, chooses
    // `input`; waits for the resolution dialog to have measured the line.
    void openResolutionDialog(const QString& input)
    {
        QQuickItem* button = item("geoTiffButton");
        QVERIFY(button && button->isVisible() && button->isEnabled());
        button->setProperty("m_process", 0.0);
        click(m_w.window, button);
        if (!input.isEmpty())
            chooseInFileDialog(m_w.window, input);
        QTRY_VERIFY(resolutionDialog() && resolutionDialog()->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(resolutionDialog()->property("m_measured").toBool(), 15000);
    }

    // Types a resolution into the dialog's field with key events.
    void typeResolution(const QString& metres)
    {
        QQuickItem* field = item("geoTiffResolutionField");
        QVERIFY(field && field->isEnabled());
        click(m_w.window, field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(m_w.window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_w.window, Qt::Key_Backspace);
        for (const QChar c : metres)
            QTest::keyClick(m_w.window, c.toLatin1());
        QCOMPARE(field->property("text").toString(), metres);
    }

    // Accepts the resolution, answers the save dialog and waits for the tip.
    void acceptAndSave(const QString& tif)
    {
        QQuickItem* ok = item("geoTiffResolutionOk");
        QVERIFY(ok && ok->isEnabled());
        click(m_w.window, ok);
        QTRY_VERIFY(!resolutionDialog()->property("visible").toBool());
        chooseInFileDialog(m_w.window, tif);
        QQuickItem* button = item("geoTiffButton");
        QTRY_COMPARE_WITH_TIMEOUT(button->property("m_process").toDouble(), 1.0, 15000);
        QTRY_VERIFY(!m_w.messageDialogText().isEmpty());
    }

    void exportTo(const QString& input, const QString& tif)
    {
        openResolutionDialog(input);
        acceptAndSave(tif);
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
        // A short eastward line, two pings of it without a position of their own
        // (placed by their time between their neighbours) and one whose fix jumps
        // about a kilometre east (rejected, and the ping placed like those two).
        QByteArray bytes;
        for (uint32_t n = 1; n <= 40; ++n) {
            DbFixture::Frame f;
            f.number = n;
            f.positioned = n != 7 && n != 8;
            QByteArray frame = DbFixture::frame(f);
            if (n == 20) {
                double lon = 0;
                const qsizetype at = offsetof(ZkSideScanSDK::packageInfo, longitude);
                std::memcpy(&lon, frame.constData() + at, sizeof lon);
                lon += 0.01;
                for (qsizetype p = 0; p < frame.size(); p += ZkSideScanSDK::packetSize)
                    std::memcpy(frame.data() + p + at, &lon, sizeof lon);
            }
            bytes += frame;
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
        exportTo(m_db, tif);
        QVERIFY(QFileInfo::exists(tif));
        const QString tip = m_w.messageDialogText();
        QVERIFY2(tip.contains(tif) && tip.contains(QStringLiteral("使用 40 个ping，0 个无位置的ping被跳过"))
                     && tip.contains(QStringLiteral("1 个GPS定位因速度不可能被剔除")),
                 qPrintable(tip));
        m_w.closeMessageDialog();
    }

    // The dialog offers the recording's own resolution with the size it gives; a
    // resolution so fine that the image would pass the export's limit cannot be
    // accepted and says so; a coarser one is, and the file has the size shown.
    void resolutionChosenWithItsSize()
    {
        openResolutionDialog(m_db);
        QQuickItem* sizeText = item("geoTiffSizeText");
        QCOMPARE(item("geoTiffResolutionField")->property("text").toString(), QStringLiteral("0.05"));
        QVERIFY2(sizeText->property("text").toString().contains(QStringLiteral("像素")),
                 qPrintable(sizeText->property("text").toString()));

        typeResolution(QStringLiteral("0.001"));
        QTRY_VERIFY2(sizeText->property("text").toString().contains(QStringLiteral("更粗的分辨率")),
                     qPrintable(sizeText->property("text").toString()));
        QVERIFY(!item("geoTiffResolutionOk")->isEnabled());

        typeResolution(QStringLiteral("0.5"));
        QTRY_VERIFY(item("geoTiffResolutionOk")->isEnabled());
        const QString shown = sizeText->property("text").toString();
        const QString tif = m_dir.filePath(QStringLiteral("coarse.tif"));
        acceptAndSave(tif);
        const QString tip = m_w.messageDialogText();
        QVERIFY2(tip.contains(QStringLiteral("0.5 米/像素")), qPrintable(tip));
        // "W x H 像素" in the tip is the "W × H 像素" the dialog showed.
        const QRegularExpression size(QStringLiteral("(\\d+) x (\\d+) 像素"));
        const QRegularExpressionMatch m = size.match(tip);
        QVERIFY2(m.hasMatch(), qPrintable(tip));
        QVERIFY2(shown.contains(m.captured(1) + QStringLiteral(" × ") + m.captured(2)),
                 qPrintable(shown + QStringLiteral(" | ") + tip));
        m_w.closeMessageDialog();
        m_w.mw->rootObject()->findChild<QObject*>(QStringLiteral("cCppGeoTiffExporter"))->setProperty("resolution", 0.0);
    }

    void playedBackFile()
    {
        emit m_w.mw->informationCenter()->sigReadFile(QUrl::fromLocalFile(m_db).toString());
        const QString tif = m_dir.filePath(QStringLiteral("played.tif"));
        exportTo(QString(), tif);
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
