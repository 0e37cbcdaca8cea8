// Header mirror: notifications only on real changes, fuzzy floats, device name form.
#include "showClass/DevInfo.h"

#include <QtTest>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {
// Zeroed first, so each field not set below reads 0. The tests lean on these values: tvgSet and
// the device name are DevInfo's own defaults, so a first update leaves them silent.
packageInfo header()
{
    packageInfo h;
    std::memset(&h, 0, sizeof h);
    h.maxDist = 50.0f;
    h.frameSerialNum = 7;
    h.workCycle = 0.1f;
    h.tvgSet = 1;
    std::memcpy(h.deviceName, "OQ7105000000000", 15);
    return h;
}

// Counts run from each spy's creation, so an unchanged total after another update means nothing
// was emitted in between.
int totalNotifications(const QList<QSignalSpy*>& spies)
{
    int n = 0;
    for (auto* s : spies)
        n += s->count();
    return n;
}

// Starts at methodOffset() to leave out the signals inherited from QObject, such as destroyed. The
// caller owns the spies and deletes them.
QList<QSignalSpy*> spyAll(DevInfo& d)
{
    QList<QSignalSpy*> spies;
    const QMetaObject* mo = d.metaObject();
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal)
            spies << new QSignalSpy(&d, mo->method(i));
    return spies;
}
} // namespace

class TstDevInfo : public QObject
{
    Q_OBJECT
private slots:
    void identicalHeadersNotifyOnce()
    {
        DevInfo d;
        auto spies = spyAll(d);
        QCOMPARE(spies.size(), 42);   // the header's 41 and the altitude (not in the header)
        d.fUpdate(header());
        const int first = totalNotifications(spies);
        QCOMPARE(first, 3);   // maxDist, frameSerialNum, workCycle: the rest equal the defaults
        d.fUpdate(header());
        QCOMPARE(totalNotifications(spies), first);
        qDeleteAll(spies);
    }

    void fuzzyAndExact_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("notifies");
        // Floats near 50 lie about 0.000004 apart, so 50.00001 really is stored as another value
        // and only a tolerant comparison keeps quiet.
        QTest::newRow("maxDist +0.00001") << QByteArray("maxDist") << 0.00001 << false;
        QTest::newRow("maxDist +0.1") << QByteArray("maxDist") << 0.1 << true;
        QTest::newRow("latitude 0 stays") << QByteArray("latitude") << 0.0 << false;
        // Starting from zero even 1e-9 must count, which a fixed tolerance of that size or more
        // would swallow.
        QTest::newRow("latitude tiny") << QByteArray("latitude") << 1e-9 << true;
        QTest::newRow("tvgSet 1 -> 0") << QByteArray("tvgSet") << -1.0 << true;
    }
    void fuzzyAndExact()
    {
        QFETCH(QByteArray, field);
        QFETCH(double, delta);
        QFETCH(bool, notifies);
        DevInfo d;
        d.fUpdate(header());
        packageInfo h = header();
        // The delta is added to the header's 50 or 1, but is itself the new latitude, since the
        // header's is 0.
        if (field == "maxDist")
            h.maxDist = float(50.0 + delta);
        else if (field == "latitude")
            h.latitude = delta;
        else if (field == "tvgSet")
            h.tvgSet = uint8_t(1 + int(delta));
        // The leading 2 is what Qt's SIGNAL() macro prepends, giving "2maxDistChanged()" for
        // maxDist. Created after the first update, so the notifications of that one are not
        // counted.
        QSignalSpy spy(&d, QByteArray("2" + field + "Changed()").constData());
        d.fUpdate(h);
        QCOMPARE(spy.count(), notifies ? 1 : 0);
    }

    void deviceNameForm()
    {
        DevInfo d;
        // The explicit length 16 makes the closing zero byte part of the comparison.
        QCOMPARE(d.deviceName(), QByteArray("OQ7105000000000\0", 16));
        QSignalSpy spy(&d, &DevInfo::deviceNameChanged);
        d.setDeviceName("ABCDEFGHIJKLMNO");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(d.deviceName(), QByteArray("ABCDEFGHIJKLMNO\0", 16));
        d.setDeviceName("ABCDEFGHIJKLMNO");
        QCOMPARE(spy.count(), 1);
        // Twenty characters are cut to the first 16, which leaves no room for a zero byte.
        d.setDeviceName("0123456789abcdefWXYZ");
        QCOMPARE(d.deviceName(), QByteArray("0123456789abcdef"));
        QCOMPARE(spy.count(), 2);
        // A header's 15 name bytes get the zero byte appended.
        packageInfo h = header();
        std::memcpy(h.deviceName, "SONAR-NAME-1234", 15);
        d.fUpdate(h);
        QCOMPARE(d.deviceName(), QByteArray("SONAR-NAME-1234\0", 16));
    }

    void directionWidened()
    {
        DevInfo d;
        packageInfo h = header();
        // 271.25 is exact in binary, so widening the float to double gives the same number.
        h.direction = 271.25f;
        d.fUpdate(h);
        QCOMPARE(d.direction(), 271.25);
        QCOMPARE(d.property("frameSerialNum").toUInt(), 7u);
    }
};

QTEST_GUILESS_MAIN(TstDevInfo)
#include "tst_devinfo.moc"
