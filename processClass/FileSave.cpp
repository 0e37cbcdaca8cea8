#include "processClass/FileSave.h"

#include "netClass/PacketRing.h"
#include "processClass/FileLogging.h"
#include "processClass/LocalFilePath.h"
#include "sdk/packageInfo.h"
#include "showClass/InformationCenter.h"

#include <QFile>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kFrameSerialOffset = 20;
constexpr size_t kWorkCycleOffset = 109;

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

bool FileSave::openPart(const QString& name, QString* error)
{
    // QFile opens Unicode names natively and lets other processes read the file
    // while it grows. Unbuffered: each frame is one write, and a failure shows at
    // that write rather than at some later flush.
    auto file = std::make_unique<QFile>(name);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = file->errorString();
        m_file.reset();
        return false;
    }
    m_file = std::move(file);
    return true;
}

void FileSave::startSaving(QString inFileName)
{
    const QString path = localFilePathFromUrl(inFileName);
    // A recording still running is ended first, its part closed, so the stream is
    // never touched by two threads.
    stop();
    m_file.reset();

    QString error;
    m_currentName = path;
    if (!openPart(path, &error)) {
        qCDebug(lcFiles) << "保存文件失败" << path << error;
        if (m_info)
            emit m_info->sigTipsCMD(tr("保存数据失败：%1（%2）").arg(path, error));
        return;
    }
    if (m_info) {
        m_info->f_setFileStatusSaving();
        emit m_info->sigTipsCMD(tr("保存数据：") + path);
    }
    qCDebug(lcFiles) << "保存文件" << path;
    // Recording starts with the next packet that arrives after the request, not
    // with whatever arrives once the worker thread gets going.
    if (m_ring)
        m_ring->resetReader();
    start();
}

void FileSave::stopSaving()
{
    stop();
    m_file.reset();
    if (m_info)
        emit m_info->sigTipsCMD(tr("保存数据完成"));
}

void FileSave::fail(const QString& what)
{
    const QString name = m_file ? m_file->fileName() : m_currentName;
    qCDebug(lcFiles) << "保存文件失败" << name << what;
    if (m_info)
        emit m_info->sigTipsCMD(tr("保存数据失败：%1（%2）").arg(name, what));
    m_running.store(false);
}

bool FileSave::writeGathered()
{
    if (m_count == 0)
        return true;
    if (!m_file) {
        fail(tr("文件未打开"));
        return false;
    }
    const qint64 bytes = qint64(m_count) * m_packetSize;
    const qint64 before = m_file->pos();
    const qint64 written = m_file->write(reinterpret_cast<const char*>(m_frameBuffer.data()), bytes);
    if (written != bytes) {
        const QString why = m_file->errorString();
        // Keep the part ending on a whole frame so readers see no torn packet.
        m_file->resize(before);
        fail(why);
        return false;
    }
    m_count = 0;
    return true;
}

bool FileSave::rollOver()
{
    if (m_file)
        m_file->close();
    ++m_partCounter;
    m_workCycleSum = 0.0;
    m_currentName = nextPartName(m_currentName, m_partCounter);
    QString error;
    if (!openPart(m_currentName, &error)) {
        // Going on would lose every frame of this part without a word.
        fail(error);
        return false;
    }
    qCDebug(lcFiles) << "保存文件" << m_currentName;
    return true;
}

void FileSave::run()
{
    m_partCounter = 0;
    m_count = 0;
    m_workCycleSum = 0.0;
    std::memset(m_header, 0, sizeof m_header);
    std::vector<uint8_t> packet(m_packetSize);

    while (m_running.load()) {
        if (!m_ring || !m_ring->take(PacketRing::Recording, packet.data(), packet.size())) {
            // Only an empty ring is a reason to wait: at 20,000 packets/s the 200
            // slots last 10 ms.
            msleep(1);
            continue;
        }
        const uint8_t* p = packet.data();
        if (frameSerialOf(p) != frameSerialOf(m_header)) {
            if (!writeGathered())
                break;
            const float cycle = workCycleOf(p);
            if (std::isfinite(cycle) && cycle > 0.0f)
                m_workCycleSum += double(cycle);
            if (m_workCycleSum > kPartSeconds && !rollOver())
                break;
            m_count = 0;
            std::memcpy(m_header, p, sizeof m_header);
        }
        if (m_count == kFrameBufferPackets && !writeGathered())
            break;   // a frame larger than the buffer is written out in pieces
        std::memcpy(m_frameBuffer.data() + size_t(m_count) * m_packetSize, p, m_packetSize);
        ++m_count;
    }

    if (m_file)
        m_file->close();
    if (m_info)
        m_info->f_setFileStatusNone();
}
