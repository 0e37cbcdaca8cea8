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

        // Measuring tool: on, off.
        OQ_UI(ui, click(QStringLiteral("measureButton")));
        QVERIFY(bar->property("m_showCursorRuler").toBool());
        OQ_UI(ui, click(QStringLiteral("measureButton")));
        QVERIFY(!bar->property("m_showCursorRuler").toBool());

        // Waterfall: paused, scrolling again.
        QVERIFY(display->isWaterfallRefresh());
        OQ_UI(ui, click(QStringLiteral("waterfallButton")));
        QVERIFY(!display->isWaterfallRefresh());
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
        OQ_UI(ui, clickPopupButton(QStringLiteral("c_warnMsgDialog"), QStringLiteral("OK")));   // "no network"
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
