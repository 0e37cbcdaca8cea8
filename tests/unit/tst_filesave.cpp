// Recorder: part rollover and names, frame grouping, oversize frames, write failures,
// the stop that completes the frame in progress without waiting for the disk, a disk
// too slow for the sonar (the recording drops and counts, nothing waits), and existing
// recordings never overwritten.
// ctest-labels: tsan
#include "TestSupport.h"

#include "netClass/PacketRing.h"
#include "processClass/FileSave.h"
#include "sdk/packageInfo.h"
#include "showClass/InformationCenter.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <cerrno>
#include <cstring>

using ZkSideScanSDK::packageInfo;

namespace {

constexpr int P = 1016;

struct Recorder {
    PacketRing ring{PacketRing::kDefaultSlotCount, 0, PacketRing::kApplicationRecordingSlots};
    InformationCenter info;
    FileSave save{&ring, &info};
    QSignalSpy tips{&info, &InformationCenter::sigTipsCMD};
    bool throttle = true;

    // Pushes one packet, never running more than half a ring ahead of the recorder
    // unless throttling is off (a receiver flooded with packets).
    void push(uint32_t frame, uint16_t index, uint16_t count, float workCycle = 0.5f)
    {
        while (throttle && ring.pending(PacketRing::Recording) > 100 && save.isRunning())
            QThread::usleep(200);
        uint8_t p[P] = {};
        packageInfo h;
        std::memset(&h, 0, sizeof h);
        h.numPerRow = 3;
        h.rowNumPerPack = 1;
        h.packSerialNum = index;
        h.packNumPerFrame = count;
        h.frameSerialNum = frame;
        h.workCycle = workCycle;
        std::memcpy(p, &h, sizeof h);
        p[P - 1] = uint8_t(frame);
        ring.push(p, P);
    }
    void pushFrames(uint32_t first, int frames, uint16_t packets, float workCycle = 0.5f)
    {
        for (int f = 0; f < frames; ++f)
            for (uint16_t i = 0; i < packets; ++i)
                push(first + uint32_t(f), i, packets, workCycle);
    }
    // Stops the recording and waits until its file is closed.
    void drainAndStop()
    {
        emit info.sigStopSaveFile();
        QTRY_VERIFY_WITH_TIMEOUT(!save.isRunning(), 20000);
    }
    int tipCount(const QString& text) const
    {
        int n = 0;
        for (const auto& t : tips)
            n += t.first().toString() == text;
        return n;
    }
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

packageInfo recordHeader(const QByteArray& file, qint64 record)
{
    packageInfo h;
    std::memcpy(&h, file.constData() + record * P, sizeof h);
    return h;
}

// Every record still carries its own packet's payload: the last byte of each
// packet pushed is its frame number's low byte.
bool payloadsIntact(const QByteArray& file)
{
    for (qint64 r = 0; r < file.size() / P; ++r)
        if (uint8_t(file[int(r * P + P - 1)]) != uint8_t(recordHeader(file, r).frameSerialNum))
            return false;
    return file.size() >= P;
}

// Frames in a part, by counting changes of the frame number.
int framesIn(const QByteArray& file)
{
    int frames = 0;
    uint32_t last = 0;
    for (qint64 r = 0; r < file.size() / P; ++r) {
        const uint32_t n = recordHeader(file, r).frameSerialNum;
        if (r == 0 || n != last)
            ++frames;
        last = n;
    }
    return frames;
}

} // namespace

class TestFileSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ZkSideScanSDK::packetSize = ZkSideScanSDK::kDefaultPacketSize; }

    void partNames_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("next");
        QTest::newRow("first rollover") << "D:/s/a_b.DB" << 1 << "D:/s/a_b_1.DB";
        QTest::newRow("second") << "D:/s/a_b_1.DB" << 2 << "D:/s/a_b_2.DB";
        QTest::newRow("tenth") << "D:/s/a_b_9.DB" << 10 << "D:/s/a_b_10.DB";
        QTest::newRow("extension not three long") << "/s/x.data" << 1 << "/s/x.d_1.DB";
    }
    void partNames()
    {
        QFETCH(QString, current);
        QFETCH(int, n);
        QFETCH(QString, next);
        QCOMPARE(FileSave::nextPartName(current, n), next);
    }

    void rolloverEveryTenMinutes_data()
    {
        QTest::addColumn<uint32_t>("firstFrame");
        QTest::addColumn<int>("firstPartFrames");
        // 0.5 s per frame: the 1197th frame's start passes 598 s and opens part 2.
        QTest::newRow("frame numbers from 1") << 1u << 1196;
        // A first frame numbered 0 is not seen as a new frame: its time is not counted.
        QTest::newRow("frame numbers from 0") << 0u << 1197;
    }
    void rolloverEveryTenMinutes()
    {
        QFETCH(uint32_t, firstFrame);
        QFETCH(int, firstPartFrames);
        QTemporaryDir dir;
        const QString base = dir.filePath("line_7.DB");
        Recorder r;
        QSignalSpy status(&r.info, &InformationCenter::fileStatusChanged);
        emit r.info.sigSaveFile(QUrl::fromLocalFile(base).toString());
        QVERIFY(r.save.isRunning());
        QCOMPARE(r.info.fileStatus(), InformationCenter::Saving);
        QCOMPARE(r.tips.first().first().toString(), QString("保存数据：") + base);

        const int total = firstPartFrames + 1197 + 1;   // two full parts and one frame of the third
        r.pushFrames(firstFrame, total, 2);
        r.drainAndStop();
        QTRY_COMPARE(r.tips.last().first().toString(), QString("保存数据完成"));
        QTRY_COMPARE(r.info.fileStatus(), InformationCenter::None);

        const QByteArray p0 = contents(base);
        const QByteArray p1 = contents(dir.filePath("line_7_1.DB"));
        QVERIFY(QFile::exists(dir.filePath("line_7_2.DB")));
        const QByteArray p2 = contents(dir.filePath("line_7_2.DB"));
        QCOMPARE(framesIn(p0), firstPartFrames);
        QCOMPARE(framesIn(p1), 1197);
        QCOMPARE(p2.size(), 2 * P);   // the frame in progress at the stop is written too
        for (const QByteArray* part : {&p0, &p1}) {
            QCOMPARE(part->size() % P, 0);
            QCOMPARE(part->size(), framesIn(*part) * 2 * P);
            QCOMPARE(recordHeader(*part, 0).packSerialNum, uint16_t(0));
            QVERIFY(payloadsIntact(*part));
        }
        QCOMPARE(recordHeader(p0, 0).frameSerialNum, firstFrame);
        QCOMPARE(recordHeader(p1, 0).frameSerialNum, firstFrame + uint32_t(firstPartFrames));
    }

    // The frame being gathered when the operator stops is completed (within one
    // ping period) and written; a frame that begins after the stop is not. The stop
    // is bounded by what ends it, not by a clock: it allows the frame one ping
    // period (0.3 s here) and ends as soon as the frame is complete or the next
    // one begins; only a silent sonar makes it wait that period out.
    void stopCompletesTheFrameInProgress_data()
    {
        QTest::addColumn<int>("before");        // packets of frame 5 (of 4) before the stop
        QTest::addColumn<int>("after");         // packets of frame 5 after it
        QTest::addColumn<bool>("nextFrame");    // frame 6 begins after the stop
        QTest::addColumn<int>("written");       // packets of frame 5 in the file
        QTest::addColumn<FileSave::StopEnd>("end");
        QTest::newRow("frame completes after the stop") << 3 << 1 << false << 4 << FileSave::StopEnd::FrameComplete;
        QTest::newRow("next frame begins instead") << 2 << 0 << true << 2 << FileSave::StopEnd::NextFrame;
        QTest::newRow("sonar falls silent") << 2 << 0 << false << 2 << FileSave::StopEnd::WaitOver;
        QTest::newRow("frame complete at the stop") << 4 << 0 << false << 4 << FileSave::StopEnd::FrameComplete;
    }
    void stopCompletesTheFrameInProgress()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, nextFrame);
        QFETCH(int, written);
        QFETCH(FileSave::StopEnd, end);
        QTemporaryDir dir;
        const QString path = dir.filePath("one.DB");
        Recorder r;
        emit r.info.sigSaveFile(QUrl::fromLocalFile(path).toString());
        r.pushFrames(4, 1, 4, 0.3f);
        for (int i = 0; i < before; ++i)
            r.push(5, uint16_t(i), 4, 0.3f);
        QTRY_COMPARE(r.ring.pending(PacketRing::Recording), 0);
        emit r.info.sigStopSaveFile();
        for (int i = before; i < before + after; ++i)
            r.push(5, uint16_t(i), 4, 0.3f);
        if (nextFrame)
            r.pushFrames(6, 1, 4, 0.3f);
        QTRY_VERIFY_WITH_TIMEOUT(!r.save.isRunning(), 10000);
        QTRY_COMPARE(r.tips.last().first().toString(), QString("保存数据完成"));
        const QByteArray f = contents(path);
        QCOMPARE(f.size(), qint64(4 + written) * P);
        QCOMPARE(recordHeader(f, f.size() / P - 1).frameSerialNum, 5u);
        QCOMPARE(r.save.droppedPackets(), 0ull);
        QCOMPARE(r.save.lastStopEnd(), end);
        const double allowed = r.save.lastStopWaitAllowed();
        QVERIFY2(allowed > 0.29 && allowed < 0.31, qPrintable(QStringLiteral("the stop allowed %1 s").arg(allowed)));
    }

    // Stopping returns at once although the disk still has seconds of work; the
    // "saved" tip and the status follow when the file is closed.
    void stopDoesNotWaitForTheDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("slow.DB");
        Recorder r;
        r.save.partWriter().setRateLimit(150.0 * 1024);
        emit r.info.sigSaveFile(path);
        r.pushFrames(1, 400, 2);
        QTRY_COMPARE(r.ring.pending(PacketRing::Recording), 0);
        emit r.info.sigStopSaveFile();
        // Back on the UI thread while about 800 KB still wait for the slowed disk.
        QVERIFY(r.save.isRunning());
        QCOMPARE(r.tipCount("保存数据完成"), 0);
        QCOMPARE(r.info.fileStatus(), InformationCenter::Saving);
        QTRY_VERIFY_WITH_TIMEOUT(!r.save.isRunning(), 30000);
        QTRY_COMPARE(r.tipCount("保存数据完成"), 1);
        QTRY_COMPARE(r.info.fileStatus(), InformationCenter::None);
        QCOMPARE(contents(path).size(), qint64(400 * 2) * P);
        QCOMPARE(r.save.bytesWritten(), qulonglong(400 * 2) * P);
    }

    // A disk slower than the sonar: the recorder neither waits nor holds up the
    // ring; it drops whole frames, counts every lost packet and tells the operator once.
    void slowDiskDropsAndCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("dropping.DB");
        Recorder r;
        QSignalSpy dropping(&r.save, &FileSave::sigRecordingDropping);
        r.save.partWriter().setQueueLimitBytes(64 * 1024);
        r.save.partWriter().setRateLimit(50.0 * 1024);
        emit r.info.sigSaveFile(path);
        r.pushFrames(1, 1500, 2);
        r.push(2000, 0, 1);   // the last packet of a complete frame: ends the stop at once
        QTRY_COMPARE(r.ring.pending(PacketRing::Recording), 0);
        r.drainAndStop();
        QTRY_COMPARE(r.info.fileStatus(), InformationCenter::None);
        QCOMPARE(r.save.receivedPackets(), 1500ull * 2 + 1);
        QVERIFY(r.save.droppedPackets() > 0);
        QVERIFY(r.save.droppedPackets() < r.save.receivedPackets());
        const QByteArray f = contents(path);
        QCOMPARE(qulonglong(f.size()), (r.save.receivedPackets() - r.save.droppedPackets()) * P);
        // Whole frames are dropped, never parts of one (frame 2000 has one packet).
        const qint64 records = f.size() / P;
        const bool lastFrameKept = recordHeader(f, records - 1).frameSerialNum == 2000u;
        QCOMPARE((records - (lastFrameKept ? 1 : 0)) % 2, qint64(0));
        QCOMPARE(dropping.count(), 1);
        QCOMPARE(r.tipCount("磁盘写入跟不上，录制正在丢弃数据包（显示不受影响）"), 1);
        QCOMPARE(r.tipCount("保存数据完成"), 1);
    }

    void floodFasterThanTheRecorderLosesNothing()
    {
        // The receiver pushes as fast as it can, far ahead of the recorder's pace:
        // the recorder's own share of the ring holds the burst, nobody waits.
        QTemporaryDir dir;
        const QString path = dir.filePath("flood.DB");
        Recorder r;
        r.throttle = false;
        emit r.info.sigSaveFile(path);
        r.pushFrames(1, 400, 8);
        r.pushFrames(401, 1, 1);   // starts a further frame, so frame 400 is written
        r.drainAndStop();
        QCOMPARE(r.ring.overrunCount(PacketRing::Recording), uint64_t(0));
        const QByteArray f = contents(path);
        QCOMPARE(f.size(), qint64(400 * 8 + 1) * P);
        QCOMPARE(recordHeader(f, 400 * 8 - 1).frameSerialNum, 400u);
        QVERIFY(payloadsIntact(f));
    }

    void packetsBeforeStartAreNotRecorded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("late.DB");
        Recorder r;
        r.pushFrames(1, 3, 2);
        emit r.info.sigSaveFile(path);   // a plain path works as well as a URL
        r.pushFrames(10, 3, 2);
        r.drainAndStop();
        const QByteArray f = contents(path);
        QCOMPARE(f.size(), 3 * 2 * P);
        QCOMPARE(recordHeader(f, 0).frameSerialNum, 10u);
    }

    void oversizeFrameWrittenInPieces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.DB");
        Recorder r;
        emit r.info.sigSaveFile(QUrl::fromLocalFile(path).toString());
        const int packets = FileSave::kFrameBufferPackets * 2 + 3;
        for (int i = 0; i < packets; ++i)
            r.push(1, uint16_t(i % 200), 200);
        r.pushFrames(2, 1, 1);
        r.drainAndStop();
        const QByteArray f = contents(path);
        QCOMPARE(f.size(), qint64(packets + 1) * P);
        for (int i : {0, 4999, 5000, packets - 1})
            QCOMPARE(recordHeader(f, i).packSerialNum, uint16_t(i % 200));
        QVERIFY(payloadsIntact(f));
    }

    void writeFailureStopsRecording_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("tipStart");
        QTest::newRow("device full") << "/dev/full" << true << "磁盘已满，保存数据失败：";
        QTest::newRow("folder missing") << "/nonexistent-folder/x.DB" << false << "保存数据失败：";
    }
    void writeFailureStopsRecording()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QFETCH(QString, tipStart);
        if (opens && !QFile::exists(path))
            QSKIP("no /dev/full here");
        Recorder r;
        emit r.info.sigSaveFile(QUrl::fromLocalFile(path).toString());
        QCOMPARE(r.save.isRunning(), opens);
        if (opens) {
            r.pushFrames(1, 3, 2);
            QTRY_VERIFY_WITH_TIMEOUT(!r.save.isRunning(), 10000);
        }
        QTRY_COMPARE(r.info.fileStatus(), InformationCenter::None);
        QTRY_VERIFY(r.tips.last().first().toString().startsWith(tipStart + path));
        const QString tip = r.tips.last().first().toString();
        QVERIFY2(tip.size() > QString(tipStart + path).size() + 2, qPrintable(tip));   // names the failure
        if (opens)
            QVERIFY2(tip.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(tip));
        // A stop after the failure says nothing was saved: no "saved" tip at all.
        emit r.info.sigStopSaveFile();
        QTest::qWait(50);
        QCOMPARE(r.tipCount("保存数据完成"), 0);
        // a new recording after the failure works
        QTemporaryDir dir;
        emit r.info.sigSaveFile(dir.filePath("after.DB"));
        QVERIFY(r.save.isRunning());
        r.pushFrames(1, 2, 1);
        r.drainAndStop();
        QCOMPARE(contents(dir.filePath("after.DB")).size(), 2 * P);
    }

    // A part whose close fails (a file system that reports a lost write only then)
    // ends the recording like a failed write: at a rollover no next part is opened
    // and the recorder stops by itself; at the operator's stop the tip is the
    // failure. Either way there is no "saved" tip.
    void closeFailureStopsRecording_data()
    {
        QTest::addColumn<bool>("atRollover");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("tipStart");
        QTest::newRow("rollover, I/O error") << true << false << "保存数据失败：";
        QTest::newRow("rollover, no space") << true << true << "磁盘已满，保存数据失败：";
        QTest::newRow("stop, I/O error") << false << false << "保存数据失败：";
    }
    void closeFailureStopsRecording()
    {
        QFETCH(bool, atRollover);
        QFETCH(bool, diskFull);
        QFETCH(QString, tipStart);
        const QString reason = QString::fromLocal8Bit(std::strerror(diskFull ? ENOSPC : EIO));
        QTemporaryDir dir;
        const QString base = dir.filePath("close.DB");
        Recorder r;
        emit r.info.sigSaveFile(base);
        QVERIFY(r.save.isRunning());
        r.save.partWriter().failNextClose(reason, diskFull);
        if (atRollover) {
            // 100 s a ping: the 6th frame passes kPartSeconds and asks for the next part.
            r.pushFrames(1, 8, 2, 100.0f);
            QTRY_VERIFY_WITH_TIMEOUT(!r.save.isRunning(), 10000);
            QVERIFY(!QFile::exists(dir.filePath("close_1.DB")));
            // What was written before the rollover is kept: frames 1 to 5, whole.
            const QByteArray part = contents(base);
            QCOMPARE(framesIn(part), 5);
            QCOMPARE(part.size(), 5 * 2 * P);
            QVERIFY(payloadsIntact(part));
            emit r.info.sigStopSaveFile();
        } else {
            r.pushFrames(1, 3, 2);
            r.drainAndStop();
        }
        QTRY_COMPARE(r.info.fileStatus(), InformationCenter::None);
        QTRY_VERIFY(r.tips.last().first().toString().startsWith(tipStart));
        QCOMPARE(r.tips.last().first().toString(), QString("%1%2（%3）").arg(tipStart, base, reason));
        QTest::qWait(50);
        QCOMPARE(r.tipCount("保存数据完成"), 0);
    }

    // A file system that fills up in the middle of a recording: the tip says the
    // disk is full with the system's reason, and the part keeps the whole packets
    // that reached it. Needs a small file system of its own, e.g. as root:
    //   mount -t tmpfs -o size=64k tmpfs DIR/tst_filesave; OQ_SMALL_FS_DIR=DIR tst_filesave
    void fileSystemFillsUp()
    {
        QString problem;
        const QString dir = TestSupport::smallFileSystem(&problem);
        if (dir.isEmpty())
            QSKIP("OQ_SMALL_FS_DIR not set");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString path = dir + "/full.DB";
        QFile::remove(path);
        const auto cleanUp = qScopeGuard([&] { QFile::remove(path); });
        Recorder r;
        emit r.info.sigSaveFile(path);
        QVERIFY(r.save.isRunning());
        for (uint32_t f = 1; f < 2000 && r.save.isRunning(); ++f)
            r.pushFrames(f, 1, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!r.save.isRunning(), 10000);
        QTRY_COMPARE(r.info.fileStatus(), InformationCenter::None);
        QTRY_VERIFY(r.tips.last().first().toString().startsWith("磁盘已满，保存数据失败：" + path));
        const QString tip = r.tips.last().first().toString();
        QVERIFY2(tip.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(tip));
        QCOMPARE(r.tipCount("保存数据完成"), 0);
        const qint64 size = QFile(path).size();
        QVERIFY(size > 32 * 1024);
        QCOMPARE(size % P, 0);
        QCOMPARE(recordHeader(contents(path), 0).packSerialNum, uint16_t(0));
        QVERIFY(payloadsIntact(contents(path)));
        QFile::remove(path);
    }

    void existingRecordingIsKept_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("written");
        QTest::newRow("free name") << QStringList{"ab.DB", "a_x.DB"} << "a.DB" << "a.DB";
        QTest::newRow("file exists") << QStringList{"a.DB"} << "a.DB" << "a-2.DB";
        // A later part of the new recording would overwrite the old part.
        QTest::newRow("only a part exists") << QStringList{"a_3.DB"} << "a.DB" << "a-2.DB";
        QTest::newRow("next name taken by a part") << QStringList{"a.DB", "a-2_1.DB"} << "a.DB" << "a-3.DB";
        // Compared as a Windows volume does: "x.db" is the old recording, and its
        // parts would be x_1.DB.
        QTest::newRow("typed in another case") << QStringList{"x.DB", "x_1.DB"} << "x.db" << "x-2.db";
        QTest::newRow("part in another case") << QStringList{"X_1.db"} << "x.DB" << "x-2.DB";
        // Brackets are characters of the name, not a pattern.
        QTest::newRow("brackets") << QStringList{"s[1]_1.DB"} << "s[1].DB" << "s[1]-2.DB";
    }
    void existingRecordingIsKept()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, wanted);
        QFETCH(QString, written);
        QTemporaryDir dir;
        const QByteArray old("an earlier survey line");
        for (const QString& name : existing) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        Recorder r;
        QSignalSpy opened(&r.save, &FileSave::partOpened);
        emit r.info.sigSaveFile(QUrl::fromLocalFile(dir.filePath(wanted)).toString());
        r.pushFrames(1, 3, 1);
        r.drainAndStop();
        for (const QString& name : existing)
            QCOMPARE(contents(dir.filePath(name)), old);
        // The part the recorder says it opened is the file it wrote.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), dir.filePath(written));
        QCOMPARE(r.save.currentPart(), dir.filePath(written));
        QCOMPARE(contents(dir.filePath(written)).size(), 3 * P);   // the frame in progress is completed at the stop
        // A changed name is told to the operator.
        bool told = false;
        for (const QList<QVariant>& tip : r.tips)
            told |= tip.value(0).toString().contains(dir.filePath(written)) && tip.value(0).toString().contains(QStringLiteral("未覆盖"));
        QCOMPARE(told, written != wanted);
    }

    // A part name that another program takes while the recording runs is not
    // truncated: the recorder goes on in the next free number and says which.
    void partTakenDuringTheRecording()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("race.DB");
        Recorder r;
        QSignalSpy opened(&r.save, &FileSave::partOpened);
        QSignalSpy closed(&r.save, &FileSave::partClosed);
        emit r.info.sigSaveFile(first);
        const QByteArray old("written by someone else");
        {
            QFile f(dir.filePath("race_1.DB"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        r.pushFrames(1, 1197 + 2, 1);   // one rollover at the 1197th frame
        r.drainAndStop();
        QCOMPARE(contents(dir.filePath("race_1.DB")), old);
        QCOMPARE(framesIn(contents(dir.filePath("race_2.DB"))), 3);
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.at(1).first().toString(), dir.filePath("race_2.DB"));
        QTRY_COMPARE(closed.size(), 2);
        QCOMPARE(closed.at(0).first().toString(), first);
        QCOMPARE(closed.at(1).first().toString(), dir.filePath("race_2.DB"));
    }

    void startWhileRecordingEndsTheFirst()
    {
        QTemporaryDir dir;
        Recorder r;
        emit r.info.sigSaveFile(dir.filePath("first.DB"));
        r.pushFrames(1, 3, 1);
        QTRY_COMPARE(r.ring.pending(PacketRing::Recording), 0);
        emit r.info.sigSaveFile(dir.filePath("second.DB"));
        r.pushFrames(4, 3, 1);
        r.drainAndStop();
        QCOMPARE(contents(dir.filePath("first.DB")).size(), 3 * P);
        QCOMPARE(contents(dir.filePath("second.DB")).size(), 3 * P);
    }
};

QTEST_GUILESS_MAIN(TestFileSave)
#include "tst_filesave.moc"
