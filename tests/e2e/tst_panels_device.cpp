// ctest-labels: slow
// ctest-timeout: 240
// ctest-link: oq_sonar_sim
//
// The working-parameter page of the advanced-settings window against the
// simulated sonar: every setting reaches the sonar with the value typed, the
// footer reports it, and the maintenance operations run to their end.

#include "RecordingCheck.h"
#include "SimFixture.h"
#include "WindowFixture.h"

#include "processClass/SearchDev.h"
#include "showClass/CmdDialog.h"
#include "showClass/DevInfo.h"
#include "showClass/InformationCenter.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace WindowFixture;

namespace {

// Counts over everything the simulator has logged so far, so a caller takes the difference of two
// calls, as firmwareUpgrade does. A request counts when it starts with the letters CMD and its
// fourth byte equals the code; the size test comes first so that shorter requests are not indexed
// past their end.
int requestsWithCode(sim::SonarSimulator& sonar, uint8_t code)
{
    int n = 0;
    for (const auto& r : sonar.state().requests())
        n += r.size() > 3 && r[0] == 'C' && r[1] == 'M' && r[2] == 'D' && r[3] == code;
    return n;
}

} // namespace

// All slots share one simulator and one window, connected and streaming since initTestCase. Qt
// Test runs the slots in the order of their declaration, and what one leaves in the fields or in
// the sonar is still there for the next, so moving a slot can change its starting state.
class TstPanelsDevice : public QObject
{
    Q_OBJECT

    SimFixture m_sonar;
    Window m_w;
    // Also holds the firmware image, the recording and the converted XTF that the later slots
    // write; the directory goes away with the test object.
    QTemporaryDir m_dir;

    QQuickItem* item(const char* name) { return m_w.find(name); }

    // A failing QVERIFY2 returns from this helper, not from the slot that called it: the failure
    // is recorded under the item's name, but the caller's next lines still run. A disabled button
    // fails here instead of being clicked without effect.
    void press(const char* name)
    {
        QQuickItem* b = item(name);
        QVERIFY2(b, name);
        QVERIFY2(b->isEnabled(), name);
        click(m_w.window, b);
    }

private slots:
    void initTestCase()
    {
        OQ_INIT_WINDOW_TEST(m_dir.path());

        SimOptions o = SimOptions::forWindow();
        // Holds the calibration open for 1.5 s, so that compassCalibration can see the button
        // disabled and its progress above 0 before the end is signalled.
        o.calibrationDelayMs = 1500;
        QVERIFY2(m_sonar.start(o), m_sonar.error());

        QVERIFY(m_w.open());

        // The page is greyed out until a sonar is connected, except the converter.
        QQuickItem* settings = item("c_setting");
        QVERIFY(settings);
        QVERIFY(!item("maxDistSetButton")->isEnabled());
        QVERIFY(!item("powerSetButton")->isEnabled());
        QVERIFY(!item("compassButton")->isEnabled());
        QVERIFY(!item("upgradeButton")->isEnabled());
        QVERIFY(item("dbToXtfButton")->isEnabled());

        // Connect as the operator does: the search finds it, the "no network"
        // notice shows and is closed, it connects.
        QVERIFY(connectSonar(m_w, m_sonar.discoveryPort(), m_sonar.commandPort(), NoNetworkNotice::Expected));
        InformationCenter* info = m_w.mw->informationCenter();
        QVERIFY(info->isConnectedDev());
        QTRY_VERIFY(item("maxDistSetButton")->isEnabled());
        // The simulator streams and the header mirror fills the fields.
        click(m_w.window, item("startButton"));
        // A range above 0 is the sign that a frame header has arrived; the field comparison at the
        // end of this slot needs that value.
        QTRY_VERIFY_WITH_TIMEOUT(m_w.mw->devInfo()->maxDist() > 0, 15000);
        settings->setProperty("height", 760);
        settings->setProperty("width", 520);
        // Right of the record button, which the page's tests also press.
        settings->setProperty("x", 300);
        settings->setProperty("y", 0);
        settings->setVisible(true);
        // The field shows formatted text, so the expected value goes through the same formatter
        // with two decimals before the two are compared.
        QTRY_COMPARE(item("maxDistField")->property("text").toString(),
                     info->fToFixedRemoveInvalidZeroAndDot(m_w.mw->devInfo()->maxDist(), 2));
    }

    // The picture is taken while the window still exists, and the window closes before the
    // simulator it is connected to stops.
    void cleanupTestCase()
    {
        keepPicture(m_w.window, QStringLiteral("working_parameters.png"));
        m_w.close();
        m_sonar.stop();
    }

    // The tip column holds the start of the expected message; textSettings appends the success
    // suffix. A new row also needs a branch in the comparison chain there, or its value in the
    // sonar goes unchecked.
    void textSettings_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::newRow("range") << "maxDistField" << "maxDistSetButton" << "75" << "最大距离：75";
        QTest::newRow("period") << "periodField" << "periodSetButton" << "0.25" << "工作周期：0.25";
        QTest::newRow("power") << "powerField" << "powerSetButton" << "60" << "发射功率：60";
        QTest::newRow("sound speed") << "soundSpeedField" << "soundSpeedSetButton" << "1480.5" << "声速：1480.5";
        QTest::newRow("pulse width") << "pulseWidthField" << "pulseWidthSetButton" << "2500" << "脉宽：2500";
        // One typed number sets both ends of the centre frequency, hence 120 twice in the tip. It
        // is typed in kHz and arrives in Hz: 120 becomes 120000.
        QTest::newRow("centre frequency") << "centreFrequencyField" << "centreFrequencySetButton" << "120" << "中心频率：120, 120";
    }
    void textSettings()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        // The temporary made by toLatin1() lives until the end of the full statement, so the
        // pointer stays valid throughout the call.
        type(item(field.toLatin1().constData()), text);
        press(button.toLatin1().constData());
        // This wait is what synchronises the slot with the sonar: the settings below are read
        // once, without a retry, after the tip has appeared.
        QTRY_VERIFY2(m_w.anyTipContains(tip + QStringLiteral("--命令发送成功")), qPrintable(m_w.tips().join(" | ")));
        // The field still holds what was typed (the button took no focus).
        QCOMPARE(item(field.toLatin1().constData())->property("text").toString(), text);
        m_w.closeMessageDialog();

        const sim::SonarSettings s = m_sonar->state().settings();
        if (field == "maxDistField")
            QCOMPARE(s.range, 75.0f);
        else if (field == "periodField")
            QCOMPARE(s.period, 0.25f);
        else if (field == "powerField")
            QCOMPARE(int(s.power), 60);
        else if (field == "soundSpeedField")
            QCOMPARE(s.soundSpeed, 1480.5f);
        else if (field == "pulseWidthField")
            QCOMPARE(int(s.chirpPulse), 2500);
        else if (field == "centreFrequencyField") {
            QCOMPARE(s.centreLoHz, 120000.0f);
            QCOMPARE(s.centreHiHz, 120000.0f);
        }
        // The button leaves the focus in the field, so it is moved to the window's content item
        // here; the next row then starts with no field being edited.
        item("maxDistField")->window()->contentItem()->forceActiveFocus();
    }

    // The rows pin down the edges of what is accepted: 0 to 100, and 255 as a single value beyond
    // that range. 101 and 256 lie just outside, and an empty text, a leading zero and a minus sign
    // are refused too.
    void powerValidation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("256") << "256" << false;
        QTest::newRow("101") << "101" << false;
        QTest::newRow("255") << "255" << true;
        QTest::newRow("100") << "100" << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("07") << "07" << false;
        QTest::newRow("-1") << "-1" << false;
    }
    // Nothing is pressed, so no power is sent; the typed text alone must switch both buttons and
    // the field's colour.
    void powerValidation()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        type(item("powerField"), text);
        QCOMPARE(item("powerSetButton")->isEnabled(), valid);
        QCOMPARE(item("powerAutoButton")->isEnabled(), valid);
        QCOMPARE(item("powerField")->property("color").value<QColor>(), QColor(valid ? "blue" : "red"));
    }

    void powerAutoAndPeriodAuto()
    {
        // powerValidation leaves -1 in the field, which disables the button pressed next, so a
        // valid number goes in first. As 40 differs from 255, the value that reaches the sonar
        // must come from the button and not from the field.
        type(item("powerField"), QStringLiteral("40"));
        press("powerAutoButton");
        QTRY_COMPARE(int(m_sonar->state().settings().power), 255);
        QCOMPARE(m_w.find<QObject>("cFunctionBtn")->property("emitText").toString(), QStringLiteral("255"));
        press("periodAutoButton");
        // The dashes right after the 0 matter: without them the search would also match the tip
        // for 0.25 from textSettings.
        QTRY_VERIFY(m_w.anyTipContains(QStringLiteral("工作周期：0--命令发送成功")));
        QCOMPARE(m_sonar->state().settings().period, 0.0f);
    }

    // The sonar receives a number for the chosen label: 3 for the CHIRP 3.2ms entry and 1 for "开".
    // The first tip repeats the label, while the second shows the number.
    void comboSettings()
    {
        UiDriver ui(m_w.window);
        OQ_UI(ui, chooseInCombo(QStringLiteral("sigModeBox"), QStringLiteral("CHIRP 3.2ms")));
        QTRY_COMPARE(int(m_sonar->state().settings().sigMode), 3);
        QTRY_VERIFY(m_w.anyTipContains(QStringLiteral("信号模式：CHIRP 3.2ms--命令发送成功")));
        OQ_UI(ui, chooseInCombo(QStringLiteral("dynImproveBox"), QStringLiteral("开")));
        QTRY_COMPARE(int(m_sonar->state().settings().dynImprove), 1);
        QTRY_VERIFY(m_w.anyTipContains(QStringLiteral("动态改善：1--命令发送成功")));
    }

    void tvg()
    {
        type(item("tvgAField"), QStringLiteral("1.5"));
        type(item("tvgBField"), QStringLiteral("0.25"));
        type(item("tvgCField"), QStringLiteral("0.125"));
        // The first two fields keep their typing while the third has focus.
        QCOMPARE(item("tvgAField")->property("text").toString(), QStringLiteral("1.5"));
        press("tvgSetButton");
        // One button sends all three values in a single command, and the tip joins them with
        // commas. Once it shows, the three settings are read from one snapshot.
        QTRY_VERIFY2(m_w.anyTipContains(QStringLiteral("1.5,0.25,0.125")), qPrintable(m_w.tips().join(" | ")));
        const sim::SonarSettings s = m_sonar->state().settings();
        QCOMPARE(s.tvgA, 1.5f);
        QCOMPARE(s.tvgB, 0.25f);
        QCOMPARE(s.tvgC, 0.125f);
    }

    void receiveAddress()
    {
        // The port already in use is sent back unchanged, and the address is loopback, so that the
        // frames keep arriving for the recording in dbToXtfShowsProgress.
        const QString port = m_w.mw->informationCenter()->recvSonarUdpDataPort();
        QCOMPARE(item("hostPortField")->property("text").toString(), port);
        // A malformed address is never sent: the warning dialog says so.
        type(item("hostIpField"), QStringLiteral("192.168.1"));
        press("hostIpSetButton");
        QObject* warn = m_w.find<QObject>("c_warnMsgDialog");
        QTRY_VERIFY(warn->property("visible").toBool());
        QCOMPARE(warn->property("m_text").toString(), QStringLiteral("ip 地址格式错误,例如：192.168.1.100"));
        QCOMPARE(warn->property("title").toString(), QStringLiteral("警告"));
        UiDriver ui(m_w.window);
        OQ_UI(ui, clickPopupButton(QStringLiteral("c_warnMsgDialog"), QStringLiteral("确定")));

        type(item("hostIpField"), QStringLiteral("127.0.0.1"));
        type(item("hostPortField"), port);
        press("hostIpSetButton");
        QTRY_VERIFY(m_w.anyTipContains(QStringLiteral("声纳数据接收IP：127.0.0.1 端口：") + port));
        QTRY_COMPARE(m_sonar->state().settings().destIp, 0x7F000001u);
        QCOMPARE(QString::number(m_sonar->state().settings().destPort), port);
    }

    // The address and value fields take hexadecimal digits, so "0010" is register 16. The read
    // half relies on the value written just before, and the page shows it as spaced bytes with the
    // highest first.
    void fpgaRegisters()
    {
        type(item("fpgaWriteAddressField"), QStringLiteral("0010"));
        type(item("fpgaWriteValueField"), QStringLiteral("12345678"));
        press("fpgaWriteButton");
        QTRY_COMPARE(m_sonar->state().readRegister(0x0010), 0x12345678u);
        type(item("fpgaReadAddressField"), QStringLiteral("0010"));
        press("fpgaReadButton");
        QTRY_VERIFY(!item("fpgaReadText")->property("text").toString().isEmpty());
        QVERIFY2(item("fpgaReadText")->property("text").toString().contains(QStringLiteral("12 34 56 78"), Qt::CaseInsensitive),
                 qPrintable(item("fpgaReadText")->property("text").toString()));
    }

    void firmwareUpgrade()
    {
        // 3000 is deliberately no multiple of 768, so the transfer ends with a short packet: 3 *
        // 768 = 2304, which leaves 696 bytes. The pattern starts 7, 138, 13, so a shifted or cut
        // image does not compare equal.
        QByteArray image(3000, Qt::Uninitialized);
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 131 + 7) & 0xFF);
        const QString path = m_dir.filePath(QStringLiteral("sonar.oq7105up"));
        {
            // The inner block closes the file, and so flushes it, before the page is asked to read
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(image);
        }
        // Both the count and the spy are set up before the press, so that no packet or progress
        // signal of this upgrade is missed.
        const int before = requestsWithCode(m_sonar.sonar(), 165);
        QSignalSpy progress(m_w.mw->cmdDialog(), &CmdDialog::sigUpdateProcess);
        press("upgradeButton");
        chooseInFileDialog(m_w.window, path);
        // Expects exactly 1 completed image since the simulator started, so another slot that
        // upgrades would upset this comparison.
        QTRY_COMPARE_WITH_TIMEOUT(m_sonar->state().firmwareCompletedCount(), 1, 15000);
        const std::vector<uint8_t> got = m_sonar->state().lastFirmware();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.data()), int(got.size())), image);
        // Three full packets and one of 696 bytes make 4; a packet sent twice would raise the
        // count.
        QCOMPARE(requestsWithCode(m_sonar.sonar(), 165) - before, 4);   // 768-byte packets
        QTRY_COMPARE(m_w.messageDialogText(), QStringLiteral("程序下载成功，请重新上电!"));
        QVERIFY(progress.count() >= 4);
        QCOMPARE(progress.last().first().toDouble(), 1.0);
        QTRY_COMPARE(item("upgradeButton")->property("m_process").toDouble(), 1.0);
        m_w.closeMessageDialog();
    }

    void compassCalibration()
    {
        // The spy must exist before the command goes out. The calibration starts once the question
        // is accepted, and the two waits after that have to succeed within the delay set in
        // initTestCase.
        QSignalSpy ok(m_w.mw->cmdDialog(), &CmdDialog::sigCompassOk);
        press("compassButton");
        QTRY_COMPARE(m_w.messageDialogText(), QStringLiteral("是否需要罗经校准？"));
        m_w.acceptMessageDialog();
        QTRY_VERIFY(!item("compassButton")->isEnabled());
        QTRY_VERIFY(item("compassButton")->property("m_process").toDouble() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(ok.count(), 1, 10000);
        QTRY_VERIFY(item("compassButton")->isEnabled());
        QCOMPARE(item("compassButton")->property("m_process").toDouble(), 1.0);
        QTRY_COMPARE(m_w.messageDialogText(), QStringLiteral("罗经校准完毕，请重新上电"));
        m_w.closeMessageDialog();
    }

    void dbToXtfShowsProgress()
    {
        // Record a few frames, then convert the recording from the page.
        const QString dbPath = m_dir.filePath(QStringLiteral("line.DB"));
        InformationCenter* info = m_w.mw->informationCenter();
        press("recordButton");
        m_w.recordAnywayIfAsked();
        chooseInFileDialog(m_w.window, dbPath);
        QTRY_VERIFY(info->fileStatus() == InformationCenter::Saving);
        const uint first = m_w.mw->devInfo()->frameSerialNum();
        // Waiting for the serial number to advance by 4 leaves a margin over the 3 frames required
        // of the recording further down.
        QTRY_VERIFY_WITH_TIMEOUT(m_w.mw->devInfo()->frameSerialNum() >= first + 4, 15000);
        press("recordButton");
        // The recording has to be finished before the converter and readDb open the same file.
        QTRY_VERIFY(info->fileStatus() == InformationCenter::None);

        press("dbToXtfButton");
        chooseInFileDialog(m_w.window, dbPath);
        QTRY_COMPARE_WITH_TIMEOUT(item("dbToXtfButton")->property("m_process").toDouble(), 1.0, 15000);
        const QString xtfPath = m_dir.filePath(QStringLiteral("line.xtf"));
        QTRY_VERIFY(QFileInfo::exists(xtfPath));
        // The result names the file written.
        QTRY_VERIFY(m_w.messageDialogText().contains(QStringLiteral("已转换为XTF：\n") + xtfPath));
        m_w.acceptMessageDialog();
        // The XTF holds the recorded frames' samples, frame for frame.
        const RecordingCheck::Db db = RecordingCheck::readDb(dbPath);
        const QMap<uint32_t, QByteArray> xtf = RecordingCheck::readXtf(xtfPath);
        QVERIFY(db.frames.size() >= 3);
        // Equal key lists mean that no frame was dropped, added or renumbered.
        QCOMPARE(xtf.keys(), db.frames.keys());
        // The XTF may hold fewer bytes of a frame than the recording, so it is compared with the
        // same length from the start of the recorded samples. The test for emptiness is needed
        // because an empty array would equal a prefix of length 0.
        for (auto it = db.frames.cbegin(); it != db.frames.cend(); ++it)
            QVERIFY2(xtf.value(it.key()) == it.value().left(xtf.value(it.key()).size()) && !xtf.value(it.key()).isEmpty(),
                     qPrintable(QStringLiteral("frame %1 differs").arg(it.key())));

        // Bathymetry channels in the file header, channels in the first ping.
        const auto layout = [&] {
            // Reads the 1024-byte file header and the first 6 bytes of the packet behind it: byte
            // 168 is the bathymetry channel count and byte 1028, offset 4 in the packet, its
            // channel count. A short or unreadable file gives an empty list, which matches neither
            // expected pair. The file is opened anew on each call, so the result can be polled.
            QFile f(xtfPath);
            const QByteArray b = f.open(QIODevice::ReadOnly) ? f.read(1024 + 6) : QByteArray();
            return b.size() == 1030 ? QList<int>({quint8(b[168]), quint8(b[1028])}) : QList<int>();
        };
        QCOMPARE(layout(), QList<int>({1, 3}));

        // The box beside the button: port and starboard only.
        QQuickItem* box = item("sidescanOnlyCheckBox");
        // The first conversion stands for the default layout only if the box was still unchecked.
        QVERIFY(box && !box->property("checked").toBool());
        click(m_w.window, box);
        QTRY_VERIFY(box->property("checked").toBool());
        // The first conversion left the progress at 1.0; without this reset the wait for 1.0 below
        // would pass before the second one had run.
        item("dbToXtfButton")->setProperty("m_process", 0.0);
        press("dbToXtfButton");
        chooseInFileDialog(m_w.window, dbPath);
        // The XTF of the first conversion is there: replaced when the operator says so.
        QTRY_VERIFY(m_w.messageDialogText().contains(xtfPath));
        m_w.acceptMessageDialog();
        QTRY_COMPARE_WITH_TIMEOUT(item("dbToXtfButton")->property("m_process").toDouble(), 1.0, 15000);
        QTRY_COMPARE(layout(), QList<int>({0, 2}));
        QTRY_VERIFY(m_w.messageDialogText().contains(QStringLiteral("已转换为XTF：")));
        m_w.acceptMessageDialog();
    }

    // The file exists, despite the variable's name; it is its 10 bytes that are too few. Some
    // message must appear, but its wording is left open.
    void dbToXtfFailureShowsDialog()
    {
        // A file shorter than one packet holds no frame to convert.
        const QString missing = m_dir.filePath(QStringLiteral("short.DB"));
        {
            QFile f(missing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(10, 'x'));
        }
        press("dbToXtfButton");
        chooseInFileDialog(m_w.window, missing);
        QTRY_VERIFY(!m_w.messageDialogText().isEmpty());
        m_w.closeMessageDialog();
    }
};

// The application object is created before the test object and so outlives its window. The result
// of qExec becomes the exit code, which is 0 when no test failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstPanelsDevice t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_panels_device.moc"
