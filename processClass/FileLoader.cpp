#include "processClass/FileLoader.h"

#include "processClass/DrawingEngine.h"
#include "processClass/FileLogging.h"
#include "processClass/LocalFilePath.h"
#include "processClass/RowFromHeader.h"

#include <chrono>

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
    m_stop.store(false);

    const QString path = localFilePathFromUrl(filePath);
    auto reader = std::make_shared<FrameReader>();
    if (!reader->open(path)) {
        switch (reader->openError()) {
        case FrameReader::OpenError::Suffix:
            qCDebug(lcFiles) << "读取文件失败，文件后缀必须为DB 或XTF";
            emit sigloadProblem(tr("读取文件失败，文件后缀必须为DB 或XTF"));
            break;
        case FrameReader::OpenError::CannotOpen:
            qCDebug(lcFiles) << "Failed to open file:" << path;
            emit sigloadProblem(tr("打开文件失败：%1（%2）").arg(path, reader->fileError()));
            break;
        case FrameReader::OpenError::ShortXtfHeader:
            qCDebug(lcFiles) << "读xtf 文件失败，检查文件长度是否小于1024字节";
            emit sigloadProblem(tr("读取XTF文件失败，文件头不足1024字节：%1").arg(path));
            break;
        case FrameReader::OpenError::XtfHeaderRefused:
        case FrameReader::OpenError::None:
            qCDebug(lcFiles) << "打开解码器失败";
            emit sigloadProblem(tr("无法识别的XTF文件头：%1").arg(path));
            break;
        }
        return false;
    }
    m_thread = std::thread(&FileLoader::load, this, std::move(reader), path);
    return true;
}

bool FileLoader::handFrameOn(const FrameReader::Frame& frame)
{
    if (!m_engine) {
        qCDebug(lcFiles) << "绘图引擎未设置，不进行任何操作";
        return false;
    }
    // Only the frame's own bytes are handed over; a header asking for more rows
    // than the frame carries must not make the engine read past them.
    m_engine->addRow(rowFromHeader(frame.header, playbackSpeed(frame.header)), frame.data, frame.size);

    const auto limits = m_engine->pathOffLimits();
    emit sigsidescanPathOffLimits(limits.first, limits.second);
    emit sigpackageInfo(frame.header);
    ++m_frames;
    return true;
}

void FileLoader::load(std::shared_ptr<FrameReader> reader, QString path)
{
    m_frames = 0;
    reader->setStopFlag(&m_stop);
    FrameReader::Frame frame;
    qint64 chunks = reader->chunksRead();
    bool engineMissing = false;
    while (reader->next(frame)) {
        if (!handFrameOn(frame)) {
            engineMissing = true;
            break;
        }
        if (reader->chunksRead() != chunks) {
            chunks = reader->chunksRead();
            if (const int pause = m_chunkPauseMs.load(); pause > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
    }
    if (!m_stop.load() && !engineMissing)
        tellProblems(*reader, path);
    emit sigloadFinished(m_frames);
}

void FileLoader::tellProblems(const FrameReader& reader, const QString& path)
{
    const FrameReader::Counts& c = reader.counts();
    if (reader.failed())
        problem(tr("读取文件失败：%1（%2）").arg(path, reader.error()));
    if (!reader.isXtf()) {
        if (c.trailingBytes > 0)
            problem(tr("文件末尾的数据包不完整，已忽略 %1 字节：%2").arg(c.trailingBytes).arg(path));
        if (c.badRecords > 0)
            problem(tr("%1 个数据包无法识别，已跳过：%2").arg(c.badRecords).arg(path));
        if (m_frames == 0 && !reader.failed())
            problem(tr("文件中没有可显示的声纳数据：%1").arg(path));
        return;
    }
    if (c.damagedHeaders > 0)
        problem(tr("XTF文件中有 %1 个损坏的记录头（不是以0xFACE开头或长度无效），已跳过，第一个在第 %2 字节处：%3")
                    .arg(c.damagedHeaders)
                    .arg(c.firstDamageAt)
                    .arg(path));
    if (c.oversizeRecords > 0)
        problem(tr("%1 个XTF声纳记录超过 %2 字节，已跳过：%3")
                    .arg(c.oversizeRecords)
                    .arg(FrameReader::maxRecordBytes())
                    .arg(path));
    if (c.cutAt >= 0 && c.cutSize == 0)
        problem(tr("XTF文件在第 %1 字节处被截断：%2").arg(c.cutAt).arg(path));
    else if (c.cutAt >= 0)
        problem(tr("XTF文件第 %1 字节处的记录损坏：记录长度无效（%2 字节），超出文件末尾，文件在此被截断：%3")
                    .arg(c.cutAt)
                    .arg(c.cutSize)
                    .arg(path));
    if (c.badRecords > 0)
        problem(tr("%1 个XTF声纳记录无法解码，已跳过：%2").arg(c.badRecords).arg(path));
    if (m_frames == 0 && !reader.failed() && c.cutAt < 0 && c.damagedHeaders == 0)
        problem(tr("XTF文件中没有侧扫数据，无可显示的内容：%1").arg(path));
}
