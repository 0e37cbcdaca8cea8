/*
 * Plays a recorded DB or XTF file into the drawing engine on a loading thread. startLoad ends any
 * earlier load, checks the suffix, opens the file and picks the loop: loadDb assembles packets
 * into frames, loadXtf walks records and decodes the sonar ones. Both pass each finished frame to
 * handFrameOn, which adds the row, emits the progress signals from the loading thread and counts
 * it in m_frames. m_stop is the shared stop request, and sigloadFinished closes both loops however
 * they end.
 */
#include "processClass/FileLoader.h"

#include "processClass/DrawingEngine.h"
#include "processClass/FileLogging.h"
#include "processClass/FrameAssembler.h"
#include "processClass/LocalFilePath.h"
#include "processClass/ScanRow.h"
#include "processClass/XtfRecords.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <vector>

using ZkSideScanSDK::packageInfo;

FileLoader::FileLoader(DrawingEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine)
{
}

FileLoader::~FileLoader()
{
    stop();
}

void FileLoader::stop()
{
    // Both loops test this flag between steps, so the join waits for the step in hand, including a
    // pause between chunks.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

void FileLoader::waitForFinished()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FileLoader::problem(const QString& msg)
{
    qCWarning(lcFiles) << msg;
    emit sigloadProblem(msg);
}

bool FileLoader::startLoad(QString filePath)
{
    stop();
    // Lowered only after the old thread is joined; lowering it earlier could let that thread miss
    // the request and keep adding rows.
    m_stop.store(false);

    const QString path = localFilePathFromUrl(filePath);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("db") && suffix != QLatin1String("xtf")) {
        qCDebug(lcFiles) << "读取文件失败，文件后缀必须为DB 或XTF";
        emit sigloadProblem(tr("读取文件失败，文件后缀必须为DB 或XTF"));
        return false;
    }

    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qCDebug(lcFiles) << "Failed to open file:" << path;
        emit sigloadProblem(tr("打开文件失败：%1（%2）").arg(path, file->errorString()));
        return false;
    }

    if (suffix == QLatin1String("db")) {
        m_thread = std::thread(&FileLoader::loadDb, this, std::move(file), path);
        return true;
    }

    // Read before the thread starts, so a bad header is refused through the return value. It also
    // leaves the file positioned at the first record, where loadXtf begins.
    uint8_t header[Xtf::kFileHeaderSize];
    if (file->read(reinterpret_cast<char*>(header), sizeof header) != qint64(sizeof header)) {
        qCDebug(lcFiles) << "读xtf 文件失败，检查文件长度是否小于1024字节";
        emit sigloadProblem(tr("读取XTF文件失败，文件头不足1024字节：%1").arg(path));
        return false;
    }
    XtfDecoder decoder;
    if (!decoder.open(header, sizeof header)) {
        qCDebug(lcFiles) << "打开解码器失败";
        emit sigloadProblem(tr("无法识别的XTF文件头：%1").arg(path));
        return false;
    }
    m_thread = std::thread(&FileLoader::loadXtf, this, std::move(file), path, decoder);
    return true;
}

// Returns false only when there is no engine, which both loops take as the reason to end the load.
bool FileLoader::handFrameOn(const uint8_t* headerBytes, const uint8_t* data, size_t bytes)
{
    if (!m_engine) {
        qCDebug(lcFiles) << "绘图引擎未设置，不进行任何操作";
        return false;
    }
    packageInfo h;
    std::memcpy(&h, headerBytes, sizeof h);

    ScanRow row;
    row.frameNumber = h.frameSerialNum;
    row.rowStride = h.numPerRow;
    // Clamped while still unsigned, as a large height would turn negative in int32_t:
    // 3,000,000,000 becomes 2,147,483,647. addRow then lowers the count to the samples present in
    // `bytes`.
    row.sampleCount = int32_t(std::min<uint32_t>(h.dataHeight, INT32_MAX));
    row.range = double(h.maxDist);
    row.rangeResolution = double(h.distReso);
    // Files keep the recorded speed; a stationary or missing speed still has to
    // move the waterfall on.
    row.speed = h.speed > 0.001f ? double(h.speed) : 1.0;
    row.longitude = h.longitude;
    row.latitude = h.latitude;
    row.heading = double(h.direction);
    row.yaw = double(h.yaw);
    row.pingPeriod = double(h.workCycle);
    m_engine->addRow(row, data, bytes);

    // Read after addRow, so the limits sent out already take in the new row.
    const auto limits = m_engine->pathOffLimits();
    emit sigsidescanPathOffLimits(limits.first, limits.second);
    emit sigpackageInfo(h);
    ++m_frames;
    return true;
}

void FileLoader::loadDb(std::shared_ptr<QFile> file, QString path)
{
    m_frames = 0;
    const size_t P = size_t(ZkSideScanSDK::packetSize);
    // Holds a whole number of packets, so full reads never split one. A frame may still span two
    // chunks, which is why the assembler lives outside the loop.
    std::vector<uint8_t> chunk(size_t(kChunkPackets) * P);
    auto assembler = std::make_unique<FrameAssembler>();
    std::vector<uint8_t> frameData(assembler->frameBufferSize());
    uint8_t header[sizeof(packageInfo)];
    qint64 badPackets = 0;
    qint64 trailing = 0;
    bool engineMissing = false;

    while (!m_stop.load()) {
        const qint64 got = file->read(reinterpret_cast<char*>(chunk.data()), qint64(chunk.size()));
        if (got < 0) {
            problem(tr("读取文件失败：%1（%2）").arg(path, file->errorString()));
            break;
        }
        if (got == 0)
            break;
        // Only whole packets are used: a last read of 2 * P + 10 bytes gives 2 packets and 10
        // trailing bytes. Each read overwrites the remainder, so the one reported belongs to the
        // last read that returned data.
        const size_t packets = size_t(got) / P;
        trailing = got % qint64(P);
        for (size_t i = 0; i < packets && !m_stop.load(); ++i) {
            const int result = assembler->addPacket(chunk.data() + i * P, P);
            if (result == FrameAssembler::Dropped) {
                qCDebug(lcFiles) << "数据位宽错误，什么也不做，正常情况不会进入这个判断";
                ++badPackets;
            } else if (result == FrameAssembler::FrameComplete) {
                std::memset(header, 0, sizeof header);
                const size_t bytes = assembler->takeFrame(header, frameData.data());
                if (!handFrameOn(header, frameData.data(), bytes)) {
                    engineMissing = true;
                    break;
                }
            }
        }
        // The break above leaves only the packet loop; this one ends the reading.
        if (engineMissing)
            break;
        if (const int pause = m_chunkPauseMs.load(); pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    file->close();

    // After a requested stop the rest of the file was not examined, so these closing notices are
    // left out.
    if (!m_stop.load() && !engineMissing) {
        if (trailing > 0)
            problem(tr("文件末尾的数据包不完整，已忽略 %1 字节：%2").arg(trailing).arg(path));
        if (badPackets > 0)
            problem(tr("%1 个数据包无法识别，已跳过：%2").arg(badPackets).arg(path));
        if (m_frames == 0)
            problem(tr("文件中没有可显示的声纳数据：%1").arg(path));
    }
    emit sigloadFinished(m_frames);
}

void FileLoader::loadXtf(std::shared_ptr<QFile> file, QString path, XtfDecoder decoder)
{
    m_frames = 0;
    // One buffer takes the record's header and then its body right behind it, so decodePing gets
    // the record in one piece.
    const qint64 capacity = qint64(ZkSideScanSDK::kFramePackets) * ZkSideScanSDK::packetSize;
    std::vector<uint8_t> packet(static_cast<size_t>(capacity));
    const qint64 fileSize = file->size();
    qint64 decodeFailures = 0;
    bool stopped = false;   // ended by a bad record or a missing engine

    while (!m_stop.load() && !file->atEnd()) {
        // Kept because the reads below move the position, while skipping and the messages count
        // from the start of the record.
        const qint64 pos = file->pos();
        const qint64 got = file->read(reinterpret_cast<char*>(packet.data()), Xtf::kPacketHeaderSize);
        if (got < Xtf::kPacketHeaderSize) {
            qCDebug(lcFiles) << "读取xtf 通用数据包头失败，文件已读取完毕或者剩余数据不足";
            if (got != 0) {
                problem(tr("XTF文件在第 %1 字节处被截断：%2").arg(pos).arg(path));
                stopped = true;
            }
            break;
        }
        uint16_t magic;
        std::memcpy(&magic, packet.data(), sizeof magic);
        if (magic != Xtf::kMagicNumber) {
            qCDebug(lcFiles) << "数据包读取异常，第一个数据包的包头不是0xFACE";
            problem(tr("XTF文件第 %1 字节处的记录损坏（不是以0xFACE开头）：%2").arg(pos).arg(path));
            stopped = true;
            break;
        }
        uint32_t size;
        std::memcpy(&size, packet.data() + 10, sizeof size);
        // The size counts from the start of the record, header included: a record at 5000 with
        // size 2000 is followed by one at 7000. A size of 0 would seek back to the same record
        // forever, and the file size is compared explicitly because a seek past the end can
        // succeed.
        if (packet[2] != Xtf::kHeaderTypeSonar) {
            qCDebug(lcFiles) << "不是侧扫数据包，跳过";
            // A record shorter than its own header or reaching past the end of the
            // file cannot be skipped safely.
            if (size < uint32_t(Xtf::kPacketHeaderSize) || pos + qint64(size) > fileSize
                || !file->seek(pos + qint64(size))) {
                qCDebug(lcFiles) << "Error: Failed to skip non-sonar packet. File corrupted? Stopping.";
                problem(tr("XTF文件第 %1 字节处的记录损坏：%2").arg(pos).arg(path));
                stopped = true;
                break;
            }
            continue;
        }
        // The lower bound keeps `rest` from going negative, and the upper one keeps the read
        // inside the buffer; a size equal to the capacity is refused too.
        if (size < uint32_t(Xtf::kPacketHeaderSize) || qint64(size) >= capacity) {
            qCDebug(lcFiles).nospace() << "Error: Invalid packet size (" << size << ") at pos " << pos << ". Stopping.";
            problem(tr("XTF文件第 %1 字节处的记录长度无效（%2 字节）：%3").arg(pos).arg(size).arg(path));
            stopped = true;
            break;
        }
        const qint64 rest = qint64(size) - Xtf::kPacketHeaderSize;
        if (file->read(reinterpret_cast<char*>(packet.data()) + Xtf::kPacketHeaderSize, rest) != rest) {
            qCDebug(lcFiles) << "读xtf 文件失败，未读取到足够一个数据据包的大小";
            problem(tr("XTF文件在第 %1 字节处被截断：%2").arg(pos).arg(path));
            stopped = true;
            break;
        }
        const XtfResult block = decoder.decodePing(packet.data(), size);
        if (!block.ok) {
            qCWarning(lcFiles) << "[Decode Warning]" << block.error.c_str();
            // The whole record has been read by now, so the file already stands at the next one
            // and loading can go on.
            ++decodeFailures;
            continue;
        }
        // The block is a packageInfo followed by the samples. A shorter one would make the size
        // subtraction below wrap around and the header copy read past its end.
        if (block.data.size() < sizeof(packageInfo)) {
            qCWarning(lcFiles) << "[Decode Warning] Valid packet but data too small for packageInfo.";
            continue;
        }
        if (!handFrameOn(block.data.data(), block.data.data() + sizeof(packageInfo),
                         block.data.size() - sizeof(packageInfo))) {
            stopped = true;
            break;
        }
    }
    file->close();

    if (!m_stop.load()) {
        if (decodeFailures > 0)
            problem(tr("%1 个XTF声纳记录无法解码，已跳过：%2").arg(decodeFailures).arg(path));
        // A load cut short by a bad record has already reported that, so it does not also claim
        // that the file holds no sidescan data.
        if (m_frames == 0 && !stopped)
            problem(tr("XTF文件中没有侧扫数据，无可显示的内容：%1").arg(path));
    }
    emit sigloadFinished(m_frames);
}
