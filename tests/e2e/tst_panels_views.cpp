// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim Qt6::QuickTest
//
// The navigation pane and the points-of-interest panels of the window: the
// pane's ten lines for a known header, and a point marked on the live sidescan
// image followed through the list, the detail window, locating, the POI file
// (save, clear, reload replacing and appending), the PNG export and the target
// report; contacts of two lines shown, confirmed and split as one object; the
// sidescan's ground-range option and the map's refusal of an unplaceable image.

#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/DrawingEngine.h"
#include "processClass/SearchDev.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/InformationCenter.h"
#include "showClass/POIImageProvider.h"
#include "showClass/PoiFile.h"
#include "showClass/PoiModel.h"
#include "showClass/ScanDisplayManager.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QQmlContext>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

using namespace WindowFixture;

namespace {

POIImageProvider* poiStore(Window& w)
{
    return qobject_cast<POIImageProvider*>(
        w.engine->rootContext()->contextProperty(QStringLiteral("cPOIImageProvider")).value<QObject*>());
}

// A point of interest with a small thumbnail, as the store takes it.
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

QList<int> modelIds(PoiModel* model)
{
    QList<int> ids;
    const int role = model->roleNames().key("modelPoiId");
    for (int r = 0; r < model->rowCount(); ++r)
        ids << model->data(model->index(r, 0), role).toInt();
    return ids;
}

// Items of a view's delegates have no object parent: search the item tree.
void findItems(QQuickItem* from, const QString& name, QList<QQuickItem*>& out)
{
    if (!from)
        return;
    if (from->objectName() == name)
        out << from;
    for (QQuickItem* child : from->childItems())
        findItems(child, name, out);
}

QList<QQuickItem*> itemsNamed(QQuickItem* from, const char* name)
{
    QList<QQuickItem*> out;
    findItems(from, QString::fromLatin1(name), out);
    return out;
}

} // namespace

class TstPanelsViews : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
    }

    void navigationLines()
    {
        Window w;
        QVERIFY(w.open());
        ZkSideScanSDK::packageInfo h{};
        std::memcpy(h.deviceName, "OQ7105NAV000042", 15);
        h.frameSerialNum = 12345;
        h.longitude = 114.30000015;
        h.latitude = -30.5;
        h.press = 1234.5f;
        h.direction = 271.456;
        h.speed = 1.25f;
        h.pitch = -3.25f;
        h.roll = 0.04f;
        h.yaw = 12.0f;
        ZkSideScanSDK::setReceptionTimeUs(h, 1796812200123456);
        w.mw->devInfo()->fUpdate(h);
        w.mw->devInfo()->setAltitude(7.956);   // what the bottom detection found
        QObject* nav = w.find<QObject>("cNavigationView");
        QVERIFY(nav);
        const QStringList expected = {
            QStringLiteral("设备名：OQ7105NAV000042"),
            QStringLiteral("帧号：12345"),
            QStringLiteral("UTC：2026-12-09 10:30:00"),
            QStringLiteral("经度：114.3000002°"),
            QStringLiteral("纬度：-30.5000000°"),
            QStringLiteral("深度：12.35 m"),
            QStringLiteral("高度（海底）：7.96 m"),
            QStringLiteral("航向：271.5°"),
            QStringLiteral("速度：1.25 m/s"),
            QStringLiteral("纵摇：-3.3°"),
            QStringLiteral("横摇：0.0°"),
            QStringLiteral("艏摇：12.0°"),
            QStringLiteral("定位时间(UTC)：--"),
        };
        QTRY_COMPARE(nav->property("m_lines").toStringList(), expected);
        // The pane shows them.
        QObject* column = w.find<QObject>("navigationColumn");
        QStringList shown;
        for (QQuickItem* child : qobject_cast<QQuickItem*>(column)->childItems())
            if (child->property("text").isValid())
                shown << child->property("text").toString();
        QCOMPARE(shown, expected);

        // A frame without position or time says so instead of showing 0.
        h.longitude = std::nan("");
        h.latitude = std::nan("");
        ZkSideScanSDK::setReceptionTimeUs(h, 0);
        w.mw->devInfo()->fUpdate(h);
        QTRY_COMPARE(nav->property("m_lines").toStringList().mid(2, 3),
                     QStringList({QStringLiteral("UTC：未知"), QStringLiteral("经度：无位置"),
                                  QStringLiteral("纬度：无位置")}));
        // A click on the pane switches the speed to knots and back; the choice is kept.
        QQuickItem* toggle = w.find("navigationUnitToggle");
        QVERIFY(toggle);
        click(w.window, toggle);
        QTRY_COMPARE(nav->property("m_lines").toStringList().value(8), QStringLiteral("速度：2.43 kn"));
        click(w.window, toggle);
        QTRY_COMPARE(nav->property("m_lines").toStringList().value(8), QStringLiteral("速度：1.25 m/s"));

        // A click on the position switches it to degrees and minutes, for the
        // POI window and the reports too, and back.
        h.longitude = 114.30000015;
        h.latitude = -30.5;
        w.mw->devInfo()->fUpdate(h);
        const auto positionLine = [&] {
            const QList<QQuickItem*> found = itemsNamed(qobject_cast<QQuickItem*>(column), "navigationLine4");
            return found.size() == 1 ? found.first() : nullptr;
        };
        QVERIFY(positionLine());
        click(w.window, positionLine());
        QTRY_COMPARE(nav->property("m_lines").toStringList().mid(3, 2),
                     QStringList({QStringLiteral("经度：114°18.00001'E"), QStringLiteral("纬度：30°30.00000'S")}));
        QCOMPARE(poiStore(w)->coordinateFormat(), QStringLiteral("dm"));
        click(w.window, positionLine());
        QTRY_COMPARE(nav->property("m_lines").toStringList().value(3), QStringLiteral("经度：114.3000002°"));
        QCOMPARE(poiStore(w)->coordinateFormat(), QStringLiteral("decimal"));

        // The choice is kept for the next start, for the pane and the store alike.
        click(w.window, positionLine());
        QTRY_COMPARE(poiStore(w)->coordinateFormat(), QStringLiteral("dm"));
        w.close();
        Window again;
        QVERIFY(again.open());
        QTRY_COMPARE(poiStore(again)->coordinateFormat(), QStringLiteral("dm"));
        QObject* navAgain = again.find<QObject>("cNavigationView");
        QCOMPARE(navAgain->property("m_coordinateFormat").toString(), QStringLiteral("dm"));
        // Back to decimal degrees, as the other tests expect.
        QVERIFY(QMetaObject::invokeMethod(navAgain, "fToggleCoordinateFormat"));
        QTRY_COMPARE(poiStore(again)->coordinateFormat(), QStringLiteral("decimal"));
        again.close();
    }

    // The pause button stops the waterfall and both images say so until it runs again.
    void pausedWaterfallSaysSo()
    {
        Window w;
        QVERIFY(w.open());
        QQuickItem* side = w.find("sidePausedBadge");
        QQuickItem* down = w.find("downPausedBadge");
        QVERIFY(side && down);
        QVERIFY(!side->isVisible());
        click(w.window, w.find("waterfallButton"));
        QTRY_VERIFY(side->isVisible());
        QCOMPARE(down->property("paused").toBool(), true);   // the downscan pane may be hidden
        click(w.window, w.find("waterfallButton"));
        QTRY_VERIFY(!side->isVisible());
        QVERIFY(!down->property("paused").toBool());
    }

    // Thumbnails are drawn in the palette the sidescan view shows, whichever way it was chosen.
    void poiThumbnailsFollowTheSidescanPalette()
    {
        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = poiStore(w);
        QVERIFY(store);
        w.mw->informationCenter()->setColorTable(ColorTable::colorName(6));   // what the start button asks for
        QTRY_COMPARE(int(store->colorTable()), 6);
        QTRY_COMPARE(w.find<QObject>("sidePalettePopup")->property("m_currentIndex").toInt(), 6);
        w.mw->informationCenter()->setColorTable(ColorTable::colorName(2));
        QTRY_COMPARE(int(store->colorTable()), 2);
    }

    // The measuring line keeps to the data it measures while the live waterfall
    // scrolls: its ends move down with the image, its length stays.
    void measuringLineFollowsTheData()
    {
        SimFixture sonar(SimOptions::forWindow());
        QVERIFY2(sonar.start(), sonar.error());
        Window w;
        QVERIFY(w.open());
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort(), 5));
        UiDriver ui(w.window);
        OQ_UI(ui, click(QStringLiteral("measureButton")));
        QQuickItem* line = w.find("sideCursorRuler");
        QTRY_VERIFY(line && line->isVisible());
        const auto at = [&](double fx, double fy) {
            return line->mapToScene(QPointF(line->width() * fx, line->height() * fy)).toPoint();
        };
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, at(0.4, 0.2));
        QTest::mouseMove(w.window, at(0.6, 0.3));
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, at(0.6, 0.3));
        QTRY_COMPARE(line->property("m_state").toInt(), 2);
        const QPointF p1 = line->property("m_p1").toPointF();
        const QPointF p2 = line->property("m_p2").toPointF();
        QVariant lengthBefore;
        QVERIFY(QMetaObject::invokeMethod(line, "fLength", Q_RETURN_ARG(QVariant, lengthBefore)));
        QVERIFY(lengthBefore.toDouble() > 0);

        const uint frame = w.mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->devInfo()->frameSerialNum() > frame + 5, 15000);
        QTRY_VERIFY(line->property("m_p1").toPointF().y() > p1.y() + 2);
        const QPointF n1 = line->property("m_p1").toPointF();
        const QPointF n2 = line->property("m_p2").toPointF();
        QCOMPARE(n1.x(), p1.x());
        QVERIFY(std::abs((n2 - n1).y() - (p2 - p1).y()) < 1.0);   // the same line, lower down
        QVariant lengthAfter;
        QVERIFY(QMetaObject::invokeMethod(line, "fLength", Q_RETURN_ARG(QVariant, lengthAfter)));
        QVERIFY(std::abs(lengthAfter.toDouble() - lengthBefore.toDouble()) < 1e-6);
        keepPicture(w.window, QStringLiteral("measuring_line.png"));
        w.close();
        sonar.stop();
    }

    // Two contacts of different lines a metre apart are offered as one object: the
    // list shows them together under a header with the merged position and
    // spread; the operator confirms (one group id, kept in the POI file) or
    // splits (each its own, never offered again) by the header's buttons.
    void contactsSeenOnTwoLines()
    {
        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = poiStore(w);
        QVERIFY(store);
        const auto contact = [](double lat, const char* line) {
            PoiRecord p = mark(lat, -10.25);
            p.line = QString::fromLatin1(line);
            p.length = 4.0;
            return p;
        };
        const int a = store->addPoi(contact(59.5, "L1.xtf"));
        const int far = store->addPoi(contact(59.501, "L1.xtf"));   // 111 m north
        const int b = store->addPoi(contact(59.5 + 1.0 / 111200, "L2.xtf"));
        auto* list = w.find("poiList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 3);
        // The object's two observations follow each other.
        QCOMPARE(modelIds(store->poiModel()), QList<int>({a, b, far}));

        const auto header = [&]() -> QQuickItem* {
            // The list keeps section items it no longer shows for later, hidden.
            QList<QQuickItem*> found = itemsNamed(list, "poiObjectHeader1");
            found.removeIf([](QQuickItem* i) { return !i->isVisible() || !i->property("m_group").toBool(); });
            return found.size() == 1 ? found.first() : nullptr;
        };
        const auto textOf = [&](const char* name) {
            QQuickItem* h = header();
            return h ? itemsNamed(h, name).value(0)->property("text").toString() : QString();
        };
        QTRY_VERIFY(header());
        QCOMPARE(textOf("poiObjectTitle"), QStringLiteral("目标 1：2 次观测（id %1, %2）  待确认").arg(a).arg(b));
        QCOMPARE(textOf("poiObjectPosition"), QStringLiteral("合并位置：59.5000045, -10.2500000  离散：0.50 m"));
        QVERIFY(itemsNamed(list, "poiObjectHeader2").isEmpty());

        // Closer than half a metre only, in the POI settings: no longer one object; 3 m again: one.
        QObject* settings = w.find<QObject>("cPoiSetting");
        QVERIFY(settings && QMetaObject::invokeMethod(settings, "open"));
        auto* distance = qvariant_cast<QQuickItem*>(settings->property("groupDistanceField"));
        QCOMPARE(distance->property("text").toString(), QStringLiteral("3"));
        type(distance, QStringLiteral("0.5"));
        QTRY_VERIFY(w.find("poiGroupDistanceSetButton")->isVisible());
        click(w.window, w.find("poiGroupDistanceSetButton"));
        QTRY_VERIFY(!header());
        QCOMPARE(store->groupDistance(), 0.5);
        type(distance, QStringLiteral("3"));
        click(w.window, w.find("poiGroupDistanceSetButton"));
        QTRY_COMPARE(store->groupDistance(), 3.0);
        QTRY_VERIFY(header());
        click(w.window, w.find("poiSettingCloseButton"));
        QTRY_VERIFY(!settings->property("visible").toBool());

        // The list ran down to the newest point: the operator scrolls back up to the object.
        const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent wheel(middle, w.window->mapToGlobal(middle), QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(w.window, &wheel);
        QTRY_VERIFY(list->property("atYBeginning").toBool());
        // The list lays its sections out at its next polish: click where they are.
        QVERIFY(QQuickTest::qWaitForPolish(w.window));
        click(w.window, itemsNamed(header(), "poiObjectConfirmButton").value(0));
        QTRY_COMPARE(textOf("poiObjectTitle"), QStringLiteral("目标 1：2 次观测（id %1, %2）  已确认").arg(a).arg(b));
        const int group = store->findPoi(a)->groupId;
        QVERIFY(group > 0);
        QCOMPARE(store->findPoi(b)->groupId, group);
        QCOMPARE(store->findPoi(far)->groupId, 0);
        QVERIFY(!itemsNamed(header(), "poiObjectConfirmButton").value(0)->isVisible());
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("已确认为同一目标")));
        keepPicture(w.window, QStringLiteral("poi_objects.png"));

        // The decision is in the POI file.
        const QString file = m_dir.filePath(QStringLiteral("objects.POI"));
        QVERIFY(store->fSavePoiToBinaryFile(QUrl::fromLocalFile(file)));
        QList<PoiRecord> back;
        QVERIFY(PoiFile::read(file, back));
        QCOMPARE(back.size(), 3);
        QCOMPARE(back[0].groupId, group);
        QCOMPARE(back[2].groupId, group);
        QCOMPARE(back[1].groupId, 0);

        QVERIFY(QQuickTest::qWaitForPolish(w.window));
        click(w.window, itemsNamed(header(), "poiObjectSplitButton").value(0));
        QTRY_VERIFY(store->findPoi(a)->groupId < 0);
        QVERIFY(store->findPoi(b)->groupId < 0);
        QTRY_VERIFY(!header());
        QCOMPARE(store->objects().objects.size(), size_t(3));
        w.close();
    }

    void pointsOfInterest()
    {
        SimFixture sonar(SimOptions::forWindow());
        QVERIFY2(sonar.start(), sonar.error());

        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = poiStore(w);
        QVERIFY(store);
        ScanDisplayManager* m = w.mw->scanDisplayManager();
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort(), 20));

        // Select a point on the sidescan image and add it.
        QQuickItem* side = w.find("cShowImageSidescan");
        QVERIFY(side);
        click(w.window, side);
        QTRY_VERIFY(m->isSelectPoiPoint());
        click(w.window, w.find("poiAddButton"));
        QTRY_COMPARE(store->fGetPoiCount(), 1);
        const int id = store->poiIdAt(0);
        const PoiRecord* record = store->findPoi(id);
        QVERIFY(record);
        const double lat = record->latitude;
        const double lon = record->longitude;
        const double viewTop = record->viewTopPath;

        // The list shows it with its thumbnail.
        auto* list = w.find("poiList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QTRY_COMPARE(itemsNamed(list, "poiDetailsButton").size(), 1);
        QQuickItem* details = itemsNamed(list, "poiDetailsButton").first();
        QQuickItem* entry = details->parentItem()->parentItem();
        QQuickItem* thumb = entry->childItems().first();
        QTRY_COMPARE(thumb->property("status").toInt(), 1);   // Image.Ready
        QCOMPARE(thumb->property("sourceSize").toSize(), store->thumbnailImage(id).size());

        // The detail window: coordinates with 7 decimals.
        click(w.window, details);
        auto* detail = w.root->findChild<QQuickWindow*>(QStringLiteral("poiDetailWindow"));
        QVERIFY(detail);
        QTRY_VERIFY(detail->isVisible());
        auto* lonText = itemsNamed(detail->contentItem(), "poiDetailLongitude").value(0);
        auto* latText = itemsNamed(detail->contentItem(), "poiDetailLatitude").value(0);
        QVERIFY(lonText && latText);
        // No GPS in this test: the point lies on a row without a position and says so
        // (in the list too), instead of a place in the Gulf of Guinea.
        QVERIFY(std::isnan(lat) && std::isnan(lon));
        QCOMPARE(lonText->property("text").toString(), QStringLiteral("经度：无位置"));
        QCOMPARE(latText->property("text").toString(), QStringLiteral("纬度：无位置"));
        QVERIFY(itemsNamed(entry, "poiEntryLabel").value(0));
        QCOMPARE(itemsNamed(entry, "poiEntryLabel").first()->property("text").toString(),
                 QStringLiteral("id:%1  无位置").arg(id));
        QVERIFY(m->isSelectActivePoi());
        QCOMPARE(m->curActivePoi(), id);
        QCOMPARE(entry->childItems().first()->property("opacity").toDouble(), 1.0);
        keepPicture(detail, QStringLiteral("poi_detail.png"));
        keepPicture(w.window, QStringLiteral("poi_list.png"));

        // Locate it after the waterfall moved on.
        m->fStartWaterfallUpdate();
        const uint frame = w.mw->devInfo()->frameSerialNum();
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->devInfo()->frameSerialNum() > frame + 5, 15000);
        QTRY_VERIFY(m->pathOff() != viewTop);
        UiDriver ui(w.window);
        OQ_UI(ui, click(itemsNamed(list, "poiLocateButton").first()));
        QVERIFY(!m->isWaterfallRefresh());
        QCOMPARE(m->pathOff(), viewTop);
        QTRY_VERIFY(!detail->isVisible());

        // Save, clear, reload replacing: the ids of the file stay. All through
        // the function bar's buttons and the dialogs they open.
        const QString poiFile = m_dir.filePath(QStringLiteral("marks.POI"));
        OQ_UI(ui, click(QStringLiteral("poiSaveButton")));
        QVERIFY(ui.waitForFileDialog());
        QCOMPARE(ui.fileDialogTitle(), QStringLiteral("保存POI文件"));
        QCOMPARE(ui.fileDialogAcceptText(), QStringLiteral("保存"));
        QVERIFY2(ui.fileDialogName().startsWith(QStringLiteral("POI_")), qPrintable(ui.fileDialogName()));
        OQ_UI(ui, chooseFile(poiFile));
        QTRY_VERIFY(QFile::exists(poiFile));
        OQ_UI(ui, click(QStringLiteral("poiClearButton")));
        QTRY_COMPARE(w.messageDialogText(), QStringLiteral("是否清空POI 列表？"));
        OQ_UI(ui, click(QStringLiteral("okButton")));
        QTRY_COMPARE(list->property("count").toInt(), 0);
        OQ_UI(ui, click(QStringLiteral("poiReadButton")));
        OQ_UI(ui, chooseFile(poiFile));
        QTRY_COMPARE(modelIds(store->poiModel()), QList<int>{id});
        QVERIFY(std::isnan(store->findPoi(id)->latitude) && std::isnan(store->findPoi(id)->longitude));
        QTRY_COMPARE(list->property("count").toInt(), 1);
        // ... appending: the read point takes the next free id.
        OQ_UI(ui, click(QStringLiteral("poiReadButton")));
        OQ_UI(ui, chooseFile(poiFile));
        QTRY_COMPARE(w.messageDialogText(), QStringLiteral("POI 列表中已有POI"));
        OQ_UI(ui, click(QStringLiteral("cancelButton")));   // "追加"
        QTRY_COMPARE(modelIds(store->poiModel()), (QList<int>{id, id + 1}));
        QTRY_COMPARE(list->property("count").toInt(), 2);

        // Export from the detail window: a save dialog where the last file went,
        // offering the point's name; a PNG of the thumbnail's size.
        m->setIsSelectActivePoi(false);
        const QList<QQuickItem*> detailButtons = itemsNamed(list, "poiDetailsButton");
        QCOMPARE(detailButtons.size(), 2);
        OQ_UI(ui, click(detailButtons.first()));
        QTRY_VERIFY(detail->isVisible());
        auto* save = itemsNamed(detail->contentItem(), "poiDetailSaveButton").value(0);
        QVERIFY(save);
        UiDriver detailUi(detail);
        OQ_UI(detailUi, click(save));
        QTRY_VERIFY(!detail->isVisible());
        QVERIFY(ui.waitForFileDialog());
        QCOMPARE(ui.fileDialogFolder(), QFileInfo(poiFile).absolutePath());
        const QString pngName = ui.fileDialogName();
        QVERIFY2(pngName.startsWith(QStringLiteral("POI_%1_").arg(id)) && pngName.endsWith(QStringLiteral(".PNG")),
                 qPrintable(pngName));
        OQ_UI(ui, acceptFileDialog());
        const QString pngFile = QFileInfo(poiFile).absoluteDir().filePath(pngName);
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("POI 图片已保存：") + pngFile));
        QImage png;
        QVERIFY(png.load(pngFile, "PNG"));
        QCOMPARE(png.size(), store->thumbnailImage(id).size());

        // Remove through the list.
        OQ_UI(ui, click(itemsNamed(list, "poiRemoveButton").first()));
        QTRY_COMPARE(store->fGetPoiCount(), 1);
        QTRY_COMPARE(list->property("count").toInt(), 1);

        w.close();
        sonar.stop();
    }

    // The POI group's export button: the points in the list become a target
    // report through the save dialog; the one without position is listed, not
    // placed; notes typed in the detail window go with their point; the footer
    // tells where the report went, or why it could not be written.
    void targetReportExport()
    {
        Window w;
        QVERIFY(w.open());
        POIImageProvider* store = poiStore(w);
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
        // The page for people, positions as the operator reads them.
        store->setCoordinateFormat(QStringLiteral("dm"));
        store->fExportTargets(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("plain"))), 4);
        QTRY_COMPARE(done.size(), 2);
        QVERIFY(done[1][0].toBool());
        QFile page(m_dir.filePath(QStringLiteral("plain.html")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(page.readAll()).contains(QStringLiteral("22°30.00000'N")));
        // The PDF, painted on the export's own thread.
        store->fExportTargets(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("plain"))), 5);
        QTRY_COMPARE(done.size(), 3);
        QVERIFY2(done[2][0].toBool(), qPrintable(w.tips().join('\n')));
        QFile pdf(m_dir.filePath(QStringLiteral("plain.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        store->fExportTargets(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("plain.csv/r.kml"))), 0);
        QTRY_COMPARE(done.size(), 4);
        QVERIFY(!done[3][0].toBool());
        QTRY_VERIFY(w.anyTipContains(QStringLiteral("目标报告导出失败：cannot")));
    }

    void poiSettingsPersist()
    {
        {
            Window w;
            QVERIFY(w.open());
            ScanDisplayManager* m = w.mw->scanDisplayManager();
            m->setShowPoiViewWidth(500);
            m->setShowPoiViewHeight(300);
            m->setShowPoiDistanceInView(40);
            QObject* popup = w.find<QObject>("cPoiSetting");
            QCOMPARE(qvariant_cast<QQuickItem*>(popup->property("distanceField"))->property("text").toString(), QStringLiteral("20"));
            QVERIFY(QMetaObject::invokeMethod(popup, "open"));
            type(qvariant_cast<QQuickItem*>(popup->property("distanceField")), QStringLiteral("25"));
            QTRY_VERIFY(w.find("poiDistanceSetButton")->isVisible());
            keepPicture(w.window, QStringLiteral("poi_settings.png"));
            click(w.window, w.find("poiDistanceSetButton"));
            QCOMPARE(m->showPoiDistanceInView(), 50.0);
            w.close();
        }
        {
            Window w;
            QVERIFY(w.open());
            ScanDisplayManager* m = w.mw->scanDisplayManager();
            QCOMPARE(m->showPoiViewWidth(), 500.0);
            QCOMPARE(m->showPoiViewHeight(), 300.0);
            QCOMPARE(m->showPoiDistanceInView(), 50.0);
            w.close();
        }
    }

    // The sidescan view's ground-range button reaches the engine and is remembered
    // across starts; an image the map cannot place is refused with a tip saying why.
    void slantCorrectionRememberedAndMapImageRefused()
    {
        {
            Window w;
            QVERIFY(w.open());
            QVERIFY(!w.mw->scanDisplayManager()->slantCorrection());
            click(w.window, w.find("sideSlantButton"));
            QVERIFY(w.mw->scanDisplayManager()->slantCorrection());
            QTRY_VERIFY(w.mw->drawingEngine()->slantCorrection());
            QVERIFY(w.find("sideSlantButton")->property("checked").toBool());

            const QString bad = m_dir.filePath(QStringLiteral("plain.tif"));
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no image here");
            f.close();
            QVariant opened;
            QVERIFY(QMetaObject::invokeMethod(w.find<QObject>("cMapView"), "fOpenMapImage", Q_RETURN_ARG(QVariant, opened),
                                              Q_ARG(QVariant, QUrl::fromLocalFile(bad).toString())));
            QVERIFY(opened.toBool());   // the read starts; its refusal follows
            QTRY_VERIFY2(w.anyTipContains(QStringLiteral("不是可读的TIFF文件")), qPrintable(w.tips().join(" | ")));
            QVERIFY(!w.find<QObject>("mapImageLayer")->property("loaded").toBool());
            w.close();
        }
        {
            Window w;
            QVERIFY(w.open());
            QVERIFY(w.mw->scanDisplayManager()->slantCorrection());
            QTRY_VERIFY(w.mw->drawingEngine()->slantCorrection());   // switched off the UI thread
            click(w.window, w.find("sideSlantButton"));
            QTRY_VERIFY(!w.mw->drawingEngine()->slantCorrection());
            w.close();
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstPanelsViews t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_panels_views.moc"
