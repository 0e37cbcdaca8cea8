// ctest-link: oq_sidescan_cli
// sidescan-cli: subcommand dispatch and the gps check, called directly and once
// through the real executable reading standard input.
#include "GpsCommand.h"
#include "Subcommands.h"
#include "showClass/ColorTable.h"
#include "CliRun.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks how sidescan-cli turns GPS sentences into CSV lines and how its subcommands answer good
// and bad arguments. Most tests go through runCli(), which hands back the exit code and both
// output texts; the line conversion is also called directly, and one test starts the built program
// to cover real standard input. The sample sentences get a computed checksum, so their fields can
// be edited without working it out by hand.
QByteArray withSum(const QByteArray& covered)
{
    // The checksum is the exclusive or of the bytes between "$" and "*", so the caller adds the
    // "$" afterwards, outside the sum.
    quint8 x = 0;
    for (char c : covered)
        x ^= static_cast<quint8>(c);
    // Padded to two upper-case hex digits: a sum of 7 becomes "*07".
    return covered + "*" + QByteArray::number(x, 16).rightJustified(2, '0').toUpper();
}

// Latitude and longitude are degrees followed by minutes, so 3000.0000 is 30 degrees and
// 11400.0000 is 114 degrees. The speed of 10.0 is in knots.
const QByteArray kRmc = "$" + withSum("GPRMC,120000.00,A,3000.0000,N,11400.0000,E,10.0,84.4,010124,,,A");
// Has no leading "$" and must be decoded all the same. Its positions are already in decimal
// degrees.
const QByteArray kSgp = withSum("SGPFPS,2200,345600.00,123.45,0.5,-0.3,30.123456,114.654321,12.3,0,0,3.0,4.0,0.1,1,2,3,4");

} // namespace

class TstSidescanCli : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a function with its rows by name: csvLine_data() fills the table and csvLine()
    // runs once for each row.
    void csvLine_data();
    void csvLine();
    void gpsFile();
    void badInvocations_data();
    void badInvocations();
    void helpListsSubcommands();
    void paletteRange_data();
    void paletteRange();
    void executableReadsStdin();
};

void TstSidescanCli::csvLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("csv");
    // The columns are a result code, latitude, longitude, speed in m/s and heading. 10 knots times
    // 0.514444 gives 5.14444.
    QTest::newRow("rmc") << kRmc + "\r\n" << "0,30.00000000,114.00000000,5.14444,84.400";
    // The speed comes from two velocity components, 3.0 and 4.0: the root of 9 + 16 is 5.
    QTest::newRow("sgpfps") << kSgp << "0,30.12345600,114.65432100,5.00000,123.450";
    QTest::newRow("blank") << QByteArray("\r\n") << "1,,,,";
    // The checksum is right here, so code 6 can only come from the kind of sentence.
    QTest::newRow("other sentence") << "$" + withSum("GPGGA,1,2") << "6,,,,";
    // The replacement works on a copy, as kRmc is shared. One digit changes while the old sum
    // stays, so the two no longer agree.
    QTest::newRow("bad checksum") << QByteArray(kRmc).replace("3000", "3001") << "2,,,,";
    // A well-formed sentence whose status says there is no valid fix gets its own code, and its
    // position is not printed.
    QTest::newRow("status V") << "$" + withSum("GPRMC,1,V,3000.0,N,11400.0,E,0,0,010124") << "7,,,,";
}

void TstSidescanCli::csvLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, csv);
    QCOMPARE(GpsCommand::csvFor(line), csv);
}

void TstSidescanCli::gpsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.nmea"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An endless line in the middle must not swallow the lines around it.
    f.write(kRmc + "\r\n" + QByteArray(200000, 'x') + "\n" + kSgp + "\n" + kRmc.left(30));
    // Closing writes out what is still buffered before the command opens the same path.
    f.close();

    const CliRun r = runCli({QStringLiteral("gps"), path});
    // Lines that cannot be decoded are reported in the output and leave the exit code at 0.
    QCOMPARE(r.rc, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith(QLatin1String("0,30.0")));
    // Code 3 stands for the line of 200000 characters. It gives one output line, and the sentence
    // after it is decoded again.
    QCOMPARE(lines[1], QStringLiteral("3,,,,"));
    QVERIFY(lines[2].startsWith(QLatin1String("0,30.123456")));
    // The last line was cut after 30 characters, so it has neither checksum nor line end. It must
    // still be reported, with code 2.
    QCOMPARE(lines[3], QStringLiteral("2,,,,"));
}

// One exit-code table for every subcommand: 1 an input that cannot be used, 2 bad
// arguments (refused before anything is read), 3 an output that cannot be written.
void TstSidescanCli::badInvocations_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rc");
    const QString missing = QStringLiteral("/no/such/file");
    // The rows fail on their arguments or on their input, so nothing should be written under this
    // name.
    const QString out = QDir::temp().filePath(QStringLiteral("tst_sidescancli_out"));
    QTest::newRow("no subcommand") << QStringList{} << 2;
    QTest::newRow("unknown subcommand") << QStringList{QStringLiteral("frobnicate")} << 2;
    QTest::newRow("gps without file") << QStringList{QStringLiteral("gps")} << 2;
    QTest::newRow("gps two files") << QStringList{QStringLiteral("gps"), QStringLiteral("a"), QStringLiteral("b")} << 2;
    QTest::newRow("gps missing file") << QStringList{QStringLiteral("gps"), missing + ".nmea"} << 1;
    // The path exists, so a check for existence alone would let it through; it still cannot be
    // read as a log.
    QTest::newRow("gps on a directory") << QStringList{QStringLiteral("gps"), QDir::tempPath()} << 1;
    QTest::newRow("info missing file") << QStringList{QStringLiteral("info"), missing + ".DB"} << 1;
    QTest::newRow("convert without file") << QStringList{QStringLiteral("convert")} << 2;
    QTest::newRow("convert missing file") << QStringList{QStringLiteral("convert"), missing + ".DB"} << 1;
    // Two things are wrong here, the absent option and the absent input. Code 2 shows that the
    // arguments are judged first.
    QTest::newRow("render without out") << QStringList{QStringLiteral("render"), missing + ".DB"} << 2;
    QTest::newRow("poi bad palette") << QStringList{QStringLiteral("poi"), missing + ".POI", "--palette", "9"} << 2;
    QTest::newRow("poi missing file") << QStringList{QStringLiteral("poi"), missing + ".POI"} << 1;
    QTest::newRow("targets missing file") << QStringList{QStringLiteral("targets"), missing + ".POI", "--csv", out + ".csv"}
                                          << 1;
    // Both outputs name the same path, and one would overwrite the other.
    QTest::newRow("targets output twice")
        << QStringList{QStringLiteral("targets"), missing + ".POI", "--csv", out + ".csv", "--kml", out + ".csv"} << 2;
    QTest::newRow("geotiff without out") << QStringList{QStringLiteral("geotiff"), missing + ".DB"} << 2;
    QTest::newRow("geotiff bad resolution")
        << QStringList{QStringLiteral("geotiff"), missing + ".DB", "--out", out + ".tif", "--resolution", "nan"} << 2;
    QTest::newRow("geotiff missing file") << QStringList{QStringLiteral("geotiff"), missing + ".DB", "--out", out + ".tif"}
                                          << 1;
    // "inf" can be parsed as a number, so the range needs a check of its own, before any contact
    // with the sonar.
    QTest::newRow("record bad number")
        << QStringList{QStringLiteral("record"), "--out", out + ".DB", "--sonar", "127.0.0.1", "--range", "inf"} << 2;
}

void TstSidescanCli::badInvocations()
{
    QFETCH(QStringList, args);
    QFETCH(int, rc);
    const CliRun r = runCli(args);
    QVERIFY2(r.rc == rc, qPrintable(QString::number(r.rc) + QLatin1Char(' ') + r.err));
    // Errors go to the error stream alone, so a program reading the output does not take them for
    // data.
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);   // one line saying why
}

void TstSidescanCli::helpListsSubcommands()
{
    const CliRun r = runCli({QStringLiteral("--help")});
    QCOMPARE(r.rc, 0);
    // The exit codes, one line each.
    QVERIFY(r.out.contains(QLatin1String("exit codes (every subcommand):")));
    for (int code = 0; code <= 6; ++code)
        QVERIFY2(r.out.contains(QStringLiteral("\n  %1  ").arg(code)), qPrintable(r.out));
    // Walks the program's own table, so a newly added subcommand is covered without a change here.
    for (const Subcommand& s : subcommands()) {
        QVERIFY(r.out.contains(QLatin1String(s.name)));
        // Each subcommand explains itself instead of taking --help for an option.
        const CliRun one = runCli({QLatin1String(s.name), QStringLiteral("--help")});
        QCOMPARE(one.rc, 0);
        QVERIFY2(one.out.contains(QLatin1String(s.usage)), qPrintable(one.out));
        QVERIFY(one.err.isEmpty());
    }
}

void TstSidescanCli::paletteRange_data()
{
    // Arguments that reach the palette check, the file itself missing: a palette the
    // program has ends in "cannot read" (1), one past the last in "bad arguments" (2).
    QTest::addColumn<QStringList>("args");
    const QString missing = QStringLiteral("/no/such/file");
    const QString out = QDir::temp().filePath(QStringLiteral("tst_sidescancli_out"));
    QTest::newRow("render") << QStringList{QStringLiteral("render"), missing + ".DB", "--out", out + ".png"};
    QTest::newRow("poi") << QStringList{QStringLiteral("poi"), missing + ".POI", "--png", out};
    QTest::newRow("targets") << QStringList{QStringLiteral("targets"), missing + ".POI", "--csv", out + ".csv"};
    QTest::newRow("geotiff") << QStringList{QStringLiteral("geotiff"), missing + ".DB", "--out", out + ".tif"};
}

void TstSidescanCli::paletteRange()
{
    QFETCH(QStringList, args);
    // Palettes count from 0, so the last one is the count less one: with 8 palettes, 7 is accepted
    // and 8 refused.
    const QString last = QString::number(ColorTable::kCount - 1);
    // The help names every palette there is, the night palette (the last) included.
    const CliRun help = runCli({args.first(), QStringLiteral("--help")});
    // The space or bracket after the number matters: without it, "0-7" would also be found in
    // "0-70".
    QVERIFY2(help.out.contains(QStringLiteral("--palette 0-") + last + QLatin1Char(' '))
                 || help.out.contains(QStringLiteral("--palette 0-") + last + QLatin1Char(']')),
             qPrintable(help.out));
    const CliRun lastOne = runCli(args + QStringList{QStringLiteral("--palette"), last});
    QVERIFY2(lastOne.rc == 1, qPrintable(QString::number(lastOne.rc) + QLatin1Char(' ') + lastOne.err));
    const CliRun pastLast = runCli(args + QStringList{QStringLiteral("--palette"), QString::number(ColorTable::kCount)});
    QVERIFY2(pastLast.rc == 2, qPrintable(QString::number(pastLast.rc) + QLatin1Char(' ') + pastLast.err));
    QVERIFY2(pastLast.err.contains(QStringLiteral("0 to ") + last), qPrintable(pastLast.err));
}

void TstSidescanCli::executableReadsStdin()
{
    const QString exe = TestSupport::binaryPath(QStringLiteral("tools/sidescan-cli/sidescan-cli"));
    QVERIFY2(QFile::exists(exe), qPrintable(exe));
    QProcess p;
    p.start(exe, {QStringLiteral("gps"), QStringLiteral("-")});
    QVERIFY(p.waitForStarted());
    p.write(kRmc + "\r\n\r\n" + kSgp + "\n");
    // The program reads to the end of its input; without closing the channel it would go on
    // waiting and waitForFinished() would time out.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 4);   // three lines and the empty rest after the last line end
    // Only the result code is looked at, as csvLine() already checks the values.
    QVERIFY(lines[0].startsWith("0,"));
    QCOMPARE(lines[1], QByteArray("1,,,,"));
    QVERIFY(lines[2].startsWith("0,"));
}

QTEST_GUILESS_MAIN(TstSidescanCli)
#include "tst_sidescancli.moc"
