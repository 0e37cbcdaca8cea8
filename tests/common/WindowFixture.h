#pragma once
// The operator's window with its back end, as the program builds it, for tests
// that drive panels: the main document loaded offscreen and the application
// object wired to it. Header only; tests include what they use.

#include "processClass/SearchDev.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/InformationCenter.h"
#include "showClass/EntryPoint.h"
#include "showClass/LanguageSet.h"
#include "showClass/MainWindow.h"
#include "TestSupport.h"
#include "UiDriver.h"

#include <QApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace WindowFixture {

// The start of every window test case: outside a private network namespace it
// skips (the window broadcasts discovery probes); otherwise the program's QML
// types are registered and, given a folder, the settings file is kept there.
// False when the test case must skip (OQ_INIT_WINDOW_TEST says so).
inline bool initWindowTest(const QString& settingsDir = QString())
{
    if (!TestSupport::onlyLoopbackNetwork())
        return false;
    EntryPoint::registerQmlTypes();
    if (!settingsDir.isEmpty())
        qputenv("OQ_SETTINGS_DIR", settingsDir.toLocal8Bit());
    return true;
}

#define OQ_INIT_WINDOW_TEST(settingsDir)                                                                          \
    do {                                                                                                         \
        if (!WindowFixture::initWindowTest(settingsDir))                                                         \
            QSKIP("the window may broadcast discovery probes: run inside a private network namespace");          \
    } while (false)

// The main document alone, as the program loads it (language as stored, no back
// end): for tests of what the document does by itself, such as where it opens,
// what it stores and its texts in each language.
struct DocumentWindow
{
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<LanguageSet> language;
    QObject* root = nullptr;
    QQuickWindow* window = nullptr;

    // Loads the document in the stored language, or in `languageName` when one is
    // given. False when the document did not load or is not a window.
    bool load(const QString& languageName = QString())
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        language = EntryPoint::prepareEngine(*qobject_cast<QApplication*>(QCoreApplication::instance()), *engine);
        if (!languageName.isEmpty())
            language->setLanguage(languageName);
        engine->load(QUrl(QString::fromLatin1(EntryPoint::kMainDocument)));
        if (engine->rootObjects().isEmpty())
            return false;
        root = engine->rootObjects().first();
        window = qobject_cast<QQuickWindow*>(root);
        return window != nullptr;
    }

    // The document's objects are gone first; the language selector outlives them.
    void unload()
    {
        engine.reset();
        language.reset();
        root = nullptr;
        window = nullptr;
    }

    ~DocumentWindow() { unload(); }

    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // The footer's tips, newest first.
    QStringList tips() const
    {
        QObject* footer = find<QObject>("cMainWindowFooter");
        QVariant v;
        if (footer)
            QMetaObject::invokeMethod(footer, "f_tipTexts", Q_RETURN_ARG(QVariant, v));
        return v.toStringList();
    }
};

// The operator's window: the document and the application object wired to it.
struct Window : DocumentWindow
{
    std::unique_ptr<MainWindow> mw;

    // Loads the main document (Chinese texts) and wires the back end. False when
    // the document did not load.
    bool open()
    {
        if (!load(QStringLiteral("zh_CN")) || !QTest::qWaitForWindowExposed(window))
            return false;
        mw = std::make_unique<MainWindow>(root);
        return true;
    }

    // Tears down as the program does at exit: back end first, then the document
    // (whose settings objects write the ini file as they go).
    void close()
    {
        mw.reset();
        unload();
    }

    ~Window() { close(); }

    // The GPS settings popup and one of the controls it names by alias.
    QObject* gpsPopup() const { return find<QObject>("cGpsSetting"); }
    QQuickItem* gpsControl(const char* alias) const
    {
        QObject* popup = gpsPopup();
        return popup ? qvariant_cast<QQuickItem*>(popup->property(alias)) : nullptr;
    }

    bool anyTipContains(const QString& part) const
    {
        for (const QString& t : tips())
            if (t.contains(part))
                return true;
        return false;
    }

    // The message dialog's text while it is open, else an empty string.
    QString messageDialogText() const
    {
        QObject* d = find<QObject>("cMyMessageDialog");
        if (!d || !d->property("visible").toBool())
            return QString();
        return d->property("m_text").toString();
    }

    // Presses OK in the open message dialog.
    void acceptMessageDialog() const
    {
        QObject* d = find<QObject>("cMyMessageDialog");
        QVERIFY(d && d->property("visible").toBool());
        auto* ok = d->findChild<QQuickItem*>(QStringLiteral("okButton"));
        UiDriver ui(window);
        OQ_UI(ui, click(ok));
    }

    // Starting a recording without a GPS fix is asked once a run; the operator
    // answers "record anyway". Nothing to do when the question does not come.
    void recordAnywayIfAsked() const
    {
        const auto asked = [this] { return messageDialogText().contains(QStringLiteral("没有GPS定位")); };
        if (QTest::qWaitFor(asked, 300)) {
            QObject* d = find<QObject>("cMyMessageDialog");
            QCOMPARE(d->property("m_okText").toString(), QStringLiteral("仍然录制"));
            acceptMessageDialog();
        }
    }

    void closeMessageDialog() const
    {
        if (QObject* d = find<QObject>("cMyMessageDialog"))
            QMetaObject::invokeMethod(d, "close");
    }
};

// OQ_PANELS_SHOT_DIR=folder keeps pictures of the panels as the tests show them.
inline void keepPicture(QQuickWindow* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("OQ_PANELS_SHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QTest::qWait(300);
    window->grabWindow().save(dir + QLatin1Char('/') + name);
}

// A left click in the middle of a visible item.
inline void click(QQuickWindow* window, QQuickItem* target)
{
    QVERIFY(target);
    QVERIFY(target->isVisible());
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Types into a text field as the operator does: the field has the focus, so it
// keeps the typed text whatever the device reports meanwhile.
inline void type(QQuickItem* field, const QString& text)
{
    QVERIFY(field);
    // As the operator does: a click into the field, its text selected and typed
    // over key by key (a validator or a disabled field shows here).
    UiDriver ui(field->window());
    QVERIFY2(ui.type(field, text), qPrintable(ui.error()));
}

// The search's "no network" notice (a namespace with loopback only): closed when
// it shows, or waited for and closed, failing the connection when it never shows.
enum class NoNetworkNotice { IfShown, Expected };

// Connects to the sonar at the given discovery and command ports through the
// connection panel as the operator does: searches, takes the address found and
// connects. False (with a warning) when a step does not happen in time.
inline bool connectSonar(Window& w, quint16 discoveryPort, quint16 commandPort,
                         NoNetworkNotice notice = NoNetworkNotice::IfShown)
{
    w.mw->searchDev()->setProbePort(discoveryPort);
    w.mw->cmdDialog()->setCommandPort(commandPort);
    InformationCenter* info = w.mw->informationCenter();
    const auto fail = [](const char* why) {
        qWarning("connecting through the window: %s", why);
        return false;
    };
    click(w.window, w.find("connectButton"));
    if (!QTest::qWaitFor([&] { return info->searchedNameAndIp().size() >= 1; }, 10000))
        return fail("the search found no sonar");
    if (!QTest::qWaitFor([&] { return w.find("ipField")->property("text").toString() == QLatin1String("127.0.0.1"); }, 5000))
        return fail("the address field did not take 127.0.0.1");
    QObject* warn = w.find<QObject>("c_warnMsgDialog");
    if (notice == NoNetworkNotice::Expected || (warn && warn->property("visible").toBool())) {
        UiDriver ui(w.window);
        if (!ui.clickPopupButton(QStringLiteral("c_warnMsgDialog"), QStringLiteral("确定")))
            return fail(qPrintable(ui.error()));
    }
    click(w.window, w.find("connectSonarButton"));
    if (!QTest::qWaitFor([&] { return info->isConnectedDev(); }, 10000))
        return fail("the sonar did not connect");
    // The back end has the device a moment before the window reports the link
    // up; until then the start button is disabled and a click on it is lost.
    QQuickItem* start = w.find("startButton");
    if (!start || !QTest::qWaitFor([&] { return start->isEnabled(); }, 10000))
        return fail("the start button stayed disabled");
    return true;
}

// Connects as above, starts the sonar and waits for frames up to `minFrame`.
// False when a step does not happen in time.
inline bool connectAndStart(Window& w, quint16 discoveryPort, quint16 commandPort, quint32 minFrame = 0)
{
    if (!connectSonar(w, discoveryPort, commandPort))
        return false;
    // After a dropped link the button may still show "stop" from before: then the
    // window counts the sonar as started and a click would stop it.
    QQuickItem* start = w.find("startButton");
    if (!start->property("checked").toBool())
        click(w.window, start);
    return QTest::qWaitFor([&] { return w.mw->devInfo()->frameSerialNum() > minFrame; }, 20000);
}

// Chooses `path` in the file dialog the window shows, as the operator does:
// types the name (save) or clicks the file (open), then the accept button.
inline void chooseInFileDialog(QQuickWindow* window, const QString& path)
{
    UiDriver ui(window);
    OQ_UI(ui, chooseFile(path));
}

} // namespace WindowFixture
