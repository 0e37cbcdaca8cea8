// Information centre: fuzzy setters, status operations, ruler mapping, text
// helpers, device update; and the device record it reads.
#include "sdk/deviceTotalInfo.h"
#include "showClass/InformationCenter.h"

#include <QRegularExpression>
#include <QGuiApplication>
#include <QtTest>

// Pins down what InformationCenter does towards its callers, and how deviceTotalInfo reads a raw
// device answer. Tests of the centre build their own object, so they start from the values that
// defaults() lists, and several spy on the change signals to tell which calls notify. The ruler
// tests map a distance to a position on the twelve marks and back. deviceUpdate joins the two
// classes by handing a device record to the centre.
class TstInformationCenter : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        InformationCenter ic;
        QCOMPARE(ic.maxRange(), 150.0f);
        QCOMPARE(ic.colorTable(), ColorTable::Orange);
        QCOMPARE(ic.recvSonarUdpDataPort(), QString("5008"));
        QCOMPARE(ic.sonarIp(), QString("0.0.0.0"));
        QCOMPARE(ic.userSpeed(), 1.0);
        QCOMPARE(ic.maxDistScales().size(), 12);
        QCOMPARE(ic.maxDistScales().at(3).toDouble(), 7.5);
        QCOMPARE(ic.fileStatus(), InformationCenter::None);
        QCOMPARE(ic.connectStatus(), InformationCenter::ConnectStatus::None);
    }

    void fuzzySetters()
    {
        InformationCenter ic;
        QSignalSpy range(&ic, &InformationCenter::maxRangeChanged);
        // The test is relative: 0.001 of 150 is below one part in 100000 and counts as equal, 0.1
        // is not. The double in setUserSpeed is held much tighter, where 1e-9 is already a change.
        ic.setMaxRange(150.001f);
        QCOMPARE(range.count(), 0);
        ic.setMaxRange(150.1f);
        QCOMPARE(range.count(), 1);
        QSignalSpy speed(&ic, &InformationCenter::userSpeedChanged);
        ic.setUserSpeed(1.0);
        QCOMPARE(speed.count(), 0);
        ic.setUserSpeed(1.0 + 1e-9);
        QCOMPARE(speed.count(), 1);
        QSignalSpy list(&ic, &InformationCenter::searchedNameAndIpChanged);
        ic.setSearchedNameAndIp({"a\n1.2.3.4"});
        ic.setSearchedNameAndIp({"a\n1.2.3.4"});
        QCOMPARE(list.count(), 1);
    }

    void statusOperations()
    {
        InformationCenter ic;
        QSignalSpy status(&ic, &InformationCenter::connectStatusChanged);
        QSignalSpy connected(&ic, &InformationCenter::isConnectedDevChanged);
        // The status signals on each call, even with no change, but the connected flag only when
        // it flips: two calls give 2 and 1.
        ic.f_setConnectStatusConnected();
        ic.f_setConnectStatusConnected();
        QCOMPARE(status.count(), 2);
        QCOMPARE(connected.count(), 1);
        QVERIFY(ic.isConnectedDev());
        // The argument does not decide the answer: None is passed, and the object's own status,
        // Connected, is what counts. The file status queries below work the same way.
        QVERIFY(ic.f_connnectStatusIsConnected(InformationCenter::ConnectStatus::None));
        ic.f_setConnectStatusTryConnect();
        QCOMPARE(status.count(), 3);
        QVERIFY(ic.isConnectedDev());   // untouched by TryConnect
        ic.f_setConnectStatusNone();
        QCOMPARE(status.count(), 4);
        QCOMPARE(connected.count(), 2);
        QVERIFY(!ic.isConnectedDev());

        QSignalSpy file(&ic, &InformationCenter::fileStatusChanged);
        ic.f_setFileStatusNone();        // always notifies
        ic.f_setFileStatusSaving();
        // Must stand before the call that logs; the test also fails if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("严重错误，正在保存文件直接切换到读文件"));
        ic.f_setFileStatusReading();     // logged, but performed
        QCOMPARE(file.count(), 3);
        QVERIFY(ic.f_fileStatusIsReading(InformationCenter::None));
        QVERIFY(!ic.f_filestatusIsNone(InformationCenter::None));
    }

    void ruler_data()
    {
        QTest::addColumn<double>("dist");
        QTest::addColumn<double>("scale");
        const double marks[] = {1, 2, 5, 7.5, 10, 15, 20, 30, 40, 50, 75, 100};
        for (int k = 0; k < 12; ++k)
            QTest::addRow("mark %g", marks[k]) << marks[k] << double(k);
        // 6.25 is halfway from mark 2 (5) to mark 3 (7.5), giving 2.5; 60 is 10 of the 25 from
        // mark 9 (50) to mark 10 (75), giving 9.4.
        QTest::newRow("between 5 and 7.5") << 6.25 << 2.5;
        QTest::newRow("between 50 and 75") << 60.0 << 9.4;
    }
    void ruler()
    {
        QFETCH(double, dist);
        QFETCH(double, scale);
        InformationCenter ic;
        // qFuzzyCompare is of no use against zero, and the mark 1 has scale 0; the + 1 on both
        // sides avoids that.
        QVERIFY(qFuzzyCompare(ic.fGetMaxDistScaleFromMaxDist(dist) + 1, scale + 1));
        QVERIFY(qFuzzyCompare(ic.fGetMaxDistFromMaxDistScale(scale), dist));
    }
    void rulerEdges()
    {
        InformationCenter ic;
        // Distances are held to the ends of the ruler, and NaN lands on the last mark. The way
        // back is not symmetrical: 11.5 still gives 100, but 12, a negative scale and NaN give 1.
        QCOMPARE(ic.fGetMaxDistScaleFromMaxDist(150), 11.0);
        QCOMPARE(ic.fGetMaxDistFromMaxDistScale(12), 1.0);
        QCOMPARE(ic.fGetMaxDistFromMaxDistScale(-0.5), 1.0);
        QCOMPARE(ic.fGetMaxDistFromMaxDistScale(11.5), 100.0);
        QCOMPARE(ic.fGetMaxDistScaleFromMaxDist(0.5), 0.0);
        QCOMPARE(ic.fGetMaxDistScaleFromMaxDist(qQNaN()), 11.0);
        QCOMPARE(ic.fGetMaxDistFromMaxDistScale(qQNaN()), 1.0);
    }

    void toFixed_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("p");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5/3") << 1.5 << 3 << "1.5";
        QTest::newRow("2.0/2") << 2.0 << 2 << "2";
        QTest::newRow("10/2") << 10.0 << 2 << "10";
        // With no decimals there is no fraction to trim, so the zeros of 100 have to stay.
        QTest::newRow("100/0") << 100.0 << 0 << "100";
        QTest::newRow("0.05/2") << 0.05 << 2 << "0.05";
    }
    void toFixed()
    {
        QFETCH(double, x);
        QFETCH(int, p);
        QFETCH(QString, text);
        InformationCenter ic;
        QCOMPARE(ic.fToFixedRemoveInvalidZeroAndDot(x, p), text);
    }

    void suggestedSaveName()
    {
        InformationCenter ic;
        // The explicit length keeps the three zero bytes in the string; the name must come out
        // without them.
        const QString name = ic.f_suggestedSaveFileName(QString::fromUtf8("OQ7105\0\0\0", 9));
        QVERIFY2(QRegularExpression("^OQ7105_\\d{8}_\\d{6}\\.DB$").match(name).hasMatch(), qPrintable(name));
        // Characters a file name cannot hold are left out; no name gives "DB".
        QVERIFY(ic.f_suggestedSaveFileName(QStringLiteral("a/b:c")).startsWith(QStringLiteral("abc_")));
        QVERIFY(ic.f_suggestedSaveFileName(QString()).startsWith(QStringLiteral("DB_")));
    }

    void hostAddressesAreIpv4()
    {
        InformationCenter ic;
        const QStringList a = ic.f_getHostIpAddrs();
        QVERIFY(a.contains("127.0.0.1"));
        for (const QString& s : a)
            QVERIFY(!s.contains(':'));
    }

    void deviceUpdate()
    {
        InformationCenter ic;
        QSignalSpy range(&ic, &InformationCenter::maxRangeChanged);
        deviceTotalInfo d;
        // 150 is the default range, so this update changes nothing and stays silent; 200 does.
        d.setMaxRange(0, 150.0f);
        ic.sid_connectionUpdateSP(d);
        QCOMPARE(range.count(), 0);
        d.setMaxRange(0, 200.0f);
        ic.sid_connectionUpdateSP(d);
        QCOMPARE(range.count(), 1);
        QCOMPARE(ic.maxRange(), 200.0f);
    }

    void deviceRecord()
    {
        QByteArray raw(896, '\0');
        raw[0] = char(0xA0);
        // 15 characters replace 15 bytes, so the buffer keeps its 896 bytes and the later offsets
        // hold.
        raw.replace(1, 15, "OQ7105000000000");
        raw[16] = 'Z';                  // not part of the name
        raw[28] = char(200);            // a mode count far larger than the table
        raw[30] = 1;
        for (int i = 0; i < 8; ++i) {
            const float r = 25.0f * (i + 1);
            // The ranges are 96 bytes apart from byte 184 on, the last at 856.
            memcpy(raw.data() + 184 + 96 * i, &r, 4);
        }
        const deviceTotalInfo d = deviceTotalInfo::fromBytes(raw.constData(), size_t(raw.size()));
        QCOMPARE(d.kind(), uint8_t(0xA0));
        QCOMPARE(d.deviceName(), QByteArray("OQ7105000000000"));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(d.maxRange(i), 25.0f * (i + 1));
        QCOMPARE(d.maxRange(8), 0.0f);
        QVERIFY(d.modeSupported(0));
        QVERIFY(!d.modeSupported(199));   // flags end before the range table
        // A short answer is zero-padded, never over-read.
        const deviceTotalInfo shortOne = deviceTotalInfo::fromBytes(raw.constData(), 10);
        QCOMPARE(shortOne.maxRange(0), 0.0f);
        // Of ten bytes the first is the kind, which leaves nine for the name.
        QCOMPARE(shortOne.deviceName(), QByteArray("OQ7105000"));
    }
};

QTEST_MAIN(TstInformationCenter)
#include "tst_informationcenter.moc"
