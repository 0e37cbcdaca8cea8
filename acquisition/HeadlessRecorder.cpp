/*
 * Runs one recording from start to exit code on top of a SonarSession, driven by signals and a 200
 * ms tick instead of a window. start() opens the GPS and begins a search or a direct connection;
 * each link the keeper reports comes back through onConnected(), which opens the recording the
 * first time and then sets up and starts the sonar. Every ending goes through requestStop(), which
 * moves the phase from Running to Stopping, closes the files before the link, and leaves finish()
 * to set Done and emit finished(). The phase guards the late signals, so it has to change before
 * any call that can signal back.
 */
#include "acquisition/HeadlessRecorder.h"

#include "acquisition/LinkKeeper.h"
#include "acquisition/SonarSession.h"
#include "netClass/GpsData.h"
#include "netClass/GpsDeviceBase.h"
#include "netClass/PacketRing.h"
#include "netClass/UdpReceiver.h"
#include "processClass/FileSave.h"
#include "processClass/Processing.h"
#include "processClass/RecordingName.h"
#include "processClass/SearchDev.h"
#include "sdk/packageInfo.h"
#include "showClass/CmdDialog.h"
#include "showClass/InformationCenter.h"
#include "showClass/StatusMonitor.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {

constexpr int kTickMs = 200;
constexpr int kStopLimitMs = 3000;   // the sonar's stop and the link's close at the end

// One fixed decimal: 90 gives "90.0 s" and 0.04 gives "0.0 s".
QString seconds(double s)
{
    return QString::number(s, 'f', 1) + QStringLiteral(" s");
}

} // namespace

// Only wires things up: the GPS, the search and the first connection wait for start(), so a caller
// can connect to the signals of this object first.
HeadlessRecorder::HeadlessRecorder(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    // The window's acquisition chain, with objects of its own and no drawing engine.
    m_session = std::make_unique<SonarSession>(SonarSession::Given{});
    info()->setUserSpeed(settings.userSpeed);
    cmd()->setCommandPort(settings.commandPort);
    m_session->searchDev()->setProbePort(settings.discoveryPort);
    connect(m_session.get(), &SonarSession::gpsFix, this, &HeadlessRecorder::onGpsFix);

    // Reconnection with back-off, the silence watch and the gaps: the window's own.
    m_keeper = new LinkKeeper(m_session.get(), this);
    // The keeper's watch timer already runs from its constructor, so the limits are replaced here,
    // before the event loop can deliver a tick with the defaults.
    LinkKeeper::Settings keep;
    keep.silentMs = settings.silentMs;
    keep.maxBackoffMs = settings.maxBackoffMs;
    m_keeper->setSettings(keep);
    connect(m_keeper, &LinkKeeper::logLine, this, &HeadlessRecorder::emitEvent);
    connect(m_keeper, &LinkKeeper::connected, this, &HeadlessRecorder::onConnected);
    // At the end the link's close finishes the run.
    connect(info(), &InformationCenter::isConnectedDevChanged, this, [this] {
        // The stop limit is active only once afterRecordingClosed() has asked for the disconnect.
        // A link that drops earlier, while the last part is still being closed, must not finish
        // the run; afterRecordingClosed() then finds no connection and finishes by itself.
        if (!info()->isConnectedDev() && m_phase == Phase::Stopping && m_stopLimit.isActive()) {
            m_stopLimit.stop();
            finish();
        }
    });
    connect(info(), &InformationCenter::searchedNameAndIpChanged, this, &HeadlessRecorder::onSearchResults);
    // Kept because the recorder's refusal to open a file reaches this class only as a tip;
    // onFirstConnection() puts the text into the stop reason.
    connect(info(), &InformationCenter::sigTipsCMD, this, [this](const QString& tip) { m_lastTip = tip; });
    connect(fileSave(), &FileSave::recordingChanged, this, &HeadlessRecorder::onRecordingChanged);
    // The log names the files the recorder really made, whatever was asked for.
    connect(fileSave(), &FileSave::partOpened, this, [this](const QString& path) {
        // Only the first part may change m_path. Later parts have names of their own, and taking
        // those over would make recordingPath() drift away from the start of the file set.
        if (m_parts == 0 && path != m_path) {
            emitEvent(QStringLiteral("%1 exists: recording to %2").arg(m_path, path));
            m_path = path;
        }
        ++m_parts;
        m_currentPart = path;
        emitEvent(QStringLiteral("part opened %1").arg(path));
        // Emitted after m_path and m_parts are updated, so a handler that calls recordingPath() or
        // status() sees the new part.
        if (m_parts == 1)
            emit firstPartOpened(path);
    });
    connect(fileSave(), &FileSave::partClosed, this,
            [this](const QString& path) {
                emitEvent(QStringLiteral("part closed %1").arg(path));
                emit partClosed(path);
            });

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &HeadlessRecorder::tick);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_everConnected)
            return;
        const QString what = m_settings.search
                                 ? QStringLiteral("no sonar found within %1").arg(seconds(m_settings.connectTimeoutMs / 1000.0))
                                 : QStringLiteral("sonar %1 not reachable within %2")
                                       .arg(m_settings.sonarAddress, seconds(m_settings.connectTimeoutMs / 1000.0));
        requestStop(what, SonarUnreachable);
    });
    m_stopLimit.setSingleShot(true);
    connect(&m_stopLimit, &QTimer::timeout, this, [this] {
        emitEvent(QStringLiteral("the sonar did not confirm the stop in time"));
        finish();
    });
}

HeadlessRecorder::~HeadlessRecorder()
{
    // tick() reaches into the session through the helpers, so the timer is stopped before the
    // session goes.
    m_tick.stop();
    // The window's teardown order: recorder, receiver, processing, command back
    // end, search; then the GPS is closed and the ring goes.
    m_session.reset();
}

void HeadlessRecorder::emitEvent(const QString& text)
{
    emit logLine(text);
}

// On a GPS failure it returns before any timer, search or connection is started, so finished()
// does not follow and the caller has only the error text. The clock started here is the base for
// the duration, the fix age and the elapsed time, which therefore include the time spent finding
// the sonar.
bool HeadlessRecorder::start(QString* error)
{
    m_clock.start();
    m_path = RecordingName::freePath(m_settings.out);
    if (m_path != m_settings.out)
        emitEvent(QStringLiteral("%1 exists: recording to %2").arg(m_settings.out, m_path));

    if (m_settings.gpsProtocol == QLatin1String("udp")) {
        gps()->setProtocol(GpsDeviceBase::Udp);
        gps()->setIp(m_settings.gpsAddress);
        gps()->setPort(m_settings.gpsPort);
        if (!gps()->fopen()) {
            *error = QStringLiteral("--gps-udp: cannot receive on %1:%2").arg(m_settings.gpsAddress).arg(m_settings.gpsPort);
            return false;
        }
    } else if (m_settings.gpsProtocol == QLatin1String("serial")) {
        gps()->setProtocol(GpsDeviceBase::Serial);
        gps()->setSerialPortName(m_settings.gpsSerial);
        gps()->setBaudRate(m_settings.gpsBaud);
        if (!gps()->fopen()) {
            *error = QStringLiteral("--gps-serial: cannot open %1 at %2 baud").arg(m_settings.gpsSerial).arg(m_settings.gpsBaud);
            return false;
        }
    }
    m_gpsOpen = !m_settings.gpsProtocol.isEmpty();
    info()->setHasGps(m_gpsOpen);
    if (m_gpsOpen) {
        monitor()->clearGpsFix();
        emitEvent(QStringLiteral("GPS open (%1), waiting for a fix").arg(m_settings.gpsProtocol));
    } else {
        receiver()->setUserSpeed(m_settings.userSpeed);
    }

    // One limit covers the search and the connection attempts together. Until the first success
    // the keeper retries 1 s after each failure without giving up, so this timer is what ends a
    // hopeless run.
    m_deadline.start(m_settings.connectTimeoutMs);
    m_tick.start();
    if (m_settings.search) {
        // Set before the search is asked for, because onSearchResults() ignores results while it
        // is false.
        m_searching = true;
        emitEvent(QStringLiteral("searching for a sonar"));
        emit info()->sigCreateSearchThread(true);
        emit info()->sigSearching(true);
    } else {
        m_sonarIp = m_settings.sonarAddress;
        emitEvent(QStringLiteral("connecting to %1").arg(m_sonarIp));
        connectTo(m_sonarIp);
    }
    return true;
}

void HeadlessRecorder::connectTo(const QString& ip)
{
    m_keeper->connectTo(ip);
}

void HeadlessRecorder::onSearchResults()
{
    const QStringList found = info()->searchedNameAndIp();
    if (!m_searching || found.isEmpty())
        return;
    // Cleared at the first answer, so that further answers do not start a second connection.
    m_searching = false;
    const QString entry = found.first();
    // An entry is the name, a newline, then the address: section 0 to 0 is the name, and
    // everything from section 1 on is the address.
    m_sonarIp = entry.section(QLatin1Char('\n'), 1);
    emit info()->sigSearching(false);
    emitEvent(QStringLiteral("found %1 at %2%3")
                  .arg(entry.section(QLatin1Char('\n'), 0, 0), m_sonarIp,
                       found.size() > 1 ? QStringLiteral(" (%1 sonars answered, taking the first)").arg(found.size())
                                        : QString()));
    connectTo(m_sonarIp);
}

// Called by the keeper for the first connection and for each reconnection. The recording is opened
// before the sonar is started, so the first frames already have a file to go to.
void HeadlessRecorder::onConnected(bool first)
{
    if (m_phase == Phase::Stopping || m_phase == Phase::Done) {
        cmd()->disconnected();   // a late success after giving up
        return;
    }
    m_sonarIp = info()->sonarIp();
    const QString name = QString::fromLatin1(info()->connectedDevName().constData()).trimmed();
    emitEvent(QStringLiteral("connected to %1 (%2)").arg(m_sonarIp, name));
    if (first) {
        m_everConnected = true;
        m_firstConnectedMs = m_clock.elapsed();
        m_deadline.stop();
        onFirstConnection();
        // onFirstConnection() calls requestStop() when the file cannot be opened. Going on would
        // start a sonar that is already being shut down.
        if (m_phase != Phase::Running)
            return;
    }
    // After a restart the sonar has its defaults again: the parameters, then the start.
    sendWorkingParameters();
    // The keeper looks at its own phase once this handler returns and sends a start itself only if
    // it is still Connected and a start is wanted.
    cmd()->startSetting(1);
}

// Runs once per run. A reconnection does not come here, which is why the data continues in the
// same file set.
void HeadlessRecorder::onFirstConnection()
{
    // partOpened follows at once with the name the recorder took.
    emit info()->sigSaveFile(m_path);
    // Read straight after the emit, so this relies on the recorder handling the signal
    // synchronously; a queued connection would look like a failure here.
    if (!fileSave()->isRecording()) {
        requestStop(QStringLiteral("cannot record to %1: %2").arg(m_path, m_lastTip), FileFailure);
        return;
    }
    checkDisk();
}

// The test is whether a value is present, not whether it is non-zero: a brightness or power of 0
// is sent, an unset one sends no command.
void HeadlessRecorder::sendWorkingParameters()
{
    // The same calls, with the same texts, as the working-parameter panel's set buttons.
    const Settings& s = m_settings;
    // Six significant digits without trailing zeros: 150.0 becomes "150" and 37.5 stays "37.5".
    if (s.rangeMetres)
        cmd()->maxSetting(QString::number(*s.rangeMetres, 'g', 6));
    if (s.frequencyKhz) {
        const QString f = QString::number(*s.frequencyKhz, 'g', 6);
        cmd()->realFcSetting(f, f);
    }
    if (s.brightness)
        cmd()->luminSetting(QString::number(*s.brightness));
    // The list must hold at least three texts, since at() requires a valid index.
    if (s.tvg)
        cmd()->adtvgSetting(s.tvg->at(0), s.tvg->at(1), s.tvg->at(2));
    if (s.power)
        cmd()->txSetting(QString::number(*s.power));
}

void HeadlessRecorder::tick()
{
    const qint64 now = m_clock.elapsed();
    monitor()->update(m_session->counters());

    checkGps(now);
    // Every fifth tick of 200 ms, so the volume is queried about once a second.
    if (++m_ticks % 5 == 0)
        checkDisk();
    // Commands answered but not one packet for longer than the connect time-out:
    // a recording of nothing is a failure, most likely a blocked data port.
    if (m_everConnected && receiver()->receivedCount() == 0 && m_phase != Phase::Stopping && m_phase != Phase::Done
        && now - m_firstConnectedMs > m_settings.connectTimeoutMs) {
        // Set before requestStop(), because closing the file can run onRecordingChanged(), which
        // reads it to decide whether the empty file is removed.
        m_nothingRecorded = true;
        requestStop(QStringLiteral("no data from the sonar in %1 although it answers commands: its data stream to "
                                   "UDP port %2 is probably blocked (a firewall on this computer or the network)")
                        .arg(seconds(double(now - m_firstConnectedMs) / 1000.0))
                        .arg(receiver()->boundPort()),
                    NothingRecorded);
        return;
    }
    // Counted from start(), with 0 meaning no limit: 1.5 s becomes 1500 ms and is noticed at the
    // first tick at or after that.
    if (m_settings.durationSeconds > 0 && now >= qint64(m_settings.durationSeconds * 1000)
        && m_phase != Phase::Stopping && m_phase != Phase::Done) {
        // A run that ends before any sonar answered recorded nothing: it failed.
        if (!m_everConnected) {
            // Reached when the duration is shorter than the connect time-out: with 5 s against 10
            // s the run ends here at 5 s, before m_deadline fires, and with the same exit code.
            const QString within = QStringLiteral("the duration of %1").arg(seconds(m_settings.durationSeconds));
            requestStop(m_settings.search ? QStringLiteral("no sonar found within %1").arg(within)
                                          : QStringLiteral("sonar %1 not reachable within %2").arg(m_settings.sonarAddress, within),
                        SonarUnreachable);
            return;
        }
        requestStop(QStringLiteral("duration of %1 reached").arg(seconds(m_settings.durationSeconds)));
    }
}

// Clearing m_hasFix makes the loss one event instead of one per tick. m_lastFixMs is kept, so the
// fix age in status() goes on growing.
void HeadlessRecorder::checkGps(qint64 now)
{
    if (m_hasFix && now - m_lastFixMs > kFixLostMs) {
        m_hasFix = false;
        emitEvent(QStringLiteral("GPS fix lost (none for %1)").arg(seconds(double(now - m_lastFixMs) / 1000.0)));
    }
}

void HeadlessRecorder::onGpsFix(const GpsData& fix)
{
    if (!m_gpsOpen || m_phase == Phase::Done)
        return;
    // The session has stamped it into the receiver and noted it for the status line.
    m_lastFixMs = m_clock.elapsed();
    // Only the change from no fix to fix is logged; later fixes just move the time that checkGps()
    // measures from.
    if (!m_hasFix) {
        m_hasFix = true;
        emitEvent(QStringLiteral("GPS fix acquired (%1, %2)")
                      .arg(fix.latitude, 0, 'f', 6)
                      .arg(fix.longitude, 0, 'f', 6));
    }
}

// Only warns; a disk that really fills up ends the run through onRecordingChanged(). The directory
// is queried rather than the file, which may not exist yet.
void HeadlessRecorder::checkDisk()
{
    const QStorageInfo volume(QFileInfo(m_path).absolutePath());
    if (!volume.isValid())
        return;
    const bool low = volume.bytesAvailable() < kDiskLowBytes;
    if (low && !m_diskLow)
        emitEvent(QStringLiteral("disk low: %1 MiB free").arg(double(volume.bytesAvailable()) / 1048576.0, 0, 'f', 1));
    // Going back above the limit is not logged but arms the warning again, so each new drop below
    // 1024 MiB gives one line.
    m_diskLow = low;
}

void HeadlessRecorder::onRecordingChanged()
{
    // Passes only once, when a recording that had opened a part ends. One that never opened a part
    // is dealt with by onFirstConnection().
    if (fileSave()->isRecording() || m_recordingClosed || m_parts == 0)
        return;
    // Sampled before m_recordingClosed is set: from then on status() returns the final counters,
    // which would still be 0.
    const Status last = status();
    m_finalRecordingOverruns = last.recordingOverruns;
    m_finalRecorderDropped = last.recorderDropped;
    m_recordingClosed = true;
    if (m_phase == Phase::Stopping) {
        // The file goes only if this was the no-data stop and both the recorder's count and the
        // size on disk are 0. A missing file also has size 0, but remove() then fails and nothing
        // is logged.
        if (m_nothingRecorded && fileSave()->bytesWritten() == 0 && QFileInfo(m_path).size() == 0
            && QFile::remove(m_path))
            emitEvent(QStringLiteral("removed the empty %1").arg(m_path));
        afterRecordingClosed();
        return;
    }
    // The recorder ended on its own: the disk or the file failed.
    const DbPartWriter::Failure f = fileSave()->partWriter().failure();
    const QString reason = f.diskFull ? QStringLiteral("disk full: %1 (%2)").arg(f.file, f.reason)
                                      : QStringLiteral("file failure: %1 (%2)").arg(f.file, f.reason);
    // The recorder is already closed here, so requestStop() skips stopSaving() and goes straight
    // on to the link.
    requestStop(reason, FileFailure);
}

// The first reason and exit code win; later calls return at once. The phase changes before
// anything is closed, so that onRecordingChanged() takes the end of the file as part of this stop
// and not as a failure.
void HeadlessRecorder::requestStop(const QString& reason, int exitCode)
{
    if (m_phase == Phase::Stopping || m_phase == Phase::Done)
        return;
    m_phase = Phase::Stopping;
    m_exitCode = exitCode;
    m_stopReason = reason;
    m_deadline.stop();
    emitEvent(QStringLiteral("stopping: %1").arg(reason));
    // The run ends inside a gap: it counts up to now.
    const double gap = m_keeper->closeOpenGap();
    if (gap >= 0)
        emitEvent(QStringLiteral("gap of %1 in the data, lasting to the end").arg(seconds(gap)));
    // From here the keeper neither reconnects nor watches for silence, so the link closing below
    // is not treated as a fault.
    m_keeper->release();
    if (fileSave()->isRecording()) {
        // The frame in progress is completed; recordingChanged follows when the
        // last part is closed.
        fileSave()->stopSaving();
        return;
    }
    // Nothing is being recorded, either because no sonar ever connected or because the recorder
    // ended by itself, so no recordingChanged is waited for.
    afterRecordingClosed();
}

// Second half of the stop, entered once the files are closed. It withdraws a connection attempt
// still under way and closes the search; without a link there is no close to wait for, so the run
// finishes at once.
void HeadlessRecorder::afterRecordingClosed()
{
    emit info()->sigConnecting(false, m_sonarIp);
    emit info()->sigCreateSearchThread(false);
    if (!info()->isConnectedDev()) {
        finish();
        return;
    }
    // Stops the pings, then closes the link.
    cmd()->disconnected();
    // Whichever comes first, the link's close or this limit, calls finish().
    m_stopLimit.start(kStopLimitMs);
}

void HeadlessRecorder::finish()
{
    // The link's close and the time-out can both lead here, but finished() must be emitted once.
    if (m_phase == Phase::Done)
        return;
    if (m_everConnected)
        emitEvent(QStringLiteral("sonar stopped"));
    m_phase = Phase::Done;
    m_tick.stop();
    gps()->fclose();
    m_gpsOpen = false;
    // Emitted last. The session still exists, so a handler can still read status() and summary().
    emit finished(m_exitCode);
}

HeadlessRecorder::Status HeadlessRecorder::status() const
{
    Status s;
    s.elapsedSeconds = double(m_clock.elapsed()) / 1000.0;
    s.pingRate = monitor()->pingRate();
    s.pings = processing()->frameCount();
    s.processingOverruns = ring()->overrunCount(PacketRing::Processing);
    // Once the recording is closed its losses stay as they were at the end (the
    // ring goes on counting for a reader nobody reads any more).
    if (m_recordingClosed) {
        s.recordingOverruns = m_finalRecordingOverruns;
        s.recorderDropped = m_finalRecorderDropped;
    } else if (m_parts > 0) {
        // Before the first part both recording losses stay 0, since nothing was meant to be
        // written yet.
        s.recordingOverruns = ring()->overrunCount(PacketRing::Recording);
        const quint64 dropped = fileSave()->droppedPackets();
        // The overruns are taken out so that summary() does not add them twice: 12 dropped with 5
        // overruns gives 7. The comparison keeps the unsigned subtraction from wrapping when the
        // overruns are the larger number.
        s.recorderDropped = dropped > s.recordingOverruns ? dropped - s.recordingOverruns : 0;
    }
    s.oversized = receiver()->oversizedCount();
    s.refused = processing()->droppedPacketCount();
    s.bytesWritten = fileSave()->bytesWritten();
    // Until start() picks a path, or when the volume cannot be read, freeBytes keeps its -1 for
    // unknown.
    if (!m_path.isEmpty()) {
        const QStorageInfo volume(QFileInfo(m_path).absolutePath());
        if (volume.isValid())
            s.freeBytes = volume.bytesAvailable();
    }
    s.gpsState = !m_gpsOpen ? QStringLiteral("off") : (m_hasFix ? QStringLiteral("fix") : QStringLiteral("no fix"));
    // -1 until the first fix of the run, the same value m_lastFixMs starts with.
    s.fixAgeSeconds = m_lastFixMs >= 0 ? double(m_clock.elapsed() - m_lastFixMs) / 1000.0 : -1.0;
    s.parts = m_parts;
    // A gap counts only when it ends, by frames returning or by closeOpenGap(), so one still open
    // is missing from both figures.
    s.gaps = m_keeper->gaps();
    s.gapSeconds = m_keeper->gapSeconds();
    s.connected = info()->isConnectedDev();
    return s;
}

QString HeadlessRecorder::summary() const
{
    const Status s = status();
    // The five counts are kept apart so that their sum is the total: 2 + 5 + 0 + 1 + 7 gives "lost
    // 15".
    const quint64 lost = s.processingOverruns + s.recordingOverruns + s.oversized + s.refused + s.recorderDropped;
    // Each arg() fills the lowest marker left, so the calls have to stay in the order of the
    // numbers.
    return QStringLiteral("summary: duration %1, pings %2, bytes %3, parts %4, lost %5 (processing ring %6, "
                          "recording ring %7, oversized %8, refused %9, recorder %10), gaps %11 (%12)")
        .arg(seconds(s.elapsedSeconds))
        .arg(s.pings)
        .arg(s.bytesWritten)
        .arg(s.parts)
        .arg(lost)
        .arg(s.processingOverruns)
        .arg(s.recordingOverruns)
        .arg(s.oversized)
        .arg(s.refused)
        .arg(s.recorderDropped)
        .arg(s.gaps)
        .arg(seconds(s.gapSeconds));
}

// These helpers go through m_session without a check, so none of them may be called after the
// destructor has reset it.
InformationCenter* HeadlessRecorder::info() const { return m_session->informationCenter(); }
CmdDialog* HeadlessRecorder::cmd() const { return m_session->cmdDialog(); }
PacketRing* HeadlessRecorder::ring() const { return m_session->packetRing(); }
Processing* HeadlessRecorder::processing() const { return m_session->processing(); }
UdpReceiver* HeadlessRecorder::receiver() const { return m_session->udpReceiver(); }
FileSave* HeadlessRecorder::fileSave() const { return m_session->fileSave(); }
GpsDeviceBase* HeadlessRecorder::gps() const { return m_session->gpsDevice(); }
StatusMonitor* HeadlessRecorder::monitor() const { return m_session->statusMonitor(); }
