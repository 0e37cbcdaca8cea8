// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// Every button of the function bar clicked in turn against the simulated sonar,
// as a new operator tries them: each does what it says, the dialogs they open
// are Qt's real ones (closed again with their cancel button), no script error
// shows in the log and the program is still running at the end.

#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/SearchDev.h"
#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"
#include "showClass/ScanDisplayManager.h"

#include <QTemporaryDir>

using namespace WindowFixture;

namespace {

// QML warnings from the program's own documents (script errors, bad bindings)
// while the buttons are clicked.
QStringList g_scriptWarnings;
QtMessageHandler g_previousHandler = nullptr;

void recordScriptWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type >= QtWarningMsg && message.contains(QLatin1String("qrc:/qmlsource/")))
        g_scriptWarnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

class TstFunctionBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(QString());
    }

    void everyButtonInTurn()
    {
        QTemporaryDir dir;
        qputenv("OQ_SETTINGS_DIR", dir.path().toLocal8Bit());
        SimFixture sonar(SimOptions::forWindow());
        QVERIFY2(sonar.start(), sonar.error());

        Window w;
        QVERIFY(w.open());
        QVERIFY(connectAndStart(w, sonar.discoveryPort(), sonar.commandPort()));
        InformationCenter* info = w.mw->informationCenter();
        ScanDisplayManager* display = w.mw->scanDisplayManager();
        QObject* bar = w.find<QObject>("cFunctionBtn");
        UiDriver ui(w.window);
        const auto visible = [&](const char* name) { return w.find<QObject>(name)->property("visible").toBool(); };

        g_scriptWarnings.clear();
        g_previousHandler = qInstallMessageHandler(recordScriptWarnings);

        // Record: Qt's save dialog opens; cancelled, nothing is recorded.
        OQ_UI(ui, click(QStringLiteral("recordButton")));
        w.recordAnywayIfAsked();
        OQ_UI(ui, cancelFileDialog());
        QCOMPARE(info->fileStatus(), InformationCenter::None);

        // Load is greyed out while a sonar is connected.
        QVERIFY(!ui.click(QStringLiteral("loadButton")));
        QVERIFY2(ui.error().contains(QLatin1String("disabled")), qPrintable(ui.error()));

        // Settings panel: shown, hidden.
        OQ_UI(ui, click(QStringLiteral("settingsButton")));
        QTRY_VERIFY(visible("c_setting"));
        OQ_UI(ui, click(QStringLiteral("settingsButton")));
        QTRY_VERIFY(!visible("c_setting"));

        // Waterfall: paused (the picture holds still for the measuring tool below).
        QVERIFY(display->isWaterfallRefresh());
        OQ_UI(ui, click(QStringLiteral("waterfallButton")));
        QVERIFY(!display->isWaterfallRefresh());

        // Measuring tool: on, a line measured across each view with two clicks is
        // painted into the window; off, the lines are gone again.
        const QImage still = w.window->grabWindow();
        OQ_UI(ui, click(QStringLiteral("measureButton")));
        QVERIFY(bar->property("m_showCursorRuler").toBool());
        QList<QRect> lines;
        for (const char* name : {"sideCursorRuler", "downCursorRuler"}) {
            QQuickItem* ruler = w.find(name);
            QVERIFY2(ruler && ruler->isVisible() && ruler->width() > 120 && ruler->height() > 20, name);
            const QPointF c = ruler->mapToScene(QPointF(ruler->width() / 2, ruler->height() / 2));
            const QPoint from(int(c.x()) - 50, int(c.y())), to(int(c.x()) + 50, int(c.y()));
            QTest::mouseClick(w.window, Qt::LeftButton, {}, from);
            QTest::mouseClick(w.window, Qt::LeftButton, {}, to);
            lines << QRect(from.x() + 5, from.y() - 1, 90, 3);   // the line, its ends left out
        }
        // Columns of a line's rectangle where the window's pixels differ from the still picture.
        const auto drawn = [&](const QRect& r) {
            const QImage now = w.window->grabWindow();
            int columns = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                bool differs = false;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    differs = differs || now.pixel(x, y) != still.pixel(x, y);
                columns += differs;
            }
            return columns;
        };
        for (const QRect& r : lines)
            QTRY_VERIFY2(drawn(r) >= r.width() * 9 / 10, qPrintable(QStringLiteral("%1 of %2 columns of the line painted").arg(drawn(r)).arg(r.width())));
        OQ_UI(ui, click(QStringLiteral("measureButton")));
        QVERIFY(!bar->property("m_showCursorRuler").toBool());
        for (const QRect& r : lines)
            QTRY_VERIFY2(drawn(r) == 0, qPrintable(QStringLiteral("%1 columns still painted").arg(drawn(r))));

        // Scrolling again.
        OQ_UI(ui, click(QStringLiteral("waterfallButton")));
        QVERIFY(display->isWaterfallRefresh());

        // GPS and POI settings popups: open, closed with Escape.
        for (const char* button : {"gpsButton", "poiSettingButton"}) {
            const char* popup = QByteArray(button) == "gpsButton" ? "cGpsSetting" : "cPoiSetting";
            OQ_UI(ui, click(QString::fromLatin1(button)));
            QTRY_VERIFY2(visible(popup), popup);
            OQ_UI(ui, pressKey(Qt::Key_Escape));
            QTRY_VERIFY2(!visible(popup), popup);
        }

        // POI read: Qt's open dialog, cancelled. Save, clear and add wait for points.
        OQ_UI(ui, click(QStringLiteral("poiReadButton")));
        OQ_UI(ui, cancelFileDialog());
        for (const char* name : {"poiSaveButton", "poiClearButton", "poiAddButton"})
            QVERIFY2(!w.find(name)->isEnabled(), name);

        // Stop and start the sonar.
        OQ_UI(ui, click(QStringLiteral("startButton")));
        QTRY_COMPARE(w.find("sonarStatusText")->property("text").toString(), QStringLiteral("未启动"));
        OQ_UI(ui, click(QStringLiteral("startButton")));
        QTRY_COMPARE(w.find("sonarStatusText")->property("text").toString(), QStringLiteral("已启动"));

        // Disconnect; now a recording can be loaded (Qt's open dialog, cancelled).
        OQ_UI(ui, click(QStringLiteral("connectButton")));
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);   // the worker closes the link
        QTRY_VERIFY(w.find("loadButton")->isEnabled());
        OQ_UI(ui, click(QStringLiteral("loadButton")));
        OQ_UI(ui, cancelFileDialog());
        QCOMPARE(info->fileStatus(), InformationCenter::None);

        // Connect again: the search starts and the panel shows; a second click stops it.
        OQ_UI(ui, click(QStringLiteral("connectButton")));
        QTRY_VERIFY(visible("c_connectToSonar"));
        OQ_UI(ui, clickPopupButton(QStringLiteral("c_warnMsgDialog"), QStringLiteral("确定")));   // "no network"
        OQ_UI(ui, click(QStringLiteral("connectButton")));
        QTRY_COMPARE(info->connectStatus(), InformationCenter::ConnectStatus::None);

        qInstallMessageHandler(g_previousHandler);
        QVERIFY2(g_scriptWarnings.isEmpty(), qPrintable(g_scriptWarnings.join(QLatin1Char('\n'))));
        // Still running: the window answers and repaints.
        QVERIFY(w.window->isExposed());
        QVERIFY(!w.window->grabWindow().isNull());
        w.close();
        sonar.stop();
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstFunctionBar t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_function_bar.moc"
