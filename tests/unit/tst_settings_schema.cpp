// The settings file read through its schema: files in the form the window
// writes today give back their values, absent keys their defaults, and a value
// of the wrong type or out of range falls back to the default with a log line.

#include "showClass/SettingsSchema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An ini file with the given text, as the window's Settings objects leave it.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    // The name is fixed because the log lines expected in readsStoredValue() begin with it.
    const QString path = dir.filePath(QStringLiteral("OrlenquisterSideScan.ini"));
    QFile f(path);
    // A failed open gives an empty path. Truncating matters in dropBadValues(), which writes the
    // same file twice and must not keep the tail of the first text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The file object closes on return, which flushes the text before QSettings opens the path.
    f.write(text);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty array, so a comparison
    // with non-empty text fails for either.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Works in data-driven pairs: each row writes a small ini file into its own temporary directory,
// so no row sees the values of another or the user's real settings.
class TstSettingsSchema : public QObject
{
    Q_OBJECT
private slots:
    // Every key the window has always stored, with the default it starts from.
    void defaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // The port and the speed are text although they hold numbers, and the expected values keep
        // that form. A changed default in the schema has to be changed here too.
        const QList<QPair<const char*, QVariant>> rows = {
            {"window/x", -1}, {"window/y", -1}, {"window/width", 1200}, {"window/height", 800},
            {"window/maximized", false},
            {"workspaceSplit/sideDownHSplitRatio", -1.0}, {"workspaceSplit/downPoiHSplitRatio", -1.0},
            {"workspaceSplit/downMapVSplitRatio", -1.0}, {"workspaceSplit/poiMsgVSplitRatio", -1.0},
            {"gps/mapVisible", false}, {"gps/serialPortName", QString()}, {"gps/serialPortBaudRate", 115200},
            {"gps/udpIp", QString()}, {"gps/udpPort", QStringLiteral("1026")}, {"gps/userSpeed", QStringLiteral("1")},
            {"gps/initialized", false}, {"gps/protocol", QString()},
            {"poi/viewWidth", -1.0}, {"poi/viewHeight", -1.0}, {"poi/viewDistance", -1.0},
            {"display/nightMode", false}, {"display/slantCorrection", false}, {"display/speedInKnots", false},
        };
        // The key doubles as the row name, so a failure report tells at once which setting is
        // wrong.
        for (const auto& r : rows)
            QTest::newRow(r.first) << QString::fromLatin1(r.first) << r.second;
    }
    void defaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        const QString path = writeIni(dir, "");
        QSettings ini(path, QSettings::IniFormat);
        const SettingsSchema::Key* k = SettingsSchema::find(key);
        // An unknown key gives a null pointer. The check leaves the function before the next line
        // dereferences it.
        QVERIFY2(k, qPrintable(key));
        QCOMPARE(k->defaultValue, expected);
        QCOMPARE(SettingsSchema().defaultValue(key), expected);   // what QML is given
        const SettingsSchema::Read r = SettingsSchema::read(ini, key);
        // An absent key is not an error: nothing is stored, there is no problem text, and the
        // default is returned.
        QVERIFY(!r.stored);
        QVERIFY(r.problem.isEmpty());
        QCOMPARE(r.value, expected);
    }

    // key, the text the window (or a hand) left in the file, the value read, and
    // whether it is refused (then the default comes back and a line is logged).
    void readsStoredValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("refused");
        // Keeps the table to one line a row. The text goes into the file exactly as given, so
        // quoting and commas have the meaning the ini format gives them.
        auto row = [](const char* name, const char* key, const char* written, const QVariant& expected, bool refused) {
            QTest::newRow(name) << QString::fromLatin1(key) << QByteArray(written) << expected << refused;
        };
        row("width", "window/width", "700", 700, false);
        row("width below the window's minimum: the window enlarges it", "window/width", "100", 100, false);
        row("position off the screens: the window moves it", "window/x", "-5000", -5000, false);
        row("width not a number", "window/width", "wide", 1200, true);
        // Zero is refused while 100 above is accepted: the schema only turns away sizes that make
        // no sense and leaves the real minimum to the window.
        row("width zero", "window/width", "0", 1200, true);
        // A fraction is refused as a whole, not cut to 600, so the default 800 comes back.
        row("height fractional", "window/height", "600.5", 800, true);
        row("maximized", "window/maximized", "true", true, false);
        row("maximized mistyped", "window/maximized", "yes", false, true);
        row("split ratio", "workspaceSplit/downMapVSplitRatio", "0.35", 0.35, false);
        // -1 lies outside the range of a ratio but is also the default, so it must pass without a
        // log line.
        row("split ratio never saved", "workspaceSplit/sideDownHSplitRatio", "-1", -1.0, false);
        row("split ratio beyond the area", "workspaceSplit/poiMsgVSplitRatio", "1.5", -1.0, true);
        // Number parsing in Qt accepts "nan", so a successful conversion alone does not show that
        // the value is usable.
        row("split ratio not a number", "workspaceSplit/downPoiHSplitRatio", "nan", -1.0, true);
        // QSettings splits an unquoted value at commas, so a ratio written with a decimal comma
        // arrives as the list "0" and "5" and not as a string.
        row("split ratio as a list", "workspaceSplit/downPoiHSplitRatio", "0,5", -1.0, true);
        row("serial port", "gps/serialPortName", "/dev/ttyUSB0", QStringLiteral("/dev/ttyUSB0"), false);
        row("baud rate", "gps/serialPortBaudRate", "9600", 9600, false);
        // A valid positive number can still be refused: a baud rate has to be one of those on
        // offer.
        row("baud rate not offered", "gps/serialPortBaudRate", "12345", 115200, true);
        row("udp address", "gps/udpIp", "192.168.1.10", QStringLiteral("192.168.1.10"), false);
        row("udp port", "gps/udpPort", "2000", QStringLiteral("2000"), false);
        // Ports end at 65535. The default that comes back is the text "1026", not a number.
        row("udp port too large", "gps/udpPort", "99999", QStringLiteral("1026"), true);
        row("udp port fractional", "gps/udpPort", "12.5", QStringLiteral("1026"), true);
        row("speed", "gps/userSpeed", "2.5", QStringLiteral("2.5"), false);
        row("speed negative", "gps/userSpeed", "-1", QStringLiteral("1"), true);
        row("speed words", "gps/userSpeed", "fast", QStringLiteral("1"), true);
        row("protocol", "gps/protocol", "udp", QStringLiteral("udp"), false);
        row("protocol unknown", "gps/protocol", "tcp", QString(), true);
        row("map visible", "gps/mapVisible", "true", true, false);
        row("poi distance", "poi/viewDistance", "25", 25.0, false);
        row("poi width negative", "poi/viewWidth", "-7", -1.0, true);
        row("night mode", "display/nightMode", "true", true, false);
        row("knots", "display/speedInKnots", "false", false, false);
    }
    void readsStoredValue()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, written);
        QFETCH(QVariant, expected);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const int slash = key.indexOf(QLatin1Char('/'));
        // The part before the slash becomes the section and the rest the name, as QSettings maps
        // groups: window/width with 700 gives "[window]", then "width=700".
        const QString path = writeIni(dir, "[" + key.left(slash).toLatin1() + "]\n" + key.mid(slash + 1).toLatin1() + "="
                                               + written + "\n");
        QSettings ini(path, QSettings::IniFormat);
        const SettingsSchema::Read r = SettingsSchema::read(ini, key);
        // A refused value still counts as stored; this is what sets a bad entry apart from an
        // absent one.
        QVERIFY(r.stored);
        QCOMPARE(r.value, expected);
        QCOMPARE(r.problem.isEmpty(), !refused);
        // The expectation has to be set before the call that logs, and Qt Test fails the row if
        // the line does not come. read() above only returns the problem; value() below is the call
        // that writes it to the log.
        if (refused) {
            // The log line names the file, the key, the bad text and what applies instead.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("OrlenquisterSideScan.ini: \\[%1\\] %2 = \".*\" is not .*; the default")
                                                        .arg(key.left(slash), key.mid(slash + 1))));
        }
        QCOMPARE(SettingsSchema::value(ini, key), expected);
    }

    // Before the window loads: bad values leave the file, good ones stay as written,
    // and a file with nothing bad is not rewritten.
    void dropBadValues()
    {
        QTemporaryDir dir;
        const QByteArray good = "[gps]\nudpIp=127.0.0.1\nudpPort=2000\nserialPortBaudRate=9600\n"
                                "[window]\nwidth=700\nmaximized=true\n";
        const QString path = writeIni(dir, good);
        QVERIFY(SettingsSchema::dropBadValues(path).isEmpty());
        // Compared byte for byte, so a rewrite that kept the values but changed their order or
        // layout would be noticed as well.
        QCOMPARE(readAll(path), good);

        // The good text ends inside [window], so height lands in that section. The second [gps]
        // heading opens the earlier group again, and QSettings reads both parts as one.
        writeIni(dir, good + "height=tall\n[gps]\nuserSpeed=-3\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[window\\] height = \"tall\"")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[gps\\] userSpeed = \"-3\"")));
        // One entry for each value dropped: the height that is a word and the negative speed.
        QCOMPARE(SettingsSchema::dropBadValues(path).size(), 2);
        // Opened only after the call, so it reads the file as dropBadValues() left it and not
        // values cached from before.
        QSettings ini(path, QSettings::IniFormat);
        QVERIFY(!ini.contains(QStringLiteral("window/height")));
        QVERIFY(!ini.contains(QStringLiteral("gps/userSpeed")));
        QCOMPARE(ini.value(QStringLiteral("window/width")).toString(), QStringLiteral("700"));
        QCOMPARE(ini.value(QStringLiteral("gps/udpPort")).toString(), QStringLiteral("2000"));
        QCOMPARE(ini.value(QStringLiteral("gps/serialPortBaudRate")).toString(), QStringLiteral("9600"));

        // No file yet (first start): nothing to check, nothing created.
        const QString missing = dir.filePath(QStringLiteral("none.ini"));
        QVERIFY(SettingsSchema::dropBadValues(missing).isEmpty());
        // Opening settings on a path can leave a new file behind, so its absence is checked
        // separately from the empty result.
        QVERIFY(!QFile::exists(missing));
    }
};

QTEST_GUILESS_MAIN(TstSettingsSchema)
#include "tst_settings_schema.moc"
