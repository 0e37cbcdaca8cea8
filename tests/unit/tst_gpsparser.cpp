// Sentence parsers: every case a receiver or a noisy line can produce.
#include "netClass/GpsParser.h"

#include <QtTest>

namespace {

// XORs the covered bytes and writes the result as two hex digits. The padding matters below 16: a
// sum of 5 has to read "05", not "5".
QByteArray hexSum(const QByteArray& covered, bool lower = false)
{
    quint8 x = 0;
    for (char c : covered)
        x ^= static_cast<quint8>(c);
    QByteArray h = QByteArray::number(x, 16).rightJustified(2, '0');
    return lower ? h.toLower() : h.toUpper();
}

// "$" + body + "*" + checksum of body.
QByteArray rmcLine(const QByteArray& body, bool lower = false)
{
    // The "$" and the "*" stand outside the sum, so only the body is passed on.
    return "$" + body + "*" + hexSum(body, lower);
}

// This sentence has no "$" in front, so its sum starts with the very first letter of the body.
QByteArray sgpfpsLine(const QByteArray& body)
{
    return body + "*" + hexSum(body);
}

// Eighteen fields, the name included. The velocity components 3.0 and 4.0 are fields 12 and 13,
// and the cases below spoil one part of this body at a time.
const QByteArray kSgpBody =
    "SGPFPS,2200,345600.00,123.45,0.5,-0.3,30.123456,114.654321,12.3,0,0,3.0,4.0,0.1,1,2,3,4";

} // namespace

// Qt Test runs each private slot as a test and calls a test once for every row of the slot with
// the same name plus "_data". The tables build sentences with the helpers above, and the test
// slots hand them to the parser as a string view and compare the result code, then the fix. A row
// meant to fail for its content still carries a correct checksum, or the checksum result would
// hide the one under test.
class TstGpsParser : public QObject
{
    Q_OBJECT
private slots:
    void rmc_data();
    void rmc();
    void sgpfps_data();
    void sgpfps();
    void failedParseLeavesFixAlone();
    void rmcFixTime_data();
    void rmcFixTime();
};

void TstGpsParser::rmc_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("heading");

    // The date is field 10, the last one an RMC sentence must have; the two fields after it are
    // optional.
    const QByteArray good = "GPRMC,123519.00,A,3000.0000,N,11400.0000,E,10.0,84.4,230394,003.1,W";
    // Positions are degrees and minutes run together: 3000.0000 is 30 degrees 0 minutes. Ten knots
    // times 0.514444 gives 5.14444 m/s.
    QTest::newRow("GP talker, 10 knots") << rmcLine(good) << 0 << 30.0 << 114.0 << 5.14444 << 84.4;
    // South and west turn the sign: 3030.0000,S is -(30 + 30/60) = -30.5.
    QTest::newRow("GN talker, south and west")
        << rmcLine("GNRMC,010203,A,3030.0000,S,07730.0000,W,0.0,270.0,010124,,,A") << 0 << -30.5 << -77.5 << 0.0 << 270.0;
    QTest::newRow("BD talker, mode and nav status after date")
        << rmcLine("BDRMC,010203.000,A,2233.1234,N,11404.5678,E,1.5,12.3,010124,,,A,V") << 0
        << 22.0 + 33.1234 / 60 << 114.0 + 4.5678 / 60 << 1.5 * 0.514444 << 12.3;
    QTest::newRow("lower-case checksum") << rmcLine(good, true) << 0 << 30.0 << 114.0 << 5.14444 << 84.4;
    QTest::newRow("line end left on") << rmcLine(good) + "\r\n" << 0 << 30.0 << 114.0 << 5.14444 << 84.4;
    // A receiver at rest may leave speed and course empty. They read as 0 and the fix still
    // counts, unlike an empty latitude.
    QTest::newRow("empty speed and course")
        << rmcLine("GPRMC,123519,A,3000.0000,N,11400.0000,E,,,230394,,") << 0 << 30.0 << 114.0 << 0.0 << 0.0;

    QTest::newRow("not starting with $") << good << 1 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("other sentence") << rmcLine("GPGGA,123519,3000.0000,N,11400.0000,E,1,08,0.9,545.4,M,46.9,M,,")
                                    << 6 << 0.0 << 0.0 << 0.0 << 0.0;
    // Five letters ending in RMC are not enough, the first two have to be a talker the parser
    // takes.
    QTest::newRow("maker's sentence ending in RMC") << rmcLine("PGRMC,A,218.8,100,,,,,,,,,,,,,,,") << 6 << 0.0 << 0.0
                                                    << 0.0 << 0.0;
    QTest::newRow("RMC inside another name") << rmcLine("GPRMCX,123519,A,3000.0000,N,11400.0000,E,,,230394,,") << 6
                                             << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("empty") << QByteArray() << 1 << 0.0 << 0.0 << 0.0 << 0.0;

    QTest::newRow("no star") << "$" + good << 2 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("one character after star") << "$" + good + "*" + hexSum(good).left(1) << 2 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("bad hex") << "$" + good + "*G1" << 2 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("wrong sum") << "$" + good + "*" + hexSum(good + "x") << 2 << 0.0 << 0.0 << 0.0 << 0.0;
    // The replacement comes after the sum was made. One digit going from 0 to 1 flips a single
    // bit, which the XOR has to show.
    QTest::newRow("corrupted byte") << rmcLine(good).replace("3000", "3001") << 2 << 0.0 << 0.0 << 0.0 << 0.0;

    QTest::newRow("status V") << rmcLine("GPRMC,123519,V,3000.0000,N,11400.0000,E,10.0,84.4,230394,003.1,W")
                              << 7 << 0.0 << 0.0 << 0.0 << 0.0;
    // Result 7 and not 3 or 4: the status is judged before the empty position and hemisphere
    // fields.
    QTest::newRow("warm-up: status V, empty fields") << rmcLine("GNRMC,,V,,,,,,,,,,N") << 7 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("lower-case s") << rmcLine("GPRMC,123519,A,3000.0000,s,11400.0000,E,,,230394,,") << 4 << 0.0 << 0.0
                                  << 0.0 << 0.0;
    QTest::newRow("lower-case w") << rmcLine("GPRMC,123519,A,3000.0000,N,11400.0000,w,,,230394,,") << 4 << 0.0 << 0.0
                                  << 0.0 << 0.0;
    QTest::newRow("empty hemisphere") << rmcLine("GPRMC,123519,A,3000.0000,,11400.0000,E,,,230394,,") << 4 << 0.0
                                      << 0.0 << 0.0 << 0.0;
    // Sixty minutes would be a whole degree more, so the range ends just below 60. The row with
    // 59.9999 holds the other side of that limit.
    QTest::newRow("latitude minutes 60") << rmcLine("GPRMC,123519,A,3060.0000,N,11400.0000,E,,,230394,,") << 5 << 0.0
                                         << 0.0 << 0.0 << 0.0;
    QTest::newRow("longitude minutes 75.5") << rmcLine("GPRMC,123519,A,3000.0000,N,11475.5000,E,,,230394,,") << 5
                                            << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("minutes just below 60") << rmcLine("GPRMC,123519,A,3059.9999,N,11400.0000,E,,,230394,,") << 0
                                           << 30.0 + 59.9999 / 60 << 114.0 << 0.0 << 0.0;
    // Nine fields: the sentence stops right before the date.
    QTest::newRow("fewer than 10 fields") << rmcLine("GPRMC,123519,A,3000.0000,N,11400.0000,E,10.0,84.4")
                                          << 3 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("empty latitude") << rmcLine("GPRMC,123519,A,,N,11400.0000,E,10.0,84.4,230394,,")
                                    << 3 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("garbage longitude") << rmcLine("GPRMC,123519,A,3000.0000,N,11x00.0,E,10.0,84.4,230394,,")
                                       << 3 << 0.0 << 0.0 << 0.0 << 0.0;
    // 95 degrees 0 minutes: the minutes are in range, so this is the degree check with result 3,
    // not the minutes check with result 5.
    QTest::newRow("latitude beyond the pole") << rmcLine("GPRMC,123519,A,9500.0000,N,11400.0000,E,10.0,84.4,230394,,")
                                              << 3 << 0.0 << 0.0 << 0.0 << 0.0;
    // Common number readers accept the text "nan" as a value, so reading it without an error is
    // not enough to take it.
    QTest::newRow("nan speed") << rmcLine("GPRMC,123519,A,3000.0000,N,11400.0000,E,nan,84.4,230394,,")
                               << 3 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TstGpsParser::rmc()
{
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    GpsData fix;
    QCOMPARE(GpsParser::parseRmc(std::string_view(line.constData(), size_t(line.size())), fix), result);
    // Rows that fail carry zeros in the last four columns only to fill the table; they are not
    // compared.
    if (result != 0)
        return;
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, speed);
    QFETCH(double, heading);
    // A fixed tolerance, because QCOMPARE on doubles is relative and of little use around an
    // expected 0. For the speed it also pins the factor: 1852/3600 would give 5.144444 for 10
    // knots, about 4e-6 off, and fail.
    QVERIFY2(qAbs(fix.latitude - lat) < 1e-9, qPrintable(QString::number(fix.latitude, 'g', 12)));
    QVERIFY2(qAbs(fix.longitude - lon) < 1e-9, qPrintable(QString::number(fix.longitude, 'g', 12)));
    QVERIFY2(qAbs(fix.speed - speed) < 1e-9, qPrintable(QString::number(fix.speed, 'g', 12)));
    QVERIFY2(qAbs(fix.heading - heading) < 1e-9, qPrintable(QString::number(fix.heading, 'g', 12)));
}

void TstGpsParser::sgpfps_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");

    QTest::newRow("valid") << sgpfpsLine(kSgpBody) << 0;
    QTest::newRow("lower-case sum, CR LF") << kSgpBody + "*" + hexSum(kSgpBody).toLower() + "\r\n" << 0;
    // The sum is read as a number, so "000" in front of the two digits changes nothing.
    QTest::newRow("sum with leading zeros") << kSgpBody + "*000" + hexSum(kSgpBody) << 0;
    QTest::newRow("not SGPFPS") << rmcLine("GPGGA,1,2,3") << 1;
    QTest::newRow("dollar in front") << "$" + sgpfpsLine(kSgpBody) << 1;
    // A missing star gives 3 here, while the RMC parser answers 2 for it.
    QTest::newRow("no star") << kSgpBody << 3;
    QTest::newRow("sum without the S") << kSgpBody + "*" + hexSum(kSgpBody.mid(1)) << 2;
    QTest::newRow("empty sum") << kSgpBody + "*  " << 2;
    QTest::newRow("non-hex sum") << kSgpBody + "*Z1" << 2;
    // The count has to be exactly 18. Cutting at the last comma leaves 17, the next row adds a
    // nineteenth, and both have a correct sum.
    QTest::newRow("17 fields") << sgpfpsLine(kSgpBody.left(kSgpBody.lastIndexOf(','))) << 3;
    QTest::newRow("19 fields") << sgpfpsLine(kSgpBody + ",5") << 3;
    QByteArray badLat = kSgpBody;
    badLat.replace("30.123456", "30.1x3456");
    QTest::newRow("non-numeric latitude") << sgpfpsLine(badLat) << 3;
    QByteArray emptyVel = kSgpBody;
    // The commas stay, so there are still 18 fields and only the empty number can cause the
    // refusal.
    emptyVel.replace(",3.0,4.0,", ",,4.0,");
    QTest::newRow("empty velocity component") << sgpfpsLine(emptyVel) << 3;
    QByteArray farLon = kSgpBody;
    farLon.replace("114.654321", "214.654321");
    QTest::newRow("longitude out of range") << sgpfpsLine(farLon) << 3;
}

void TstGpsParser::sgpfps()
{
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    GpsData fix;
    QCOMPARE(GpsParser::parseSgpfps(std::string_view(line.constData(), size_t(line.size())), fix), result);
    if (result != 0)
        return;
    QCOMPARE(fix.latitude, 30.123456);
    QCOMPARE(fix.longitude, 114.654321);
    QCOMPARE(fix.heading, 123.45);
    // The third component, 0.1, must stay out: with it the speed would be about 5.001.
    QCOMPARE(fix.speed, 5.0); // from the two velocity components 3 and 4
}

void TstGpsParser::failedParseLeavesFixAlone()
{
    // Values that differ from the sentence's 30 degrees and 84.4, so a parser that wrote fields
    // before refusing the status would be caught.
    GpsData fix{1, 2, 3, 4};
    const QByteArray bad = rmcLine("GPRMC,123519,V,3000.0000,N,11400.0000,E,10.0,84.4,230394,003.1,W");
    QCOMPARE(GpsParser::parseRmc(std::string_view(bad.constData(), size_t(bad.size())), fix), 7);
    QCOMPARE(fix.latitude, 1.0);
    QCOMPARE(fix.heading, 4.0);
}

void TstGpsParser::rmcFixTime_data()
{
    // The fix's own UTC time, from the time and date fields; a time that is not one
    // costs the fix nothing, it only has no time.
    QTest::addColumn<QByteArray>("time");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<qint64>("us");
    // 23 March 1994, 12:35:19.25 UTC, in microseconds since 1970. The fraction .25 adds 250000.
    QTest::newRow("hundredths") << QByteArray("123519.25") << QByteArray("230394") << qint64(764426119250000);
    QTest::newRow("whole seconds, 2024 leap day") << QByteArray("235959") << QByteArray("290224")
                                                  << qint64(1709251199000000);
    QTest::newRow("milliseconds") << QByteArray("000000.125") << QByteArray("010100") << qint64(946684800125000);
    QTest::newRow("1980 (yy 80 is 19xx)") << QByteArray("000000") << QByteArray("010180") << qint64(315532800000000);
    // From here on the time or the date cannot be used, and 0 stands for "no time".
    QTest::newRow("empty date") << QByteArray("123519.00") << QByteArray() << qint64(0);
    QTest::newRow("empty time") << QByteArray() << QByteArray("230394") << qint64(0);
    QTest::newRow("hour 24") << QByteArray("240000") << QByteArray("230394") << qint64(0);
    QTest::newRow("29 February 2023") << QByteArray("120000") << QByteArray("290223") << qint64(0);
    QTest::newRow("month 13") << QByteArray("120000") << QByteArray("011323") << qint64(0);
    QTest::newRow("letters in the fraction") << QByteArray("120000.x5") << QByteArray("230394") << qint64(0);
}

void TstGpsParser::rmcFixTime()
{
    QFETCH(QByteArray, time);
    QFETCH(QByteArray, date);
    QFETCH(qint64, us);
    const QByteArray line = rmcLine("GPRMC," + time + ",A,3000.0000,N,11400.0000,E,10.0,84.4," + date + ",,");
    GpsData fix;
    // The parse succeeds in every row, also where the time is unusable, and the latitude below is
    // still filled in.
    QCOMPARE(GpsParser::parseRmc(std::string_view(line.constData(), size_t(line.size())), fix), 0);
    QCOMPARE(qint64(fix.utcTimeUs), us);
    QCOMPARE(fix.latitude, 30.0);
}

// A QCoreApplication is enough for the parsers, so the test runs without a display.
QTEST_GUILESS_MAIN(TstGpsParser)
#include "tst_gpsparser.moc"
