// ctest-link: oq_sidescan_cli
// ctest-timeout: 240
//
// The window and `sidescan-cli record --config` read the same ini file the same
// way: what the GPS panel offers is what the recorder uses, a value neither can
// use is refused by the recorder (naming the key) and replaced by the default in
// the window, and the transport the surveyor opened last in the window is the
// one the recorder opens.

#include "RecordCommand.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include "netClass/GpsDeviceBase.h"
#include "showClass/SettingsSchema.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using namespace WindowFixture;

class TstSettingsAgree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.filePath(QStringLiteral("OrlenquisterSideScan.ini")); }
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // What `record --config` makes of the file, or why it refuses it.
    QString recorderReads(HeadlessRecorder::Settings& s)
    {
        return RecordCommand::settingsFor(
            {"--out", m_dir.filePath(QStringLiteral("x.DB")), "--sonar", "127.0.0.1", "--config", iniPath()}, s);
    }

private slots:
    void initTestCase()
    {
        if (!TestSupport::onlyLoopbackNetwork())
            QSKIP("the window may broadcast discovery probes: run inside a private network namespace");
        EntryPoint::registerQmlTypes();
        qputenv("OQ_SETTINGS_DIR", m_dir.path().toLocal8Bit());
    }

    // Every key of the file, as the window's Settings objects read it and as the
    // schema does: a file in today's form gives its values to both, a hand-edited
    // one with a bad value in every group the defaults to both. Every property of
    // the documents' Settings objects is a key of the schema, and the other way round.
    void everyKey_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("as the window writes it")
            << QByteArray("[window]\nx=50\ny=60\nwidth=700\nheight=500\nmaximized=false\n"
                          "[workspaceSplit]\nsideDownHSplitRatio=0.3\ndownPoiHSplitRatio=0.7\n"
                          "downMapVSplitRatio=0.45\npoiMsgVSplitRatio=0.6\n"
                          "[gps]\nmapVisible=true\nserialPortName=/dev/ttyUSB0\nserialPortBaudRate=38400\n"
                          "udpIp=127.0.0.1\nudpPort=2000\nuserSpeed=2.5\ninitialized=true\nprotocol=udp\n"
                          "[poi]\nviewWidth=500\nviewHeight=300\nviewDistance=12\n"
                          "[display]\nnightMode=true\nslantCorrection=true\nspeedInKnots=true\n"
                          "[replay]\nspeed=5\n[files]\nlastFolder=/tmp\n");
        QTest::newRow("a bad value in every group")
            << QByteArray("[window]\nwidth=wide\nheight=500\n"
                          "[workspaceSplit]\nsideDownHSplitRatio=3\ndownMapVSplitRatio=0.45\n"
                          "[gps]\nserialPortBaudRate=1200\nudpPort=2000\ninitialized=true\n"
                          "[poi]\nviewDistance=-12\nviewWidth=500\n"
                          "[display]\nnightMode=sometimes\nspeedInKnots=true\n"
                          "[replay]\nspeed=3\n");
    }
    void everyKey()
    {
        QFETCH(QByteArray, file);
        writeIni(file);
        QMap<QString, QVariant> expected;
        {
            QSettings ini(iniPath(), QSettings::IniFormat);
            for (const SettingsSchema::Key& k : SettingsSchema::keys())
                expected[k.path()] = SettingsSchema::read(ini, k.path()).value;
        }
        Window w;
        QVERIFY(w.open());
        QMap<QString, QVariant> window;
        for (const char* name :
             {"windowSettings", "splitSettings", "gpsSettings", "poiSettings", "displaySettings", "navSettings",
              "replaySettings", "fileSettings"}) {
            QObject* o = w.find<QObject>(name);
            QVERIFY2(o, name);
            const QString group = o->property("category").toString();
            const QMetaObject* mo = o->metaObject();
            for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
                window[group + QLatin1Char('/') + QLatin1String(mo->property(i).name())] = mo->property(i).read(o);
        }
        w.close();
        QCOMPARE(window.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVariant seen = window.value(it.key());
            QVERIFY2(seen.convert(it.value().metaType()), qPrintable(it.key()));
            QVERIFY2(seen == it.value(), qPrintable(QStringLiteral("%1: window %2, schema %3")
                                                         .arg(it.key(), seen.toString(), it.value().toString())));
        }
    }

    // The [gps] group as the window leaves it; which transport the recorder takes
    // (empty: none), or the key it refuses.
    void sameValues_data()
    {
        QTest::addColumn<QByteArray>("gps");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("refusedKey");
        auto both = [](const char* port, const char* speed, const char* protocol) {
            QByteArray g = "initialized=true\nserialPortName=/dev/ttyUSB0\nserialPortBaudRate=9600\nudpIp=127.0.0.1\n";
            g += QByteArray("udpPort=") + port + "\nuserSpeed=" + speed + "\n";
            if (*protocol)
                g += QByteArray("protocol=") + protocol + "\n";
            return g;
        };
        QTest::newRow("udp opened last") << both("2000", "2.5", "udp") << "udp" << "";
        QTest::newRow("serial opened last") << both("2000", "2.5", "serial") << "serial" << "";
        QTest::newRow("saved before the transport was kept") << both("2000", "2.5", "") << "udp" << "";
        QTest::newRow("serial only, saved before")
            << QByteArray("initialized=true\nserialPortName=/dev/ttyS1\nserialPortBaudRate=4800\n") << "serial" << "";
        QTest::newRow("nothing opened yet") << QByteArray("initialized=true\nuserSpeed=3\n") << "" << "";
        QTest::newRow("baud rate not offered")
            << QByteArray("initialized=true\nserialPortName=/dev/ttyS1\nserialPortBaudRate=1234\nprotocol=serial\n") << ""
            << "serialPortBaudRate";
        QTest::newRow("port out of range") << both("70000", "2.5", "udp") << "" << "udpPort";
        // A hand-edited file: the window writes what the operator typed, checked.
        QTest::newRow("speed mistyped") << both("2000", "2,5", "udp") << "" << "userSpeed";
        QTest::newRow("protocol unknown") << both("2000", "2.5", "bluetooth") << "" << "protocol";
    }
    void sameValues()
    {
        QFETCH(QByteArray, gps);
        QFETCH(QString, protocol);
        QFETCH(QString, refusedKey);
        writeIni("[gps]\n" + gps);

        // The recorder first: the window drops a bad value from the file as it starts.
        HeadlessRecorder::Settings s;
        const QString refused = recorderReads(s);

        Window w;
        QVERIFY(w.open());
        QObject* g = w.find<QObject>("gpsSettings");
        QVERIFY(g);
        if (!refusedKey.isEmpty()) {
            QVERIFY2(refused.contains(QLatin1String("[gps] ") + refusedKey), qPrintable(refused));
            QVERIFY2(refused.contains(iniPath()), qPrintable(refused));
            // The window starts from the schema's default for that key.
            QCOMPARE(g->property(refusedKey.toLatin1()), SettingsSchema().defaultValue(QLatin1String("gps/") + refusedKey));
            w.close();
            return;
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(s.gpsProtocol, protocol);
        QCOMPARE(s.gpsBaud, g->property("serialPortBaudRate").toInt());
        QCOMPARE(s.userSpeed, g->property("userSpeed").toString().toDouble());
        if (protocol == QLatin1String("udp")) {
            QCOMPARE(s.gpsAddress, g->property("udpIp").toString());
            QCOMPARE(s.gpsPort, g->property("udpPort").toString().toInt());
        } else if (protocol == QLatin1String("serial")) {
            QCOMPARE(s.gpsSerial, g->property("serialPortName").toString());
        }
        w.close();
    }

    // A surveyor who used a serial receiver once and now opens UDP in the window
    // hands that window's file to the recorder: it listens on UDP, not on the
    // serial line whose name is still in the file.
    void transportOpenedInWindowIsRecorded()
    {
        writeIni("[gps]\ninitialized=true\nserialPortName=/dev/ttyUSB0\nserialPortBaudRate=9600\nprotocol=serial\n");
        const quint16 port = TestSupport::freeUdpPort();
        QVERIFY(port != 0);
        {
            Window w;
            QVERIFY(w.open());
            QObject* popup = w.find<QObject>("cGpsSetting");
            QVERIFY(popup);
            QVERIFY(QMetaObject::invokeMethod(popup, "open"));
            QTRY_VERIFY(popup->property("opened").toBool());
            // The port typed first: leaving the address box for the port field would
            // put its list's entry back over an address set from here.
            type(qvariant_cast<QQuickItem*>(popup->property("udpPortField")), QString::number(port));
            qvariant_cast<QQuickItem*>(popup->property("udpIpBox"))->setProperty("editText", QStringLiteral("127.0.0.1"));
            click(w.window, w.find("gpsUdpOpenButton"));
            auto* gps = w.find<GpsDeviceBase>("cCppGpsDeviceBase");
            QVERIFY(gps);
            QTRY_VERIFY(gps->isOpened());
            gps->fclose();
            w.close();
        }
        HeadlessRecorder::Settings s;
        const QString refused = recorderReads(s);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(s.gpsProtocol, QStringLiteral("udp"));
        QCOMPARE(s.gpsAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.gpsPort, int(port));
        QCOMPARE(s.gpsBaud, 9600);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstSettingsAgree t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_settings_agree.moc"
