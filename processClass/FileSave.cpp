#include "processClass/FileSave.h"

#include "netClass/PacketRing.h"
#include "processClass/FileLogging.h"
#include "processClass/LocalFilePath.h"
#include "processClass/RecordingName.h"
#include "sdk/packageInfo.h"
#include "showClass/InformationCenter.h"

#include <QFile>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdleSleepUs = 200;
constexpr size_t kHandOverBytes = 256u << 10;
constexpr auto kStatisticsPeriod = std::chrono::milliseconds(250);

ZkSideScanSDK::packageInfo headerOf(const uint8_t* packet)
{
    ZkSideScanSDK::packageInfo h;
    std::memcpy(&h, packet, sizeof h);
    return h;
}

uint32_t frameSerialOf(const uint8_t* packet)
{
    uint32_t v;
    std::memcpy(&v, packet + offsetof(ZkSideScanSDK::packageInfo, frameSerialNum), sizeof v);
    return v;
}

float workCycleOf(const uint8_t* packet)
{
    float v;
    std::memcpy(&v, packet + offsetof(ZkSideScanSDK::packageInfo, workCycle), sizeof v);
    return v;
}

// The frame's last packet by its own numbering.
bool endsFrame(const uint8_t* packet)
{
    const ZkSideScanSDK::packageInfo h = headerOf(packet);
    return h.packNumPerFrame > 0 && uint32_t(h.packSerialNum) + 1 >= h.packNumPerFrame;
}

} // namespace

FileSave::FileSave(PacketRing* ring, InformationCenter* info, QObject* parent)
    : QObject(parent),
      m_packetSize(uint16_t(ZkSideScanSDK::packetSize)),
      m_ring(ring),
      m_info(info),
      m_writer(m_packetSize),
      m_frameBuffer(size_t(kFrameBufferPackets) * m_packetSize)
{
    // The writer's thread tells which part it opened or closed; the UI thread
    // hears it in that order.
    m_writer.setPartEvents(
        [this](const QString& path) {
            post([this, path] {
                m_openedPart = path;
                emit partOpened(path);
            });
        },
        [this](const QString& path) { post([this, path] { emit partClosed(path); }); });
    init();
}

FileSave::~FileSave()
{
    // At exit the recording is ended at once; what was gathered is still written.
    stop();
}

void FileSave::init()
{
    if (!m_info)
        return;
    connect(m_info, &InformationCenter::sigSaveFile, this, &FileSave::startSaving);
    connect(m_info, &InformationCenter::sigStopSaveFile, this, &FileSave::stopSaving);
}

QString FileSave::nextPartName(const QString& current, int n)
{
    return RecordingName::partName(current, n);
}

void FileSave::post(std::function<void()> f)
{
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void FileSave::tip(const QString& text)
{
    if (m_info)
        emit m_info->sigTipsCMD(text);
}

void FileSave::startSaving(QString inFileName)
{
    const QString wanted = localFilePathFromUrl(inFileName);
    // A recording still running is ended first, its part closed, so no part is
    // written by two recordings.
    stop();

    // An existing recording is never overwritten: the next free name is taken
    // and the operator told which. The part is created exclusively, so a file
    // that appears between the look and the open is not truncated either.
    // QFile opens Unicode names natively and lets other processes read the file
    // while it grows. Unbuffered: a failing write shows at that write.
    auto file = std::make_unique<QFile>();
    QString path;
    RecordingName::Create made = RecordingName::Create::Taken;
    for (int attempt = 0; attempt < 100 && made == RecordingName::Create::Taken; ++attempt) {
        path = RecordingName::freePath(wanted);
        made = RecordingName::createPart(*file, path);
    }
    if (made != RecordingName::Create::Opened) {
        const QString why = made == RecordingName::Create::Taken ? tr("文件已存在") : file->errorString();
        qCDebug(lcFiles) << "保存文件失败" << path << why;
        tip(tr("保存数据失败：%1（%2）").arg(path, why));
        return;
    }
    m_currentName = path;
    if (m_info) {
        m_info->f_setFileStatusSaving();
        tip(tr("保存数据：") + path);
        // Last, so the footer shows it.
        if (path != wanted)
            tip(tr("已有同名录制，未覆盖，改存为：%1").arg(path));
    }
    qCDebug(lcFiles) << "保存文件" << path;
    m_stopRequested.store(false);
    m_dropped.store(0);
    m_received.store(0);
    m_openedPart = path;
    m_writer.start(std::move(file));
    // Recording starts with the next packet that arrives after the request, not
    // with whatever arrives once the worker thread gets going.
    m_ringBase = m_ring ? m_ring->resetReader() : 0;
    m_recording.store(true);
    emit partOpened(path);
    emit recordingChanged();
    emit droppedPacketsChanged();
    emit statisticsChanged();
    start();
}

void FileSave::stopSaving()
{
    if (!isRunning()) {
        // Nothing is being recorded (or a failure already ended it): no "saved" tip.
        qCDebug(lcFiles) << "没有正在保存的文件";
        return;
    }
    if (m_stopRequested.load())
        return;   // already ending: the first request set where the recording ends
    // Everything that reached the ring until now belongs to the recording.
    m_stopAt.store(m_ring ? m_ring->pushedCount() : 0);
    m_stopRequested.store(true);
}

void FileSave::writeGathered()
{
    if (m_count == 0)
        return;
    const size_t bytes = size_t(m_count) * m_packetSize;
    m_pending.insert(m_pending.end(), m_frameBuffer.begin(), m_frameBuffer.begin() + ptrdiff_t(bytes));
    m_count = 0;
    if (m_pending.size() >= kHandOverBytes)
        handOver();
}

void FileSave::handOver()
{
    if (m_pending.empty())
        return;
    if (!m_writer.write(m_pending)) {
        // The disk is behind by more than the writer's queue: these frames are lost
        // to the recording, counted, and the ring is drained on as before.
        m_writerDropped += m_pending.size() / m_packetSize;
        m_pending.clear();
        return;
    }
    m_pending = m_writer.spareBuffer();
    m_pending.reserve(kHandOverBytes);
}

void FileSave::rollOver()
{
    handOver();
    ++m_partCounter;
    m_workCycleSum = 0.0;
    m_currentName = nextPartName(m_currentName, m_partCounter);
    // A part that cannot be opened ends the recording (through the writer's
    // failure) rather than losing its frames without a word.
    m_writer.openPart(m_currentName, m_partCounter);
    qCDebug(lcFiles) << "保存文件" << m_currentName;
}

void FileSave::updateDrops(bool announce)
{
    const uint64_t ringLost = m_ring ? m_ring->overrunCount(PacketRing::Recording) : 0;
    const uint64_t total = ringLost + m_writerDropped;
    m_received.store(m_taken + ringLost, std::memory_order_relaxed);
    if (total == m_dropped.load(std::memory_order_relaxed))
        return;
    m_dropped.store(total, std::memory_order_relaxed);
    post([this] { emit droppedPacketsChanged(); });
    if (announce && !m_dropAnnounced) {
        m_dropAnnounced = true;
        qCWarning(lcFiles) << "磁盘写入跟不上，录制丢弃数据包" << total;
        post([this] {
            emit sigRecordingDropping();
            tip(tr("磁盘写入跟不上，录制正在丢弃数据包（显示不受影响）"));
        });
    }
}

void FileSave::run()
{
    m_partCounter = 0;
    m_count = 0;
    m_workCycleSum = 0.0;
    m_taken = 0;
    m_writerDropped = 0;
    m_dropAnnounced = false;
    std::memset(m_header, 0, sizeof m_header);
    m_pending.clear();
    m_pending.reserve(kHandOverBytes);
    std::vector<uint8_t> packet(m_packetSize);

    bool stopping = false;
    bool frameComplete = false;
    Clock::time_point deadline;
    m_stopEnd.store(StopEnd::NotStopped);
    m_stopWaitAllowed.store(0.0);
    Clock::time_point nextStatistics = Clock::now() + kStatisticsPeriod;
    uint64_t takenFromRing = 0;

    while (m_running.load() && !m_writer.failed()) {
        const Clock::time_point now = Clock::now();
        if (!stopping && m_stopRequested.load()) {
            // The frame in progress gets one ping period to complete, at most 1 s.
            stopping = true;
            const double cycle = workCycleOf(m_header);
            const double wait = (std::isfinite(cycle) && cycle > 0.0) ? std::min<double>(cycle, kMaxStopWaitSeconds)
                                                                       : kMaxStopWaitSeconds;
            deadline = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
            m_stopWaitAllowed.store(std::chrono::duration<double>(deadline - now).count());
        }
        const uint64_t ringLost = m_ring ? m_ring->overrunCount(PacketRing::Recording) : 0;
        // Packets pushed before the stop request are all part of the recording.
        const uint64_t index = m_ringBase + takenFromRing + ringLost;
        const bool backlogDone = stopping && index >= m_stopAt.load();
        if (backlogDone && (m_count == 0 || frameComplete || now >= deadline)) {
            // What ended it: the wait running out counts first, so a stop that
            // waited the period out shows as such even when the frame was complete.
            m_stopEnd.store(m_count == 0       ? StopEnd::NothingInProgress
                            : now >= deadline ? StopEnd::WaitOver
                                              : StopEnd::FrameComplete);
            break;
        }
        if (now >= nextStatistics) {
            nextStatistics = now + kStatisticsPeriod;
            updateDrops(true);
            post([this] { emit statisticsChanged(); });
        }
        if (!m_ring || !m_ring->take(PacketRing::Recording, packet.data(), packet.size())) {
            // Only an empty ring is a reason to wait, and a short one. Whole frames
            // gathered so far go to the disk now, so little is at risk if the
            // program dies.
            handOver();
            std::this_thread::sleep_for(std::chrono::microseconds(kIdleSleepUs));
            continue;
        }
        ++takenFromRing;
        // `index` is this packet's number in the ring: it arrived after the stop
        // request when it is not below the count taken then (however late this
        // thread noticed the request).
        const bool afterStop = m_stopRequested.load() && index >= m_stopAt.load();
        const uint8_t* p = packet.data();
        if (frameSerialOf(p) != frameSerialOf(m_header)) {
            if (afterStop) {
                m_stopEnd.store(StopEnd::NextFrame);
                break;   // a frame that began after the stop is not recorded
            }
            writeGathered();
            const float cycle = workCycleOf(p);
            if (std::isfinite(cycle) && cycle > 0.0f)
                m_workCycleSum += double(cycle);
            if (m_workCycleSum > kPartSeconds)
                rollOver();
            m_count = 0;
            std::memcpy(m_header, p, sizeof m_header);
        }
        if (m_count == kFrameBufferPackets)
            writeGathered();   // a frame larger than the buffer is written out in pieces
        std::memcpy(m_frameBuffer.data() + size_t(m_count) * m_packetSize, p, m_packetSize);
        ++m_count;
        ++m_taken;
        frameComplete = endsFrame(p);
    }

    // The frame in progress is written too: complete, or all of it that came.
    if (!m_writer.failed())
        writeGathered();
    handOver();
    m_writer.finish();
    updateDrops(!m_writer.failed());
    const bool failed = m_writer.failed();
    const DbPartWriter::Failure failure = m_writer.failure();
    if (failed)
        qCDebug(lcFiles) << "保存文件失败" << failure.file << failure.reason;
    else
        qCDebug(lcFiles) << "保存文件完成" << m_currentName;
    m_recording.store(false);
    post([this, failed, failure] {
        if (failed) {
            tip(failure.diskFull ? tr("磁盘已满，保存数据失败：%1（%2）").arg(failure.file, failure.reason)
                                 : tr("保存数据失败：%1（%2）").arg(failure.file, failure.reason));
        } else {
            tip(tr("保存数据完成"));
        }
        if (m_info)
            m_info->f_setFileStatusNone();
        emit recordingChanged();
        emit statisticsChanged();
    });
    m_running.store(false);
}
