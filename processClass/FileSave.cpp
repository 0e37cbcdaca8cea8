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
#include <thread>
#include <cstring>

namespace {

constexpr size_t kFrameSerialOffset = 20;
constexpr size_t kWorkCycleOffset = 109;
constexpr int kIdleSleepUs = 200;
constexpr size_t kHandOverBytes = 256u << 10;
// While recording, the receiver waits this long for the recorder before it drops
// the recorder's oldest packet. The ring's 200 slots last only 10 ms at 20,000
// packets/s, less than the recorder may be kept off a busy core; meanwhile the
// receiver's socket buffer (megabytes) holds what keeps arriving.
constexpr int kRecorderWriterWaitMs = 50;

uint32_t frameSerialOf(const uint8_t* packet)
{
    uint32_t v;
    std::memcpy(&v, packet + kFrameSerialOffset, sizeof v);
    return v;
}

float workCycleOf(const uint8_t* packet)
{
    float v;
    std::memcpy(&v, packet + kWorkCycleOffset, sizeof v);
    return v;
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
    init();
}

FileSave::~FileSave()
{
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
    if (n <= 1)
        return current.left(current.size() - 3) + QStringLiteral("_1.DB");
    // Up to and including the "_" added at the first rollover.
    return current.left(current.lastIndexOf(QLatin1Char('_')) + 1) + QString::number(n) + QStringLiteral(".DB");
}

void FileSave::startSaving(QString inFileName)
{
    const QString wanted = localFilePathFromUrl(inFileName);
    // An existing recording is never overwritten: the next free name is taken
    // and the operator told which.
    const QString path = RecordingName::freePath(wanted);
    // A recording still running is ended first, its part closed, so no part is
    // written by two recordings.
    stop();

    // QFile opens Unicode names natively and lets other processes read the file
    // while it grows. Unbuffered: a failing write shows at that write.
    m_currentName = path;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qCDebug(lcFiles) << "保存文件失败" << path << file->errorString();
        if (m_info)
            emit m_info->sigTipsCMD(tr("保存数据失败：%1（%2）").arg(path, file->errorString()));
        return;
    }
    if (m_info) {
        m_info->f_setFileStatusSaving();
        emit m_info->sigTipsCMD(tr("保存数据：") + path);
        // Last, so the footer shows it.
        if (path != wanted)
            emit m_info->sigTipsCMD(tr("已有同名录制，未覆盖，改存为：%1").arg(path));
    }
    qCDebug(lcFiles) << "保存文件" << path;
    m_writer.start(std::move(file));
    // Recording starts with the next packet that arrives after the request, not
    // with whatever arrives once the worker thread gets going.
    if (m_ring) {
        m_ring->resetReader();
        m_ring->setMaxWriterWait(PacketRing::Recording, kRecorderWriterWaitMs);
    }
    start();
}

void FileSave::stopSaving()
{
    stop();
    if (m_info)
        emit m_info->sigTipsCMD(tr("保存数据完成"));
}

void FileSave::fail(const QString& what)
{
    qCDebug(lcFiles) << "保存文件失败" << what;
    if (m_info)
        emit m_info->sigTipsCMD(tr("保存数据失败：%1").arg(what));
    m_running.store(false);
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
    m_writer.write(std::move(m_pending));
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
    m_writer.openPart(m_currentName);
    qCDebug(lcFiles) << "保存文件" << m_currentName;
}

void FileSave::run()
{
    m_partCounter = 0;
    m_count = 0;
    m_workCycleSum = 0.0;
    std::memset(m_header, 0, sizeof m_header);
    m_pending.clear();
    m_pending.reserve(kHandOverBytes);
    std::vector<uint8_t> packet(m_packetSize);

    while (m_running.load()) {
        if (m_writer.failed()) {
            fail(m_writer.failure());
            break;
        }
        if (!m_ring || !m_ring->take(PacketRing::Recording, packet.data(), packet.size())) {
            // Only an empty ring is a reason to wait, and a short one: at 20,000
            // packets/s the 200 slots last 10 ms, and a receiver that was held up
            // pushes its backlog in a burst. Whole frames gathered so far go to
            // the disk now, so little is at risk if the program dies.
            handOver();
            std::this_thread::sleep_for(std::chrono::microseconds(kIdleSleepUs));
            continue;
        }
        const uint8_t* p = packet.data();
        if (frameSerialOf(p) != frameSerialOf(m_header)) {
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
    }

    // The frame being gathered is not written: it may be incomplete.
    handOver();
    const bool failedBefore = m_writer.failed();
    m_writer.finish();
    if (!failedBefore && m_writer.failed())
        fail(m_writer.failure());
    // Nobody takes the recording packets any more: the receiver must not wait for them.
    if (m_ring)
        m_ring->setMaxWriterWait(PacketRing::Recording, 0);
    if (m_info)
        m_info->f_setFileStatusNone();
}
