// ctest-labels: slow
// ctest-timeout: 600
// ctest-link: oq_sonar_sim
//
// Measuring contacts in the window as a surveyor does: the simulated sonar flies
// over boxes of known size on a flat seabed (one on each side), the operator
// pauses the waterfall, zooms in on each box with the wheel, drags along it, across
// it and along its shadow with the mouse, and presses Enter. The contacts carry
// length, width and height within 10 %, 10 % and 15 % of the boxes', whether the
// view shows slant or ground range; a recording of the pass played back is
// measured the same way. Lines run north, south-east and south.

#include "GeodesicReference.h"
#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/DrawingEngine.h"
#include "showClass/ContactMeasureTool.h"
#include "showClass/InformationCenter.h"
#include "showClass/POIImageProvider.h"
#include "showClass/ReplayControl.h"
#include "showClass/ScanDisplayManager.h"
#include "showClass/ShowImage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace WindowFixture;

namespace {

constexpr double kLatitude = 30.5;
constexpr double kLongitude = 114.3;
constexpr double kAltitude = 8.0;

// A box on the uniform seabed `along` metres down a line that leaves the origin
// at `lineHeading` and `across` metres to its starboard (negative: port), its
// long axis along the line.
sim::SimObject box(double along, double across, double length, double width, double height, double lineHeading)
{
    const double h = lineHeading * M_PI / 180.0;
    sim::SimObject o;
    o.kind = sim::SimObject::Kind::Box;
    o.east = along * std::sin(h) + across * std::cos(h);
    o.north = along * std::cos(h) - across * std::sin(h);
    o.length = length;
    o.width = width;
    o.height = height;
    o.heading = lineHeading;
    return o;
}

// What an operator sees of a box on the grey picture: its bright echo (rows
// `top` to `bottom`), on the middle row the echo's near edge, where the shadow
// begins and where the seabed comes back. Columns are pixel edges, outwards.
struct Sighting {
    bool found = false;
    int top = 0, bottom = 0, middle = 0;
    double nearEdge = 0, shadowStart = 0, shadowEnd = 0;
    QString why;
};

constexpr int kBright = 200;   // the box's echo
constexpr int kDark = 12;      // no echo: the shadow

// `track` is the column of the track line, `skip` pixels beyond it are passed
// over (the water column and the first return are not the box).
Sighting sight(const QImage& image, bool starboard, double track, double skip)
{
    Sighting s;
    if (image.isNull()) {
        s.why = QStringLiteral("no picture");
        return s;
    }
    const int w = image.width(), h = image.height();
    // The track may lie off the zoomed picture.
    const int centre = std::clamp(int(std::lround(track + (starboard ? skip : -skip))), 3, w - 13);
    const int step = starboard ? 1 : -1;
    // Per row: the first bright pixel out from the water column, the first dark
    // run after it and the first lit run after that.
    struct Row { int nearX = -1, shadowX = -1, endX = -1; };
    std::vector<Row> rows(static_cast<size_t>(h));
    const auto value = [&](int x, int y) { return qGray(image.pixel(x, y)); };
    for (int y = 0; y < h; ++y) {
        Row& r = rows[size_t(y)];
        int x = centre;
        for (; x > 2 && x < w - 12; x += step)
            if (value(x, y) >= kBright && value(x + step, y) >= kBright) {
                r.nearX = x;
                break;
            }
        if (r.nearX < 0)
            continue;
        for (; x > 2 && x < w - 12; x += step)
            if (value(x, y) <= kDark && value(x + step, y) <= kDark && value(x + 2 * step, y) <= kDark) {
                r.shadowX = x;
                break;
            }
        for (; r.shadowX >= 0 && x > 2 && x < w - 12; x += step)
            if (value(x, y) > kDark && value(x + step, y) > kDark && value(x + 2 * step, y) > kDark) {
                r.endX = x;
                break;
            }
    }
    // The longest block of rows that show the box.
    int bestTop = -1, bestLen = 0;
    for (int y = 0; y < h;) {
        if (rows[size_t(y)].nearX < 0) {
            ++y;
            continue;
        }
        int e = y;
        while (e < h && rows[size_t(e)].nearX >= 0)
            ++e;
        if (e - y > bestLen) {
            bestLen = e - y;
            bestTop = y;
        }
        y = e;
    }
    if (bestLen < 3) {
        s.why = QStringLiteral("no box on the %1 side").arg(starboard ? "starboard" : "port");
        return s;
    }
    s.top = bestTop;
    s.bottom = bestTop + bestLen - 1;
    s.middle = (s.top + s.bottom) / 2;
    const Row& m = rows[size_t(s.middle)];
    if (m.shadowX < 0 || m.endX < 0) {
        QStringList levels;
        for (int x = m.nearX; x > 0 && x < w && std::abs(x - m.nearX) < 200; x += step)
            levels << QString::number(value(x, s.middle));
        s.why = QStringLiteral("no shadow behind the box on row %1 from x %2: %3")
                    .arg(s.middle).arg(m.nearX).arg(levels.join(QLatin1Char(' ')));
        return s;
    }
    // Pixel x covers [x, x + 1): outwards to port the outer edge is the left one.
    const double edge = starboard ? 0.0 : 1.0;
    s.nearEdge = m.nearX + edge;
    s.shadowStart = m.shadowX + edge;
    s.shadowEnd = m.endX + edge;
    s.found = true;
    return s;
}

// Metres from a contact to the middle of the box it measures (the survey origin
// is the start of the line, the box E, N metres from it).
double metresFromBox(const PoiRecord& contact, const sim::SimObject& box)
{
    const GeodesicReference::LatLon centre = GeodesicReference::destination(
        {kLatitude, kLongitude}, std::atan2(box.east, box.north) * 180.0 / M_PI, std::hypot(box.east, box.north));
    return GeodesicReference::metres(centre, {contact.latitude, contact.longitude});
}

// Items of a view's delegates have no object parent: the item tree is searched.
void findItems(QQuickItem* from, const QString& name, QList<QQuickItem*>& out)
{
    if (!from)
        return;
    if (from->objectName() == name)
        out << from;
    for (QQuickItem* child : from->childItems())
        findItems(child, name, out);
}

// Relative error of a measured figure.
double off(double measured, double truth)
{
    return std::isfinite(measured) ? std::abs(measured - truth) / truth : 1e9;
}

} // namespace

class TstContactMeasure : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QQuickItem* m_overlay = nullptr;
    QPointF m_zoomedAt;   // where measureBox zoomed in
    int m_panned = 0;     // notches it panned, positive to starboard
    Window* m_w = nullptr;

    ShowImage* side() const { return m_w->mw->sidescanItem(); }
    ScanDisplayManager* manager() const { return m_w->mw->scanDisplayManager(); }
    ContactMeasureTool* tool() const
    {
        return m_overlay ? qvariant_cast<ContactMeasureTool*>(m_overlay->property("tool")) : nullptr;
    }

    QPoint scenePoint(double x, double y) const
    {
        return side()->mapToScene(QPointF(x, y)).toPoint();
    }

    // The box on the picture as it is shown now: from 12 m out.
    Sighting sightBox(bool starboard) const
    {
        const double scale = manager()->scanZoom();
        const Sighting s = sight(side()->colouredFrame(), starboard,
                                 side()->width() / 2 + manager()->scanPanH() / scale, 12.0 / scale);
        // OQ_PANELS_SHOT_DIR keeps the picture where no box was seen.
        if (!s.found && !qEnvironmentVariableIsEmpty("OQ_PANELS_SHOT_DIR"))
            side()->colouredFrame().save(qEnvironmentVariable("OQ_PANELS_SHOT_DIR") + QStringLiteral("/unsighted.png"));
        if (!s.found)
            qWarning() << "scale" << scale << "pan" << manager()->scanPanH();
        return s;
    }

    // Waits for the picture asked for last to be on the screen.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!manager()->isRenderPending() && !manager()->isSlantSwitching(), 10000);
        QTest::qWait(100);
        QTRY_VERIFY(!manager()->isRenderPending());
    }

    // The wheel over the image: with Ctrl the operator zooms in (up) or out, with
    // Shift pans across the track.
    void wheel(const QPointF& at, bool up, int notches, Qt::KeyboardModifiers modifiers)
    {
        for (int i = 0; i < notches; ++i) {
            const QPointF scene = side()->mapToScene(at);
            QWheelEvent e(scene, m_w->window->mapToGlobal(scene), QPoint(), QPoint(0, up ? 120 : -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(m_w->window, &e);
            settle();
        }
    }
    void wheelZoom(const QPointF& at, bool in, int notches) { wheel(at, in, notches, Qt::ControlModifier); }
    // Pans the box to the middle of the view (a tenth of the view a notch).
    void panToMiddle(const Sighting& s)
    {
        const double dx = (s.nearEdge + s.shadowEnd) / 2 - side()->width() / 2;
        const int notches = int(std::lround(std::abs(dx) / (0.1 * side()->width())));
        wheel(QPointF(side()->width() / 2, s.middle), dx < 0, notches, Qt::ShiftModifier);
        m_panned = dx < 0 ? notches : -notches;
    }
    // Back to about the view before measureBox zoomed in and panned.
    void zoomBackOut(int notches = 8)
    {
        wheelZoom(m_zoomedAt, false, notches);
        wheel(QPointF(side()->width() / 2, side()->height() / 2), m_panned < 0, std::abs(m_panned),
              Qt::ShiftModifier);
        m_panned = 0;
    }

    // One drag with the mouse, pressed at `from` and released at `to`, moving in steps.
    void drag(const QPointF& from, const QPointF& to)
    {
        QTest::mousePress(m_w->window, Qt::LeftButton, Qt::NoModifier, scenePoint(from.x(), from.y()));
        for (int i = 1; i <= 6; ++i) {
            const QPointF p = from + (to - from) * (i / 6.0);
            QTest::mouseMove(m_w->window, scenePoint(p.x(), p.y()));
        }
        QTest::mouseRelease(m_w->window, Qt::LeftButton, Qt::NoModifier, scenePoint(to.x(), to.y()));
    }

    // Zooms in on the box on one side (`notches` of the wheel), finds it on the
    // picture and measures it with three drags. Leaves the figures in the tool (the
    // caller saves or cancels) and the view zoomed in at m_zoomedAt.
    void measureBox(bool starboard, int notches = 8)
    {
        settle();
        Sighting s = sightBox(starboard);
        QVERIFY2(s.found, qPrintable(s.why));
        if (notches > 0) {
            panToMiddle(s);
            s = sightBox(starboard);
            QVERIFY2(s.found, qPrintable(s.why));
        }
        m_zoomedAt = QPointF((s.nearEdge + s.shadowEnd) / 2, s.middle);
        wheelZoom(m_zoomedAt, true, notches);
        s = sightBox(starboard);
        QVERIFY2(s.found, qPrintable(s.why));
        QVERIFY2(s.bottom - s.top > 30, qPrintable(QString::number(s.bottom - s.top)));   // zoomed in
        const double x = (s.nearEdge + s.shadowStart) / 2;
        drag(QPointF(x, s.top), QPointF(x, s.bottom + 1));                    // along it: length
        QTRY_COMPARE(m_overlay->property("m_stage").toInt(), 1);
        drag(QPointF(s.nearEdge, s.middle), QPointF(s.shadowStart, s.middle));   // across it: width
        QTRY_COMPARE(m_overlay->property("m_stage").toInt(), 2);
        drag(QPointF(s.shadowStart, s.middle), QPointF(s.shadowEnd, s.middle)); // its shadow
        QTRY_COMPARE(m_overlay->property("m_stage").toInt(), 3);
    }

    void checkFigures(double length, double width, double height, const sim::SimObject& truth, const char* where)
    {
        const QString got = QStringLiteral("%1: %2 x %3 x %4 m, truth %5 x %6 x %7 m")
                                .arg(QLatin1String(where)).arg(length).arg(width).arg(height)
                                .arg(truth.length).arg(truth.width).arg(truth.height);
        qInfo().noquote() << got;
        QVERIFY2(off(length, truth.length) <= 0.10, qPrintable(got));
        QVERIFY2(off(width, truth.width) <= 0.10, qPrintable(got));
        QVERIFY2(off(height, truth.height) <= 0.15, qPrintable(got));
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());
    }

    // Lines in either direction of travel, and one at an angle to the grid.
    void liveAndPlayback_data()
    {
        QTest::addColumn<double>("lineHeading");
        QTest::newRow("north") << 0.0;
        QTest::newRow("south-east") << 135.0;
        QTest::newRow("south") << 180.0;
    }
    void liveAndPlayback()
    {
        QFETCH(double, lineHeading);
        SimOptions o = SimOptions::forWindow();
        o.gps = SimFixture::gpsAt(kLatitude, kLongitude, 10);
        o.gps->track.heading = lineHeading;
        o.seabed.kind = sim::SimSeabed::Kind::Uniform;
        o.seabed.wreck = false;
        o.seabed.altitude = kAltitude;
        const sim::SimObject starboardBox = box(75.0, 26.0, 6.0, 4.0, 1.0, lineHeading);
        const sim::SimObject portBox = box(95.0, -32.0, 5.0, 4.0, 1.2, lineHeading);
        const double passed = 95.0 + 15.0;   // m down the line once both lie behind the towfish
        o.seabed.objects = {starboardBox, portBox};
        SimFixture sonar(o);
        QVERIFY2(sonar.start(), sonar.error());

        Window w;
        QVERIFY(w.open());
        m_w = &w;
        w.window->resize(1500, 900);
        InformationCenter* info = w.mw->informationCenter();
        POIImageProvider* store = manager()->pOIImageProvider();
        UiDriver ui(w.window);
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort(), 5));
        // The vessel's GPS, so the pings have their places.
        QVERIFY(QMetaObject::invokeMethod(w.gpsPopup(), "open"));
        QTRY_VERIFY(w.gpsPopup()->property("opened").toBool());
        // The window opens the GPS of its last session by itself (an earlier row's
        // feed, gone now): closed first, then opened on this feed.
        if (w.gpsPopup()->property("m_isOpened").toBool()) {
            click(w.window, w.find("gpsUdpOpenButton"));
            QTRY_VERIFY(!w.gpsPopup()->property("m_isOpened").toBool());
            QTRY_VERIFY(!w.gpsPopup()->property("visible").toBool());
            QVERIFY(QMetaObject::invokeMethod(w.gpsPopup(), "open"));
            QTRY_VERIFY(w.gpsPopup()->property("opened").toBool());
        }
        w.gpsControl("udpIpBox")->setProperty("editText", QStringLiteral("127.0.0.1"));
        type(w.gpsControl("udpPortField"), QString::number(sonar.gpsPort()));
        click(w.window, w.find("gpsUdpOpenButton"));
        QTRY_VERIFY(info->hasGps());
        QTRY_VERIFY(!w.gpsPopup()->property("visible").toBool());
        // Grey picture: the locating above reads the echo levels.
        info->setColorTable(ColorTable::Gray);
        QTRY_COMPARE(int(side()->colorTable()), 0);

        // The pass is recorded for the playback below.
        const QString dbPath = m_dir.filePath(QStringLiteral("pass%1.DB").arg(int(lineHeading)));
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        w.recordAnywayIfAsked();
        OQ_UI(ui, chooseFile(dbPath));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);

        // Both boxes behind the towfish (3 m/s), then the picture stands still.
        QTRY_VERIFY_WITH_TIMEOUT(std::isfinite(w.mw->devInfo()->latitude())
                                     && GeodesicReference::metres({kLatitude, kLongitude},
                                                                  {w.mw->devInfo()->latitude(),
                                                                   w.mw->devInfo()->longitude()}) > passed,
                                 60000);
        click(w.window, w.find("recordButton"));
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);
        OQ_UI(ui, click(QStringLiteral("waterfallButton")));
        QTRY_VERIFY(!manager()->isWaterfallRefresh());

        OQ_UI(ui, click(QStringLiteral("poiMeasureButton")));
        m_overlay = w.find("contactMeasureOverlay");
        QTRY_VERIFY(m_overlay && m_overlay->isVisible());
        QVERIFY(tool());

        // Starboard box, slant-range picture: measured, then started again (Esc).
        measureBox(true);
        if (QTest::currentTestFailed())
            return;
        const double slantLength = tool()->lengthM(), slantWidth = tool()->widthM(), slantHeight = tool()->heightM();
        checkFigures(slantLength, slantWidth, slantHeight, starboardBox, "starboard, slant range");
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_COMPARE(m_overlay->property("m_stage").toInt(), 0);
        QVERIFY(std::isnan(tool()->lengthM()));

        // The same box on the ground-range picture (slant correction on): the
        // same figures on the seabed. Kept with Enter.
        OQ_UI(ui, click(QStringLiteral("sideSlantButton")));
        QTRY_VERIFY(manager()->slantCorrection());
        measureBox(true, 0);
        if (QTest::currentTestFailed())
            return;
        checkFigures(tool()->lengthM(), tool()->widthM(), tool()->heightM(), starboardBox, "starboard, ground range");
        QVERIFY2(std::abs(tool()->lengthM() - slantLength) <= 0.05 * slantLength, "length differs between views");
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_COMPARE(store->fGetPoiCount(), 1);
        const PoiRecord* contact = store->findPoi(store->poiIdAt(0));
        QVERIFY(contact);
        checkFigures(contact->length, contact->width, contact->height, starboardBox, "starboard contact");
        QCOMPARE(contact->channel, int8_t(PoiRecord::Starboard));
        QCOMPARE(contact->line, QStringLiteral("live ") + QFileInfo(dbPath).fileName());
        QVERIFY(contact->markedMs > 0);
        QVERIFY(contact->hasChip());
        // On the seabed at the middle of the box (the length drag runs over it).
        QVERIFY2(metresFromBox(*contact, starboardBox) < 0.7, qPrintable(QString::number(metresFromBox(*contact, starboardBox))));
        QCOMPARE(m_overlay->property("m_stage").toInt(), 0);   // ready for the next one

        // Port box, back on the slant-range picture, zoomed out first.
        OQ_UI(ui, click(QStringLiteral("sideSlantButton")));
        QTRY_VERIFY(!manager()->slantCorrection());
        zoomBackOut();
        measureBox(false);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(w.window, Qt::Key_Enter);
        QTRY_COMPARE(store->fGetPoiCount(), 2);
        contact = store->findPoi(store->poiIdAt(1));
        QVERIFY(contact);
        checkFigures(contact->length, contact->width, contact->height, portBox, "port contact");
        QVERIFY2(metresFromBox(*contact, portBox) < 0.7, qPrintable(QString::number(metresFromBox(*contact, portBox))));
        QCOMPARE(contact->channel, int8_t(PoiRecord::Port));
        keepPicture(w.window, QStringLiteral("contact_measure.png"));

        // The list shows each contact's figures, and so does its detail window.
        QStringList expected;
        for (int i = 0; i < 2; ++i) {
            const PoiRecord* c = store->findPoi(store->poiIdAt(i));
            expected << QStringLiteral("%1 × %2 × %3 m").arg(c->length, 0, 'f', 2).arg(c->width, 0, 'f', 2)
                            .arg(c->height, 0, 'f', 2);
        }
        QList<QQuickItem*> shown;
        findItems(w.find("poiList"), QStringLiteral("poiEntryFigures"), shown);
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE((QStringList{shown[0]->property("text").toString(), shown[1]->property("text").toString()}), expected);
        QList<QQuickItem*> details;
        findItems(w.find("poiList"), QStringLiteral("poiDetailsButton"), details);
        QCOMPARE(details.size(), 2);
        OQ_UI(ui, click(details[1]));
        auto* detail = w.root->findChild<QQuickWindow*>(QStringLiteral("poiDetailWindow"));
        QTRY_VERIFY(detail && detail->isVisible());
        QList<QQuickItem*> figures;
        findItems(detail->contentItem(), QStringLiteral("poiDetailFigures"), figures);
        QCOMPARE(figures.size(), 1);
        QTRY_VERIFY2(figures[0]->property("text").toString().startsWith(QStringLiteral("长 × 宽 × 高：") + expected[1]),
                     qPrintable(figures[0]->property("text").toString()));
        QVERIFY(QMetaObject::invokeMethod(detail, "close"));

        // Playback of the recorded pass: the port box measured again.
        click(w.window, w.find("connectButton"));
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);
        QTRY_VERIFY(w.find("loadButton")->isEnabled());
        OQ_UI(ui, click(QStringLiteral("loadButton")));
        QTRY_VERIFY(w.messageDialogText().contains(QStringLiteral("POI 列表中有 2 个POI")));
        w.acceptMessageDialog();   // the contacts stay
        OQ_UI(ui, chooseFile(dbPath));
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->drawingEngine()->rowCount() > 0, 20000);
        // As the operator does: the replay runs until the box is on the picture
        // and has come to rest, then the picture stands still.
        QTRY_VERIFY_WITH_TIMEOUT(w.mw->replayControl()->atEnd(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(sightBox(false).found, 20000);
        if (manager()->isWaterfallRefresh())
            OQ_UI(ui, click(QStringLiteral("waterfallButton")));
        QTRY_VERIFY(!manager()->isWaterfallRefresh());
        measureBox(false);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_COMPARE(store->fGetPoiCount(), 3);
        contact = store->findPoi(store->poiIdAt(2));
        QVERIFY(contact);
        checkFigures(contact->length, contact->width, contact->height, portBox, "port contact, played back");
        QVERIFY2(metresFromBox(*contact, portBox) < 0.7, qPrintable(QString::number(metresFromBox(*contact, portBox))));
        QCOMPARE(contact->line, QFileInfo(dbPath).fileName());
        w.close();
        m_w = nullptr;
        m_overlay = nullptr;
        sonar.stop();
    }
};

QTEST_MAIN(TstContactMeasure)
#include "tst_contact_measure.moc"
