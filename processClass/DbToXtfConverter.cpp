#include "processClass/DbToXtfConverter.h"

#include "processClass/DbPartWriter.h"
#include "processClass/FileLogging.h"
#include "processClass/FrameAssembler.h"
#include "processClass/XtfEncoder.h"
#include "sdk/packageInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// Records are gathered into blocks of about a megabyte (small enough to stay in
// cache between encoding and writing) and written by a thread of their own, so
// that reading and encoding go on while the file system copies a block.
constexpr size_t kOutputBlock = 1u << 20;
constexpr size_t kWriterQueueBytes = 4u << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("DbToXtfConverter", text);
}

} // namespace

QString DbToXtfConverter::outputPathFor(const QString& inputPath)
{
    const int dot = inputPath.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? inputPath : inputPath.left(dot)) + QStringLiteral(".xtf");
}

DbToXtfConverter::Report DbToXtfConverter::run(const QString& inputPath, const QString& outputPath,
                                               const std::atomic<bool>& keepGoing, const Progress& progress)
{
    Report report;
    const qint64 P = ZkSideScanSDK::packetSize;

    QFile in(inputPath);
    if (!in.open(QIODevice::ReadOnly)) {
        qCDebug(lcFiles) << "Failed to open file:" << inputPath;
        report.error = tr("打开文件失败：%1（%2）").arg(inputPath, in.errorString());
        return report;
    }

    std::vector<uint8_t> firstPacket(static_cast<size_t>(P));
    auto assembler = std::make_unique<FrameAssembler>();
    const qint64 first = in.read(reinterpret_cast<char*>(firstPacket.data()), P);

    XtfEncoder encoder;
    XtfConfig config;
    config.sonarName.clear();
    config.fileName = "output.xtf";
    config.channels = 2;
    config.samplesPerChannel = 2048;
    config.bytesPerSample = 1;
    config.portFrequency = 500000.0f;
    config.starboardFrequency = 500000.0f;
    config.downFrequency = 200000.0f;
    config.furtherValue = 100.0f;
    if (!XtfEncoder::configFromDbPacket(config, firstPacket.data(), size_t(std::max<qint64>(first, 0)),
                                        inputPath.toStdString())
        || !encoder.open(config)) {
        report.error = tr("无法转换：文件的第一个数据包不是8位声纳数据：%1").arg(inputPath);
        return report;
    }

    const qint64 size = in.size();
    if (!in.seek(0)) {
        qCDebug(lcFiles) << "重置文件指针失败!";
        report.error = tr("读取文件失败：%1（%2）").arg(inputPath, in.errorString());
        return report;
    }

    // An input named *.xtf would be exported onto itself.
    if (QFileInfo(inputPath).absoluteFilePath().compare(QFileInfo(outputPath).absoluteFilePath(),
                                                        Qt::CaseInsensitive) == 0) {
        report.error = tr("输出文件与输入文件相同：%1").arg(outputPath);
        return report;
    }
    auto outFile = std::make_unique<QFile>(outputPath);
    if (!outFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qCDebug(lcFiles) << "保存文件失败" << outputPath;
        report.error = tr("无法写入文件：%1（%2）").arg(outputPath, outFile->errorString());
        return report;
    }
    const XtfResult fileHeader = encoder.fileHeader();
    if (!fileHeader.ok) {
        qCDebug(lcFiles) << fileHeader.error.c_str();
        report.error = QString::fromStdString(fileHeader.error);
        return report;
    }

    DbPartWriter writer(1, kWriterQueueBytes);
    writer.start(std::move(outFile));
    const size_t blockCapacity = kOutputBlock + 2 * size_t(ZkSideScanSDK::kFramePackets) * size_t(P);
    auto freshBlock = [&] {
        ByteBlock block = writer.spareBuffer();
        block.reserve(blockCapacity);
        return block;
    };
    ByteBlock pending = freshBlock();
    pending.assign(fileHeader.data.begin(), fileHeader.data.end());
    auto flushPending = [&]() -> bool {
        if (!pending.empty()) {
            writer.write(std::move(pending));
            pending = freshBlock();
        }
        return !writer.failed();
    };
    auto writeFailed = [&] {
        writer.finish();
        qCDebug(lcFiles) << "保存文件失败" << writer.failure();
        report.error = tr("无法写入文件：%1（%2）").arg(outputPath, writer.failureReason());
        return report;
    };

    uint8_t header[sizeof(packageInfo)];
    qint64 consumed = 0;
    bool exhausted = false;
    std::vector<uint8_t> chunk(size_t(kReadPackets) * size_t(P));
    while (keepGoing.load()) {
        const qint64 got = in.read(reinterpret_cast<char*>(chunk.data()), qint64(chunk.size()));
        if (got < 0) {
            report.error = tr("读取文件失败：%1（%2）").arg(inputPath, in.errorString());
            return report;
        }
        if (got < P) {
            report.trailingBytes = got;
            exhausted = true;
            break;
        }
        const qint64 packets = got / P;
        report.trailingBytes = got % P;
        for (qint64 i = 0; i < packets; ++i) {
            if (!keepGoing.load())
                break;
            consumed += P;
            const int result = assembler->addPacket(chunk.data() + i * P, size_t(P));
            if (result == FrameAssembler::Dropped) {
                qCDebug(lcFiles) << "数据位宽错误，什么也不做，正常情况不会进入这个判断";
                ++report.badPackets;
                continue;
            }
            if (result != FrameAssembler::FrameComplete)
                continue;

            std::memset(header, 0, sizeof header);
            const uint8_t* frameData = nullptr;   // valid until the next packet is added
            const size_t taken = assembler->viewFrame(header, &frameData);
            packageInfo h;
            std::memcpy(&h, header, sizeof h);
            // The record size comes from range and resolution; it may never reach
            // past the data taken, and a resolution that cannot divide gives no frame.
            if (!std::isfinite(h.distReso) || h.distReso <= 0.0f) {
                qCWarning(lcFiles).noquote() << "Dropped frame:" << "invalid distReso" << h.distReso;
                ++report.framesDropped;
            } else {
                const double samples = std::floor((1.0 / double(h.distReso)) * double(h.maxDist));
                double bytes = samples * double(h.numPerRow);
                if (!(bytes >= 0.0))
                    bytes = 0.0;
                if (bytes > double(taken))
                    bytes = double(taken);
                const std::string refused = encoder.appendFrame({header, frameData, int32_t(bytes)}, pending);
                if (!refused.empty()) {
                    qCWarning(lcFiles).noquote() << "Dropped frame:" << refused.c_str();
                    ++report.framesDropped;
                } else {
                    if (pending.size() >= kOutputBlock && !flushPending())
                        return writeFailed();
                    ++report.framesWritten;
                }
            }
            if (progress && size > 0)
                progress(std::min(1.0, double(consumed) / double(size)));
        }
        if (got < qint64(chunk.size()) && in.atEnd()) {
            exhausted = true;
            break;
        }
    }

    encoder.close();
    if (!flushPending())
        return writeFailed();
    writer.finish();
    if (writer.failed())
        return writeFailed();
    in.close();

    if (!exhausted) {
        report.stopped = true;
        return report;
    }
    report.ok = true;
    if (progress)
        progress(1.0);
    return report;
}
