// ctest-timeout: 300
// Where the main window opens and what it stores when it closes.

#include "showClass/EntryPoint.h"
#include "showClass/InformationCenter.h"
#include "showClass/LanguageSet.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The document alone, its settings file in settingsDir.
struct Window : WindowFixture::DocumentWindow
{
    // Loads the whole document at construction, so a test writes its settings file first.
    explicit Window(const QString& settingsDir)
    {
        // The variable has to be set before load() for the document to use this folder. It belongs
        // to the whole process and keeps its value after the Window is gone, until the next Window
        // sets it again.
        qputenv(EntryPoint::kSettingsDirVariable, settingsDir.toLocal8Bit());
        load();
    }
};

// The same path serves both ways: tests write it before a start and read it back after closing.
QString iniPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("OrlenquisterSideScan.ini"));
}

// Writes the state an earlier run would have left, under the same window/ keys that
// closingStoresGeometry reads back.
void writeWindowGroup(const QTemporaryDir& dir, int x, int y, int w, int h, bool maximized)
{
    QSettings s(iniPath(dir), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("window"));
    s.setValue(QStringLiteral("x"), x);
    s.setValue(QStringLiteral("y"), y);
    s.setValue(QStringLiteral("width"), w);
    s.setValue(QStringLiteral("height"), h);
    s.setValue(QStringLiteral("maximized"), maximized);
    s.endGroup();
    // Puts the values on disk before the caller builds a Window that reads them.
    s.sync();
}

// Centred on the first screen, kept on it when the window is larger.
QPoint centred(int w, int h)
{
    // The full screen area, not the part free of task bars, is the base for centring.
    const QRect s = QGuiApplication::screens().first()->geometry();
    // On a 1920 x 1080 screen at 0,0 a 1200 x 800 window goes to 360,140. For one wider than the
    // screen the half difference is negative, and max() puts it at the left edge instead.
    return QPoint(s.x() + std::max(0, (s.width() - w) / 2), s.y() + std::max(0, (s.height() - h) / 2));
}

QRectF sceneRect(const QQuickItem* item)
{
    // Scene coordinates start at the top left of the window's content, so rectangles of items with
    // different parents can be compared directly.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether `inner` lies inside `outer`, allowing half a pixel of rounding.
bool inside(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() - 0.5 && inner.top() >= outer.top() - 0.5
           && inner.right() <= outer.right() + 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

QString describe(const QRectF& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// Each test has its own temporary settings folder, so no stored geometry carries over from one to
// another.
class TstWindowGeometry : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other tests, as the QML types have to be registered before a document
    // using them is loaded.
    void initTestCase() { EntryPoint::registerQmlTypes(); }

    void opensWhereStored_data()
    {
        QTest::addColumn<bool>("haveStored");
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("keepsPosition");
        // True when the stored top left corner is to be used as it is; false means the window is
        // centred.
        QTest::addColumn<QSize>("size");
        QTest::newRow("first start") << false << QRect() << false << QSize(1200, 800);
        QTest::newRow("valid position") << true << QRect(50, 60, 700, 500) << true << QSize(700, 500);
        QTest::newRow("far off to the left") << true << QRect(-5000, 60, 700, 500) << false << QSize(700, 500);
        QTest::newRow("far below") << true << QRect(50, 9000, 700, 500) << false << QSize(700, 500);
        QTest::newRow("title bar above the desktop") << true << QRect(50, -20, 700, 500) << false << QSize(700, 500);
        // Size and position are judged apart: the size is raised to the minimum while the position
        // stays.
        QTest::newRow("smaller than the minimum") << true << QRect(50, 60, 100, 100) << true << QSize(640, 480);
        // The size column holds the wish before limiting; the test body cuts it to the screen.
        QTest::newRow("larger than the screen") << true << QRect(0, 10, 5000, 4000) << false << QSize(5000, 4000);
    }
    void opensWhereStored()
    {
        QFETCH(bool, haveStored);
        QFETCH(QRect, stored);
        QFETCH(bool, keepsPosition);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        if (haveStored)
            writeWindowGroup(dir, stored.x(), stored.y(), stored.width(), stored.height(), false);
        Window w(dir.path());
        QVERIFY(w.window);
        QVERIFY(w.window->isVisible());
        // No larger than the screen's free area (the minimum size aside).
        const QMargins frame = w.window->frameMargins();
        const QSize area = QGuiApplication::screens().first()->availableSize()
                           - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        // The upper limit is applied first and the minimum last, so the minimum wins on a very
        // small screen. With a free area of 1918 x 1009, 5000 x 4000 becomes 1918 x 1009 and 100 x
        // 100 becomes 640 x 480.
        size = QSize(std::max(640, std::min(size.width(), area.width())), std::max(480, std::min(size.height(), area.height())));
        QCOMPARE(w.window->size(), size);
        // Centring uses the limited size, not the stored one.
        const QPoint expected = keepsPosition ? stored.topLeft() : centred(size.width(), size.height());
        // A platform may keep the frame, not the client area, at a screen corner.
        QVERIFY2(w.window->position() == expected || w.window->framePosition() == expected,
                 qPrintable(QStringLiteral("at %1,%2").arg(w.window->x()).arg(w.window->y())));
        QCOMPARE(w.window->visibility(), QWindow::Windowed);
    }

    void closingStoresGeometry()
    {
        QTemporaryDir dir;
        writeWindowGroup(dir, 50, 60, 700, 500, false);
        {
            Window w(dir.path());
            QVERIFY(w.window);
            // Position and size both differ from the stored ones, so a file left unchanged on
            // closing would fail below.
            w.window->setPosition(70, 80);
            w.window->resize(720, 520);
            // A window system may apply moves and resizes later, so the test waits for both before
            // it closes the window.
            QTRY_COMPARE(w.window->position(), QPoint(70, 80));
            QTRY_COMPARE(w.window->size(), QSize(720, 520));
            QVERIFY(w.window->close());
        }
        // Opened after the window is closed and destroyed, so it reads what that run left behind.
        QSettings s(iniPath(dir), QSettings::IniFormat);
        QCOMPARE(s.value("window/x").toInt(), 70);
        QCOMPARE(s.value("window/y").toInt(), 80);
        QCOMPARE(s.value("window/width").toInt(), 720);
        QCOMPARE(s.value("window/height").toInt(), 520);
        QCOMPARE(s.value("window/maximized").toBool(), false);
    }

    // Function bar, footer, settings panel and panes with their buttons stay
    // inside the window at every usual size, in both languages.
    void nothingLiesOutsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        // Four sizes in two languages make eight rows; label lengths differ between languages and
        // can change the layout.
        for (const QSize& size : {QSize(1920, 1080), QSize(1200, 800), QSize(1024, 700), QSize(640, 480)})
            for (const QString& language : {QStringLiteral("zh_CN"), QStringLiteral("en_US")})
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(language)) << size << language;
    }
    void nothingLiesOutsideTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QTemporaryDir dir;
        writeWindowGroup(dir, 0, 1, size.width(), size.height(), false);
        Window w(dir.path());
        QVERIFY(w.window);
        w.language->setLanguage(language);
        // The opening size is limited to the screen's free area, so the wanted size is set again
        // explicitly.
        w.window->resize(size);
        QTRY_COMPARE(w.window->size(), size);
        QObject* root = w.engine->rootObjects().first();
        auto find = [root](const char* name) {
            return root->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        auto* info = root->findChild<InformationCenter*>(QStringLiteral("c_cppInformationCenter"));
        QVERIFY(info);
        // The map and the settings panel are switched on so that their layout is part of the
        // check.
        info->setMapVisible(true);
        QQuickItem* settings = find("c_setting");
        QVERIFY(settings);
        settings->setVisible(true);
        QQuickItem* footer = find("cMainWindowFooter");
        QVERIFY(footer);
        // The footer taking the full new width shows that the resize has reached the QML layout.
        QTRY_COMPARE(footer->width(), qreal(size.width()));
        QTest::qWait(100);   // bindings and positioners settle

        const QRectF windowRect(0, 0, size.width(), size.height());
        QList<QQuickItem*> checked;
        for (const char* name : {"cFunctionBtn", "cMainWindowFooter", "c_setting", "cWorkspaceArea", "poiListPane",
                                 "navigationPane", "mapPane", "statusRow"})
            checked << find(name);
        // For these two bars the direct children are checked too; hidden ones are skipped, as they
        // cannot be seen outside the window.
        for (const char* group : {"cFunctionBtn", "statusRow"})
            for (QQuickItem* child : find(group)->childItems())
                if (child->isVisible())
                    checked << child;
        for (QQuickItem* item : checked) {
            // find() gives null for an unknown name, which is caught here before the item is used.
            QVERIFY(item);
            QVERIFY2(inside(sceneRect(item), windowRect),
                     qPrintable(item->objectName() + QStringLiteral(" at ") + describe(sceneRect(item))));
        }
        // The settings panel stays between the function bar and the footer.
        QVERIFY2(sceneRect(settings).bottom() <= sceneRect(footer).top() + 0.5, qPrintable(describe(sceneRect(settings))));
        QVERIFY(sceneRect(settings).top() >= sceneRect(find("cFunctionBtn")).bottom() - 0.5);
        // Its rows fit it: no button is cut off at its right edge.
        const QRectF panel = sceneRect(settings);
        // Only the right edge is compared, so a button lower than the visible part of the panel
        // still passes.
        for (const char* name : {"tvgSetButton", "periodAutoButton", "powerAutoButton", "hostIpSetButton",
                                 "fpgaReadButton", "compassButton", "dbToXtfButton"}) {
            QQuickItem* button = find(name);
            QVERIFY2(button, name);
            QVERIFY2(sceneRect(button).right() <= panel.right() + 0.5,
                     qPrintable(QString::fromLatin1(name) + QStringLiteral(" at ") + describe(sceneRect(button))));
        }
        // The expanded tip list lies over the settings panel.
        QVERIFY(footer->setProperty("m_visibleRows", 5));
        QVERIFY(footer->z() > settings->z());
        // Back to one row, so the later checks and the picture see the collapsed list.
        QVERIFY(footer->setProperty("m_visibleRows", 1));
        // The panes' buttons and badges stay inside their panes.
        for (const char* name : {"sideButtons", "downButtons", "mapButtons", "mapGpsBadge"}) {
            // Labels are looked for two levels down, group to button to text, and matched by class
            // name because QQuickText is not a public C++ type.
            QQuickItem* item = find(name);
            QVERIFY2(item, name);
            // A hidden group needs no room, so neither its bounds nor its labels are checked.
            if (!item->isVisible())
                continue;
            const QRectF pane = sceneRect(item->parentItem());
            QList<QQuickItem*> parts = item->childItems();
            // The group itself is checked along with its children, as its own rectangle can stick
            // out of the pane too.
            parts.prepend(item);
            for (QQuickItem* part : parts)
                QVERIFY2(!part->isVisible() || inside(sceneRect(part), pane),
                         qPrintable(QString::fromLatin1(name) + QStringLiteral(" at ") + describe(sceneRect(part))
                                    + QStringLiteral(" outside ") + describe(pane)));
            // Readable labels, however narrow the pane.
            for (QQuickItem* button : item->childItems())
                for (QQuickItem* label : button->childItems())
                    if (label->inherits("QQuickText"))
                        QVERIFY2(label->property("font").value<QFont>().pixelSize() >= 11,
                                 qPrintable(label->property("text").toString()));
        }
        const QImage shot = w.window->grabWindow();
        // The picture is in device pixels: at a ratio of 2 a 640 x 480 window gives 1280 x 960,
        // which is divided back.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), size);
        // OQ_PANELS_SHOT_DIR=folder keeps the pictures to look at.
        const QString shots = qEnvironmentVariable("OQ_PANELS_SHOT_DIR");
        // QImage::save() creates no folders, so the given one must exist; a failed save does not
        // fail the test.
        if (!shots.isEmpty())
            shot.save(QStringLiteral("%1/window_%2x%3_%4.png").arg(shots).arg(size.width()).arg(size.height()).arg(language));
    }

    // Night mode is switched in the settings panel and comes back at the next start.
    void nightModeIsRemembered()
    {
        QTemporaryDir dir;
        writeWindowGroup(dir, 50, 60, 1200, 800, false);
        {
            Window w(dir.path());
            QVERIFY(w.window);
            QObject* root = w.engine->rootObjects().first();
            auto* info = root->findChild<InformationCenter*>(QStringLiteral("c_cppInformationCenter"));
            auto* settings = root->findChild<QQuickItem*>(QStringLiteral("c_setting"));
            auto* button = root->findChild<QQuickItem*>(QStringLiteral("nightModeButton"));
            QVERIFY(info && settings && button);
            // The file written above has no display group, so this is the default, and the click
            // below is a real change.
            QVERIFY(!info->nightMode());
            settings->setVisible(true);
            QVERIFY(QTest::qWaitForWindowExposed(w.window));
            // The click needs window coordinates, so the button's middle is mapped to the scene;
            // this holds wherever the panel puts the button.
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(w.window, Qt::LeftButton, {}, centre.toPoint());
            QTRY_VERIFY(info->nightMode());
            QVERIFY(w.window->close());
        }
        QSettings s(iniPath(dir), QSettings::IniFormat);
        QCOMPARE(s.value("display/nightMode").toBool(), true);
        // A second start from the same folder, with the first window already destroyed.
        Window again(dir.path());
        QVERIFY(again.window);
        auto* info = again.engine->rootObjects().first()->findChild<InformationCenter*>(
            QStringLiteral("c_cppInformationCenter"));
        QVERIFY(info->nightMode());
        // The flag alone is not enough: the window colour must have changed with it.
        QVERIFY(again.window->color() != QColor(QStringLiteral("#001d41")));
    }

    void maximizedIsRestoredWithItsNormalGeometry()
    {
        QTemporaryDir dir;
        writeWindowGroup(dir, 50, 60, 700, 500, true);
        {
            Window w(dir.path());
            QVERIFY(w.window);
            QTRY_COMPARE(w.window->visibility(), QWindow::Maximized);
            // Closed while still maximized, the case where the current size is not the one to
            // store.
            QVERIFY(w.window->close());
        }
        QSettings s(iniPath(dir), QSettings::IniFormat);
        QCOMPARE(s.value("window/maximized").toBool(), true);
        // The stored rectangle must still be the normal one. If the maximized size were written,
        // the next start would have no smaller size to go back to.
        QCOMPARE(s.value("window/x").toInt(), 50);
        QCOMPARE(s.value("window/y").toInt(), 60);
        QCOMPARE(s.value("window/width").toInt(), 700);
        QCOMPARE(s.value("window/height").toInt(), 500);
    }
};

int main(int argc, char** argv)
{
    // The application object must exist before any window or screen is used, and it outlives the
    // test object declared after it.
    QApplication app(argc, argv);
    TstWindowGeometry t;
    // The result is zero when all tests pass, so it serves as the exit code.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_window_geometry.moc"
