// ctest-timeout: 120
//
// The POI group's export button: the operator exports the points in the list as a
// target report through the save dialog; the file appears with every point (the
// one without position listed, not placed, the notes typed in the detail window
// with their point) and the footer tells where it went.
// A report that cannot be written says why in the footer.

#include "TestSupport.h"
#include "WindowFixture.h"

#include "showClass/POIImageProvider.h"
#include "showClass/PoiRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

using namespace WindowFixture;

namespace {

PoiRecord mark(double lat, double lon)
{
    PoiRecord p;
    p.latitude = lat;
    p.longitude = lon;
    p.imageWidth = 6;
    p.imageHeight = 4;
    p.image = QByteArray(24, char(200));
    return p;
}

} // namespace

class TstTargetExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("the window may broadcast discovery probes: run inside a private network namespace");
        EntryPoint::registerQmlTypes();
        qputenv("OQ_SETTINGS_DIR", m_dir.path().toLocal8Bit());
    }

    void exportButton()
    {
        Window w;
        QVERIFY(w.open());
        auto* store = qobject_cast<POIImageProvider*>(
            w.engine->rootContext()->contextProperty(QStringLiteral("cPOIImageProvider")).value<QObject*>());
        QVERIFY(store);
        UiDriver ui(w.window);
        QVERIFY(ui.find(QStringLiteral("poiExportButton")));
        QVERIFY(!ui.find(QStringLiteral("poiExportButton"))->isEnabled());   // nothing to export yet
        const int placedId = store->addPoi(mark(22.5, 113.9));
        const int unplacedId = store->addPoi(mark(std::nan(""), std::nan("")));

        // Notes typed in the detail window stay with the point when it closes.
        QTRY_VERIFY(ui.find(QStringLiteral("poiDetailsButton")));
        OQ_UI(ui, click(QStringLiteral("poiDetailsButton")));
        auto* detail = w.root->findChild<QQuickWindow*>(QStringLiteral("poiDetailWindow"));
        QVERIFY(detail);
        QTRY_VERIFY(detail->isVisible());
        UiDriver detailUi(detail);
        OQ_UI(detailUi, type(QStringLiteral("poiDetailNotes"), QStringLiteral("wreck, 12 m")));
        OQ_UI(detailUi, click(QStringLiteral("poiDetailCloseButton")));
        QTRY_VERIFY(!detail->isVisible());
        QCOMPARE(store->fGetPoiNotes(placedId), QStringLiteral("wreck, 12 m"));

        const QString report = m_dir.filePath(QStringLiteral("report.geojson"));
        OQ_UI(ui, click(QStringLiteral("poiExportButton")));
        QVERIFY(ui.waitForFileDialog());
        QCOMPARE(ui.fileDialogTitle(), QStringLiteral("导出目标报告"));
        QTRY_COMPARE(ui.fileDialogAcceptText(), QStringLiteral("导出"));
        QVERIFY2(ui.fileDialogName().startsWith(QStringLiteral("Targets_")), qPrintable(ui.fileDialogName()));
        OQ_UI(ui, chooseFile(report));
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("目标报告已导出：") + report));

        QFile f(report);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonArray features = QJsonDocument::fromJson(f.readAll())["features"].toArray();
        QCOMPARE(features.size(), 2);
        QCOMPARE(features[0]["properties"]["id"].toInt(), placedId);
        QCOMPARE(features[0]["geometry"]["coordinates"][1].toDouble(), 22.5);
        QCOMPARE(features[0]["properties"]["notes"].toString(), QStringLiteral("wreck, 12 m"));
        QCOMPARE(features[1]["properties"]["id"].toInt(), unplacedId);
        QVERIFY(features[1]["geometry"].isNull());
        QVERIFY(!features[1]["properties"]["time"].toString().isEmpty());   // the store stamps marking time
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("report_thumbnails/POI_%1.png").arg(placedId))));
        QTRY_VERIFY(ui.find(QStringLiteral("poiExportButton"))->isEnabled());

        // A name without suffix takes the chosen filter's; a place that cannot be
        // written is reported with the reason.
        QSignalSpy done(store, &POIImageProvider::sigTargetsExported);
        store->fExportTargets(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("plain"))), 3);
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(done[0][0].toBool());
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("plain.csv"))));
        store->fExportTargets(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("plain.csv/r.kml"))), 0);
        QTRY_COMPARE(done.size(), 2);
        QVERIFY(!done[1][0].toBool());
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("目标报告导出失败：cannot")));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstTargetExport t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_target_export.moc"
