// ctest-labels: slow
// ctest-timeout: 180
// ctest-screens: 1366x768 1920x1080
//
// The window on a laptop's and a desktop's screen, in both languages: the first
// window, and one whose stored size is larger than the screen, fit the screen's
// free area, and the status line and every button shown lie on the screen.
// The screen is the offscreen platform's, of the size OQ_TEST_SCREEN gives
// (this source registers one test per size); OQ_PANELS_SHOT_DIR keeps pictures.

#include "WindowFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

using namespace WindowFixture;

namespace {

QSize wantedScreen()
{
    const QStringList wh = qEnvironmentVariable("OQ_TEST_SCREEN").split(QLatin1Char('x'));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// The offscreen platform's screen of the wanted size, through its configuration
// file; set before the application object exists.
void configureScreen(const QString& folder)
{
    const QSize s = wantedScreen();
    if (s.isEmpty())
        return;
    const QString file = QDir(folder).filePath(QStringLiteral("offscreen-screen.json"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QStringLiteral("{ \"screens\": [ { \"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2,"
                           " \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                .arg(s.width())
                .arg(s.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + file.toLocal8Bit());
}

bool reallyVisible(const QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0.0)
            return false;
    return true;
}

// Every button a person can see, with a name to report it by.
QList<QQuickItem*> visibleButtons(QQuickItem* root)
{
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (!i->isVisible())
            return;
        // Controls' buttons, and the views' own framed buttons (WorkAreaButton).
        const bool button = i->inherits("QQuickAbstractButton")
                            || QString::fromLatin1(i->metaObject()->className()).startsWith(QLatin1String("WorkAreaButton"));
        if (button && reallyVisible(i) && i->width() > 0 && i->height() > 0)
            out << i;
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(root);
    return out;
}

QString nameOf(QQuickItem* i)
{
    QString n = i->objectName();
    if (n.isEmpty())
        n = i->property("text").toString();
    if (n.isEmpty())
        n = QString::fromLatin1(i->metaObject()->className());
    return n;
}

} // namespace

class TstScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(QString());
        const QSize wanted = wantedScreen();
        if (wanted.isEmpty())
            QSKIP("OQ_TEST_SCREEN names no screen size (the build registers one test per size)");
        // The platform really has the screen asked for.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), wanted);
    }

    void fitsTheScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("stored");   // empty: first start
        for (const char* language : {"zh_CN", "en_US"}) {
            QTest::addRow("%s first start", language) << QString::fromLatin1(language) << QSize();
            QTest::addRow("%s stored larger than the screen", language) << QString::fromLatin1(language) << QSize(2600, 1500);
        }
    }
    void fitsTheScreen()
    {
        QFETCH(QString, language);
        QFETCH(QSize, stored);
        QTemporaryDir settings;
        qputenv("OQ_SETTINGS_DIR", settings.path().toLocal8Bit());
        if (!stored.isEmpty()) {
            QSettings s(settings.filePath(QStringLiteral("OrlenquisterSideScan.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("window/x"), 10);
            s.setValue(QStringLiteral("window/y"), 10);
            s.setValue(QStringLiteral("window/width"), stored.width());
            s.setValue(QStringLiteral("window/height"), stored.height());
            s.sync();
        }
        Window w;
        QVERIFY(w.load(language));
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        QTest::qWait(700);   // past the document's second look at the frame
        w.mw = std::make_unique<MainWindow>(w.root);

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(w.window->frameGeometry()),
                 qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(w.window->x()).arg(w.window->y()).arg(w.window->width()).arg(w.window->height())
                                .arg(screen.width()).arg(screen.height())));

        // The status line and every button shown lie on the screen.
        QTest::qWait(200);   // the layout settles over a few frames
        const auto onScreen = [&](QQuickItem* item) {
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                                 .translated(w.window->position());
            return QRectF(screen).adjusted(-0.5, -0.5, 0.5, 0.5).contains(r);
        };
        QQuickItem* footer = w.find("cMainWindowFooter");
        QVERIFY(footer && footer->isVisible());
        QVERIFY2(onScreen(footer), "the status line lies off the screen");
        const QList<QQuickItem*> buttons = visibleButtons(w.window->contentItem());
        QVERIFY2(buttons.size() >= 20, qPrintable(QString::number(buttons.size())));
        QStringList off;
        for (QQuickItem* b : buttons)
            if (!onScreen(b))
                off << nameOf(b);
        QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("off the screen: ") + off.join(QStringLiteral(", "))));
        keepPicture(w.window, QStringLiteral("screen_%1_%2_%3.png")
                                  .arg(qEnvironmentVariable("OQ_TEST_SCREEN"), language,
                                       stored.isEmpty() ? QStringLiteral("first") : QStringLiteral("stored")));
        w.close();
    }
};

int main(int argc, char** argv)
{
    // The screen is chosen before the application object exists.
    static QTemporaryDir folder;
    configureScreen(folder.path());
    QApplication app(argc, argv);
    TstScreenFit t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_screen_fit.moc"
