// Palettes: listed anchor rows exact, rule-based tables, darkest entry first.
#include "showClass/ColorTable.h"

#include <QtTest>

// anchors checks single entries against fixed colours, while shapes checks what holds for whole
// tables: their number, length, darkest entry, the ramp between anchors and the fallback for a bad
// index.
class TstColorTable : public QObject
{
    Q_OBJECT
private slots:
    void anchors_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        // Every listed row of the five stored tables.
        const int idx[] = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 254, 255};
        // rows[t] belongs to table t + 1, and its column r pairs with idx[r], so the two arrays
        // must stay in step. Entry 255 stands apart from the ramp: in tables 2 to 5 it is black
        // right after the bright entry 254.
        const int rows[5][18][3] = {
            {{2,1,0},{33,21,0},{64,41,0},{95,60,0},{126,80,0},{156,99,0},{186,118,0},{216,137,0},{242,157,6},
             {249,200,105},{255,243,204},{255,245,213},{255,247,223},{255,249,231},{255,251,239},{255,253,248},{255,255,255},{255,255,255}},
            {{20,3,1},{46,7,4},{72,10,6},{98,14,8},{124,17,10},{150,21,12},{176,25,14},{202,29,17},{216,42,19},
             {215,68,20},{213,95,21},{211,121,23},{209,147,24},{206,173,26},{213,197,26},{233,215,26},{249,230,25},{0,0,0}},
            {{1,9,0},{6,39,2},{20,67,2},{47,90,0},{75,114,0},{103,139,0},{132,163,0},{161,187,0},{185,206,21},
             {209,224,49},{232,242,77},{243,251,106},{245,252,136},{248,253,166},{250,254,196},{252,254,226},{254,255,253},{0,0,0}},
            {{0,6,26},{0,14,59},{0,22,92},{0,38,119},{0,57,145},{0,89,170},{0,121,189},{0,153,208},{0,185,226},
             {25,208,237},{57,229,246},{89,250,255},{121,251,255},{153,252,255},{185,252,255},{217,253,255},{245,255,255},{0,0,0}},
            {{0,0,4},{0,0,56},{0,0,108},{0,10,160},{0,45,205},{0,87,239},{4,138,249},{49,171,204},{99,195,154},
             {149,216,104},{199,235,54},{249,253,4},{255,255,47},{255,255,99},{255,255,151},{255,255,204},{255,255,249},{0,0,0}},
        };
        for (int t = 0; t < 5; ++t)
            for (int r = 0; r < 18; ++r)
                QTest::addRow("table %d [%d]", t + 1, idx[r])
                    << t + 1 << idx[r] << QColor(rows[t][r][0], rows[t][r][1], rows[t][r][2]);
        // Rule tables.
        QTest::newRow("gray 128") << 0 << 128 << QColor(128, 128, 128);
        QTest::newRow("gray 255") << 0 << 255 << QColor(255, 255, 255);
        QTest::newRow("brg 0") << 6 << 0 << QColor(0, 16, 48);
        // Entries 33 and 34, like 209 and 210 further down, sit around a change of slope: from 0
        // to 33 green gains 16, about one every two entries, and from 34 on it gains one each.
        QTest::newRow("brg 33") << 6 << 33 << QColor(0, 32, 64);
        QTest::newRow("brg 34") << 6 << 34 << QColor(0, 33, 65);
        QTest::newRow("brg 60") << 6 << 60 << QColor(26, 59, 80);
        QTest::newRow("brg 209") << 6 << 209 << QColor(175, 208, 80);
        QTest::newRow("brg 210") << 6 << 210 << QColor(176, 209, 79);
        QTest::newRow("brg 241") << 6 << 241 << QColor(238, 240, 48);
        QTest::newRow("brg 254") << 6 << 254 << QColor(253, 253, 48);
        // The last entry leaves the ramp, jumping from yellow at 254 to pure red.
        QTest::newRow("brg 255") << 6 << 255 << QColor(255, 0, 0);
        // Night: dim red, its brightest echo far below white.
        QTest::newRow("night 0") << 7 << 0 << QColor(0, 0, 0);
        QTest::newRow("night 255") << 7 << 255 << QColor(150, 30, 12);
    }
    void anchors()
    {
        QFETCH(int, table);
        QFETCH(int, index);
        QFETCH(QColor, color);
        // fromRgba takes the alpha from the entry, so a transparent one would fail the comparison
        // too.
        const QRgb c = ColorTable::table(table).at(index);
        QCOMPARE(QColor::fromRgba(c), color);
        QCOMPARE(qAlpha(c), 255);
    }

    // The midpoint check below works out as 2 + 31 / 2 = 17.5, rounded up to 18, for red and 1 +
    // 20 / 2 = 11 for green.
    void shapes()
    {
        QCOMPARE(ColorTable::tables().size(), 8);
        for (int t = 0; t < 8; ++t) {
            const QList<QRgb>& tab = ColorTable::table(t);
            QCOMPARE(tab.size(), 256);
            // Entry 0 is the darkest colour of its palette.
            auto lum = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
            // The plain sum of the three channels serves as brightness. Entry 255 of tables 2 to 5
            // is exempt because it is black: in table 2 its sum is 0, while entry 0 has 20 + 3 + 1
            // = 24.
            for (int i = 1; i < 256; ++i)
                QVERIFY2(lum(tab[0]) <= lum(tab[i]) || (t >= 2 && t <= 5 && i == 255),
                         qPrintable(QString("table %1 entry %2").arg(t).arg(i)));
        }
        // Between anchors the stored tables ramp linearly (midpoint of 0..16 in Orange).
        QCOMPARE(QColor::fromRgb(ColorTable::table(1)[8]), QColor(18, 11, 0));
        // An unknown index falls back to the default palette rather than crashing.
        QCOMPARE(ColorTable::table(42), ColorTable::table(ColorTable::Orange));
        // Tests the lower bound separately, since a check against the table count alone would let
        // a negative index through.
        QCOMPARE(ColorTable::table(-1), ColorTable::table(ColorTable::Orange));
    }
};

// QColor and QRgb are plain values, so no GUI application is needed.
QTEST_GUILESS_MAIN(TstColorTable)
#include "tst_colortable.moc"
