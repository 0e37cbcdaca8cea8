// The command-line tool records, converts and exports on a survey computer that
// may have no desktop: it must not need the window's libraries. Its dynamic
// linkage (as the loader resolves it, ldd) is checked here so that a new
// dependency on Qt Quick or Qt Qml cannot creep in through a library.

#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class tst_cli_linkage : public QObject
{
    Q_OBJECT

private:
    // Base names of the shared libraries the loader brings in for `path`
    // ("libQt6Core", ...), directly or through another library.
    static QStringList librariesOf(const QString& path)
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {path});
        if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
            return {};
        QStringList names;
        static const QRegularExpression lib(QStringLiteral("^\\s*(\\S+)\\.so"));
        const QStringList lines = QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const auto m = lib.match(line);
            if (m.hasMatch())
                names << QFileInfo(m.captured(1)).fileName();
        }
        return names;
    }

private slots:
    void linkage_data()
    {
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QStringList>("needed");
        QTest::addColumn<QStringList>("absent");
        // Qt Gui is there for the subcommands that paint and write pictures
        // (render, poi, targets), Qt Serial Port for a GPS on a serial line
        // (record --gps-serial); nothing of the window is, nor the map's track
        // pipeline (Qt Positioning).
        QTest::newRow("sidescan-cli") << QStringLiteral("tools/sidescan-cli/sidescan-cli")
                                      << QStringList{"libQt6Core", "libQt6Network"}
                                      << QStringList{"libQt6Quick", "libQt6Qml", "libQt6QmlModels",
                                                     "libQt6QuickControls2", "libQt6QuickTemplates2",
                                                     "libQt6Widgets", "libQt6OpenGL", "libQt6Positioning"};
        // The window itself does use them: shows that the check reads real linkage.
        QTest::newRow("window") << QStringLiteral("OrlenquisterSideScan")
                                << QStringList{"libQt6Core", "libQt6Quick", "libQt6Qml", "libQt6Widgets"}
                                << QStringList{};
    }

    void linkage()
    {
        QFETCH(QString, binary);
        QFETCH(QStringList, needed);
        QFETCH(QStringList, absent);
        const QString path = TestSupport::binaryPath(binary);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        const QStringList libs = librariesOf(path);
        QVERIFY2(!libs.isEmpty(), "ldd listed nothing");
        for (const QString& lib : needed)
            QVERIFY2(libs.contains(lib), qPrintable(lib + QStringLiteral(" missing from ") + libs.join(' ')));
        for (const QString& lib : absent)
            QVERIFY2(!libs.contains(lib), qPrintable(binary + QStringLiteral(" needs ") + lib));
    }
};

QTEST_GUILESS_MAIN(tst_cli_linkage)
#include "tst_cli_linkage.moc"
