// What the status line is told about the data path, the recording and the GPS,
// with the clock handed in so silence and rates are exact.

#include "processClass/FileSave.h"
#include "showClass/CmdDialog.h"
#include "showClass/MainWindow.h"
#include "showClass/StatusMonitor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A sample with the given clock and total frame count; the other counters keep their defaults.
StatusMonitor::Sample at(qint64 ms, quint64 frames)
{
    StatusMonitor::Sample s;
    s.nowMs = ms;
    s.frames = frames;
    return s;
}

} // namespace

class TstStatusMonitor : public QObject
{
    Q_OBJECT
private slots:
    void silenceCountsFromTheLastFrameOrTheStart()
    {
        StatusMonitor m;
        m.update(at(1000, 0));
        QCOMPARE(m.secondsSinceFrame(), 0.0);
        m.update(at(1500, 10));                  // frames arrive
        m.update(at(2000, 20));
        QCOMPARE(m.secondsSinceFrame(), 0.0);
        m.update(at(3000, 20));                  // nothing more
        m.update(at(5500, 20));
        // The count last rose at 2000, so the silence is 5500 - 2000 = 3.5 s; samples with an
        // unchanged count do not restart it.
        QCOMPARE(m.secondsSinceFrame(), 3.5);
        // Stopping and starting again: the silence of the old run does not count.
        m.fRestartLinkClock();
        QCOMPARE(m.secondsSinceFrame(), 0.0);
        // The first sample after the restart becomes the new start, so at 62000 the silence is 2 s
        // and not 60 s.
        m.update(at(60000, 20));
        QCOMPARE(m.secondsSinceFrame(), 0.0);
        m.update(at(62000, 20));
        QCOMPARE(m.secondsSinceFrame(), 2.0);
        m.update(at(62500, 21));
        QCOMPARE(m.secondsSinceFrame(), 0.0);
    }

    void pingRateOverTheLastSeconds()
    {
        StatusMonitor m;
        // 8 pings/s for 10 s, then 2 pings/s: the rate follows within the window.
        quint64 frames = 0;
        qint64 t = 0;
        for (; t <= 10000; t += 500, frames += 4)
            m.update(at(t, frames));
        QCOMPARE(m.pingRate(), 8.0);
        for (; t <= 20000; t += 500, frames += 1)
            m.update(at(t, frames));
        QCOMPARE(m.pingRate(), 2.0);
        // Then nothing: 0 once two ping periods have gone by, not a slow fade.
        m.update(at(t, frames));
        QVERIFY(m.pingRate() > 0);
        m.update(at(t + 900, frames));
        QVERIFY(m.pingRate() > 0);   // within two periods of 2 pings/s
        m.update(at(t + 1600, frames));
        QCOMPARE(m.pingRate(), 0.0);
    }

    void countersPassThrough()
    {
        StatusMonitor m;
        StatusMonitor::Sample s = at(0, 5);
        // Each counter gets its own value, so two that were swapped would show.
        s.socketDrops = 1;
        s.processingOverruns = 2;
        s.recordingOverruns = 3;
        s.refusedPackets = 4;
        QSignalSpy changed(&m, &StatusMonitor::statusChanged);
        m.update(s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m.socketDrops(), 1.0);
        QCOMPARE(m.processingOverruns(), 2.0);
        QCOMPARE(m.recordingOverruns(), 3.0);
        QCOMPARE(m.refusedPackets(), 4.0);
    }

    void recordingTimeAndRate()
    {
        StatusMonitor m;
        m.updateRecording(0, false, 0, 1000);
        QVERIFY(!m.recording());
        m.updateRecording(10000, true, 0, 900000);
        m.updateRecording(12000, true, 2000000, 898000);
        QVERIFY(m.recording());
        QCOMPARE(m.recordingSeconds(), 2.0);
        QCOMPARE(m.recordedBytes(), 2000000.0);
        // 2000000 bytes between 10000 and 12000 ms are 1000000 a second.
        QCOMPARE(m.recordingRate(), 1000000.0);
        QCOMPARE(m.freeDiskBytes(), 898000.0);
        m.updateRecording(13000, false, 0, 898000);
        QCOMPARE(m.recordingRate(), 0.0);
        // A new recording counts from its own start.
        m.updateRecording(20000, true, 0, 898000);
        m.updateRecording(21000, true, 500, 897500);
        QCOMPARE(m.recordingSeconds(), 1.0);
        QCOMPARE(m.recordingRate(), 500.0);
    }

    void gpsFixAge()
    {
        StatusMonitor m;
        QCOMPARE(m.gpsFixAge(), -1.0);
        // The first argument is the monitor's clock, from which the age is counted; the second is
        // the fix's UTC time, handed back unchanged.
        m.noteGpsFix(1000, 1700000000000);
        QCOMPARE(m.gpsFixAge(), 0.0);
        QCOMPARE(m.gpsFixUtcMs(), 1700000000000.0);
        m.update(at(3500, 0));
        QCOMPARE(m.gpsFixAge(), 2.5);
        m.clearGpsFix();
        // A later update must not bring the age back once the fix is cleared.
        m.update(at(4000, 0));
        QCOMPARE(m.gpsFixAge(), -1.0);
        QCOMPARE(m.gpsFixUtcMs(), -1.0);
    }

    // The badge's byte count is what the recording's parts hold on disk.
    void recordingBytesSumAllParts()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("line7.DB"));
        QCOMPARE(MainWindow::recordingBytesOnDisk(first), qint64(0));
        // Part names are chained: the third name is made from the second, not from the first.
        const QStringList parts = {first, FileSave::nextPartName(first, 1),
                                   FileSave::nextPartName(FileSave::nextPartName(first, 1), 2)};
        // The sizes are 1000, 1016 and 1032, together 3048; being different, they show up a part
        // counted twice in place of another.
        qint64 size = 1000;
        qint64 total = 0;
        for (const QString& p : parts) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
            total += size;
            size += 16;
        }
        QCOMPARE(MainWindow::recordingBytesOnDisk(first), total);
    }
};

QTEST_GUILESS_MAIN(TstStatusMonitor)
#include "tst_statusmonitor.moc"
