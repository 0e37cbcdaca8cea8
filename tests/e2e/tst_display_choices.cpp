// ctest-labels: slow
// ctest-timeout: 120
//
// Night mode and the sonar views' palettes, by clicks: at night the whole
// window is dark (the connection panel and its dialogs too) and the sonar
// images take the dim night palette; the palette the operator picks comes back
// after night mode and at the next start.

#include "WindowFixture.h"

#include "showClass/ShowImage.h"

#include <QImage>
#include <QTemporaryDir>

#include <functional>

using namespace WindowFixture;

namespace {

// Share of the window's pixels that are bright (mean of the channels above 170).
double brightShare(QQuickWindow* window)
{
    const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    qint64 bright = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]) > 3 * 170)
                ++bright;
    }
    return double(bright) / (double(shot.width()) * shot.height());
}

// The swatch `index` of a palette popup (its column's children, top to bottom).
QQuickItem* swatch(QObject* popup, int index)
{
    auto* column = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!column)
        return nullptr;
    QList<QQuickItem*> swatches;
    for (QQuickItem* c : column->childItems())
        if (c->width() > 0 && c->height() > 0)
            swatches << c;
    return swatches.value(index);
}

} // namespace

class TstDisplayChoices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { OQ_INIT_WINDOW_TEST(m_dir.path()); }

    void nightModeDimsTheWindowAndTheSonarImage()
    {
        Window w;
        QVERIFY(w.open());
        UiDriver ui(w.window);
        auto* side = w.find<ShowImage>("cShowImageSidescan");
        QVERIFY(side);
        const ColorTable::colorName day = side->colorTable();
        QVERIFY(day != ColorTable::Night);

        // The connection panel open, by day and by night.
        OQ_UI(ui, click(QStringLiteral("connectButton")));
        QTRY_VERIFY(w.find("c_connectToSonar")->isVisible());
        w.closeMessageDialog();
        if (QObject* warn = w.find<QObject>("c_warnMsgDialog"))
            QMetaObject::invokeMethod(warn, "close");
        QTest::qWait(300);
        const double byDay = brightShare(w.window);
        keepPicture(w.window, QStringLiteral("day_connect.png"));

        OQ_UI(ui, click(QStringLiteral("settingsButton")));
        OQ_UI(ui, click(QStringLiteral("nightModeButton")));
        OQ_UI(ui, click(QStringLiteral("settingsButton")));
        QTRY_VERIFY(!w.find("c_setting")->isVisible());
        QTRY_COMPARE(side->colorTable(), ColorTable::Night);
        QTest::qWait(300);
        const double byNight = brightShare(w.window);
        keepPicture(w.window, QStringLiteral("night_connect.png"));
        QVERIFY2(byDay > 0.15 && byNight < 0.02,
                 qPrintable(QStringLiteral("bright pixels by day %1, by night %2").arg(byDay).arg(byNight)));

        // A notice at night is dark too.
        QObject* notice = w.find<QObject>("cMyMessageDialog");
        QMetaObject::invokeMethod(notice, "fNotice", Q_ARG(QVariant, QStringLiteral("t")), Q_ARG(QVariant, QStringLiteral("m")));
        QTRY_VERIFY(notice->property("opened").toBool());
        QTest::qWait(200);
        QVERIFY2(brightShare(w.window) < 0.02, qPrintable(QString::number(brightShare(w.window))));
        w.acceptMessageDialog();

        // Back to day: the palette shown before.
        OQ_UI(ui, click(QStringLiteral("settingsButton")));
        OQ_UI(ui, click(QStringLiteral("nightModeButton")));
        QTRY_COMPARE(side->colorTable(), day);
        w.close();
    }

    void paletteChoiceIsRemembered()
    {
        {
            Window w;
            QVERIFY(w.open());
            UiDriver ui(w.window);
            auto* side = w.find<ShowImage>("cShowImageSidescan");
            OQ_UI(ui, click(QStringLiteral("sidePaletteButton")));
            QObject* popup = w.find<QObject>("sidePalettePopup");
            QTRY_VERIFY(popup->property("opened").toBool());
            OQ_UI(ui, click(swatch(popup, 3)));
            QTRY_COMPARE(side->colorTable(), ColorTable::Green);
            // The start button's palette request does not undo the operator's choice.
            w.mw->informationCenter()->setColorTable(ColorTable::BlackRedGreen);
            QTest::qWait(100);
            QCOMPARE(side->colorTable(), ColorTable::Green);
            w.close();
        }
        {
            Window w;
            QVERIFY(w.open());
            auto* side = w.find<ShowImage>("cShowImageSidescan");
            QTRY_COMPARE(side->colorTable(), ColorTable::Green);
            QCOMPARE(w.find<QObject>("sidePalettePopup")->property("m_currentIndex").toInt(), 3);
            w.close();
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstDisplayChoices t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_display_choices.moc"
