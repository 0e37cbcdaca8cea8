#include "processClass/DbToXtfConverter.h"

#include "processClass/SafeFile.h"
#include "processClass/ByteBlock.h"
#include "processClass/FileLogging.h"
#include "processClass/FrameAssembler.h"
#include "processClass/RowFromHeader.h"
#include "processClass/XtfEncoder.h"
#include "sdk/packageInfo.h"
#include "survey/BottomDetector.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// Records are gathered into blocks of about a megabyte, small enough to stay in
// cache between encoding and writing.
constexpr size_t kOutputBlock = 1u << 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("DbToXtfConverter", text);
}

// The navigation model of a DB file: the headers of its frames (the first packet
// of each), read ahead of the conversion. False when the file cannot be read.
bool readNavigation(const QString& path, NavigationModel& model, const std::atomic<bool>& keepGoing)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const qint64 P = ZkSideScanSDK::packetSize;
    std::vector<char> chunk(size_t(P) * DbToXtfConverter::kReadPackets * 8);
    bool haveLast = false;
    uint32_t lastFrame = 0;
    for (;;) {
        if (!keepGoing.load())
            return false;
        const qint64 got = in.read(chunk.data(), qint64(chunk.size()));
        if (got <= 0)
            return got == 0;
        for (qint64 at = 0; at + P <= got; at += P) {
            packageInfo h;
            std::memcpy(&h, chunk.data() + at, sizeof h);
            if (haveLast && h.frameSerialNum == lastFrame)
                continue;
            haveLast = true;
            lastFrame = h.frameSerialNum;
            model.add(rawNavigationOf(h), double(h.workCycle));
        }
        if (got % P != 0)
            return true;
    }
}

// Places one frame through the model: its ship position becomes the antenna's at
// the ping's time and its course the track's, and `sensor` the sonar. A frame
// without a reception time keeps its recorded stamp (false); one the model cannot
// place (a gap) has no position.
bool placeFrame(const NavigationModel& model, packageInfo& h, XtfSensorPose& sensor)
{
    const RawNavigation raw = rawNavigationOf(h);
    if (raw.pingTimeUs <= 0)
        return false;
    const NavigationModel::Pose pose = model.poseAt(double(raw.pingTimeUs) * 1e-6, raw.heading, raw.source, raw.altitude);
    if (!pose.ok) {
        h.latitude = h.longitude = std::numeric_limits<double>::quiet_NaN();
        return false;
    }
    if (raw.source != RawNavigation::Source::Sensor) {
        h.latitude = pose.antennaLatitude;
        h.longitude = pose.antennaLongitude;
        if (std::isfinite(pose.course))
            h.direction = float(pose.course);
    }
    sensor.latitude = pose.latitude;
    sensor.longitude = pose.longitude;
    sensor.heading = pose.heading;
    if (model.settings().towed) {
        sensor.layback = pose.layback;
        sensor.cableOut = model.settings().cableOut;
        if (pose.depth > 0.0)
            sensor.depth = pose.depth;
    }
    return true;
}

// One conversion's state shared by its threads. Segment i covers the packets
// from the first frame start at or after packet i x segmentPackets up to the
// first frame start at or after packet (i + 1) x segmentPackets, where a frame
// start is a packet that FrameAssembler::beginsFrame says starts afresh, after
// another packet that is also at or past that mark. Each thread takes the next
// segment, finds its start, assembles frames until the next segment's start
// and hands that packet to its assembler for the frame it closes.
//
// Finished blocks of records are queued by segment. Whichever thread finds the
// file free writes the queue in input order: the head segment's blocks as they
// come, then the next segment once the head is complete. So no thread waits for
// another to write, and a later segment's blocks wait in memory only until the
// segments before it are done.
class Conversion
{
public:
    struct Counts {
        qint64 framesWritten = 0;
        qint64 framesDropped = 0;
        qint64 badPackets = 0;
        void add(const Counts& c)
        {
            framesWritten += c.framesWritten;
            framesDropped += c.framesDropped;
            badPackets += c.badPackets;
        }
    };

    Conversion(const QString& inputPath, qint64 packets, qint64 size, int segmentPackets,
               const XtfConfig& config, const std::atomic<bool>& keepGoing,
               const DbToXtfConverter::Progress& progress, QFile& out)
        : m_inputPath(inputPath)
        , m_packets(packets)
        , m_size(size)
        , m_segmentPackets(std::max(1, segmentPackets))
        , m_segments((packets + m_segmentPackets - 1) / m_segmentPackets)
        , m_config(config)
        , m_keepGoing(keepGoing)
        , m_progress(progress)
        , m_out(out)
        , m_lastSegment(m_segments - 1)
    {
    }

    qint64 segments() const { return m_segments; }
    // The model every frame is placed through (read by both threads, never changed
    // while they run); null: frames keep their recorded stamps.
    void setNavigation(const NavigationModel* model) { m_navigation = model; }
    void work();
    // Writes whatever is ready in order; also called once more after the threads.
    void drain();

    // After every thread has returned:
    const Counts& counts() const { return m_counts; }
    bool stopped() const { return m_stopped.load(); }
    const QString& error() const { return m_error; }
    bool writeFailed() const { return m_writeFailed.load(); }

private:
    struct Segment {
        qint64 index = 0;
        ByteBlock pending;
        Counts counts;
        qint64 unreported = 0;   // packets assembled since progress last counted them
    };
    struct Queued {
        std::deque<ByteBlock> blocks;
        bool complete = false;
        Counts counts;
    };

    bool convertSegment(Segment& segment, QFile& in, XtfEncoder& encoder, std::vector<uint8_t>& chunk,
                        FrameAssembler& assembler);
    void encodeFrame(Segment& segment, XtfEncoder& encoder, const FrameAssembler& assembler);
    void publish(Segment& segment, bool complete);
    bool writable() const;   // m_lock held
    bool mayStart(qint64 segment);
    void reportProgress(Segment& segment);
    void fail(const QString& why);
    bool ending() const { return m_abort.load() || !m_keepGoing.load(); }
    ByteBlock freshBlock();

    // Segments that may be converted ahead of the one being written; what they
    // hold waits in memory (about 1.6 MB of records a segment).
    static constexpr qint64 kSegmentsAhead = 3;

    const QString m_inputPath;
    const NavigationModel* m_navigation = nullptr;
    const qint64 m_packets;
    const qint64 m_size;
    const qint64 m_segmentPackets;
    const qint64 m_segments;
    const XtfConfig m_config;
    const std::atomic<bool>& m_keepGoing;
    const DbToXtfConverter::Progress& m_progress;
    QFile& m_out;                          // written only by the holder of m_writing

    std::atomic<qint64> m_nextSegment{0};
    std::atomic<qint64> m_lastSegment;     // segments after it are empty: one ran to the end
    std::atomic<qint64> m_bytesDone{0};    // for progress: packets assembled, each counted once
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_writeFailed{false};
    std::mutex m_writing;                  // the right to write to m_out
    std::mutex m_lock;                     // everything below
    std::condition_variable m_advanced;    // m_head moved on
    qint64 m_head = 0;                     // the segment whose records go to the file now
    std::map<qint64, Queued> m_queued;
    std::vector<ByteBlock> m_spares;
    Counts m_counts;
    QString m_error;
    std::mutex m_progressLock;             // one progress call at a time
};

ByteBlock Conversion::freshBlock()
{
    ByteBlock block;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_spares.empty()) {
            block = std::move(m_spares.back());
            m_spares.pop_back();
        }
    }
    block.clear();
    block.reserve(kOutputBlock + 2 * size_t(ZkSideScanSDK::kFramePackets) * size_t(ZkSideScanSDK::packetSize));
    return block;
}

void Conversion::fail(const QString& why)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_error.isEmpty())
            m_error = why;
        m_abort.store(true);
    }
    m_advanced.notify_all();
}

void Conversion::reportProgress(Segment& segment)
{
    m_bytesDone.fetch_add(segment.unreported * ZkSideScanSDK::packetSize);
    segment.unreported = 0;
    if (!m_progress || m_size <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_progressLock);
    // Read under the lock, so the values reported never go down.
    if (m_keepGoing.load())
        m_progress(std::min(1.0, double(m_bytesDone.load()) / double(m_size)));
}

void Conversion::publish(Segment& segment, bool complete)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Queued& q = m_queued[segment.index];
        if (!segment.pending.empty())
            q.blocks.push_back(std::move(segment.pending));
        if (complete) {
            q.complete = true;
            q.counts = segment.counts;
        } else if (!m_keepGoing.load() && segment.index == m_head) {
            // Stopped: the frames the head converted so far are kept.
            m_counts.add(segment.counts);
        }
    }
    segment.pending = ByteBlock();
    drain();
    if (!complete)
        segment.pending = freshBlock();
}

bool Conversion::writable() const
{
    const auto it = m_queued.find(m_head);
    return it != m_queued.end() && (!it->second.blocks.empty() || it->second.complete);
}

void Conversion::drain()
{
    for (;;) {
        std::unique_lock<std::mutex> token(m_writing, std::try_to_lock);
        if (!token.owns_lock())
            return;   // the thread writing takes this block too
        for (;;) {
            ByteBlock block;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_writeFailed.load())
                    return;
                const auto it = m_queued.find(m_head);
                if (it == m_queued.end())
                    break;
                Queued& q = it->second;
                if (q.blocks.empty()) {
                    if (!q.complete)
                        break;
                    m_counts.add(q.counts);
                    m_queued.erase(it);
                    ++m_head;
                    m_advanced.notify_all();
                    continue;
                }
                block = std::move(q.blocks.front());
                q.blocks.pop_front();
            }
            errno = 0;
            if (m_out.write(reinterpret_cast<const char*>(block.data()), qint64(block.size()))
                != qint64(block.size())) {
                const int e = errno;
                m_writeFailed.store(true);
                fail(SafeFile::reason(m_out, e));
                return;
            }
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_spares.size() < 4)
                m_spares.push_back(std::move(block));
        }
        token.unlock();
        // A block queued after the last look, while this thread still held the
        // file, found it busy and was left for this thread.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!writable() || m_writeFailed.load())
            return;
    }
}

// Waits while the segment is too far ahead of the one being written.
bool Conversion::mayStart(qint64 segment)
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (segment > m_head + kSegmentsAhead && segment <= m_lastSegment.load()) {
        if (ending())
            return false;
        // A cleared keepGoing wakes nobody, so look again now and then.
        m_advanced.wait_for(guard, std::chrono::milliseconds(10));
    }
    return !ending() && segment <= m_lastSegment.load();
}

void Conversion::encodeFrame(Segment& segment, XtfEncoder& encoder, const FrameAssembler& assembler)
{
    uint8_t header[sizeof(packageInfo)];
    std::memset(header, 0, sizeof header);
    const uint8_t* frameData = nullptr;   // valid until the next packet is added
    const size_t taken = assembler.viewFrame(header, &frameData);
    packageInfo h;
    std::memcpy(&h, header, sizeof h);
    XtfSensorPose sensor;
    const bool placed = m_navigation && placeFrame(*m_navigation, h, sensor);
    if (m_navigation)
        std::memcpy(header, &h, sizeof h);
    // The record size comes from range and resolution; it may never reach past
    // the data taken, and a resolution that cannot divide gives no frame.
    if (!std::isfinite(h.distReso) || h.distReso <= 0.0f) {
        qCWarning(lcFiles).noquote() << "Dropped frame:" << "invalid distReso" << h.distReso;
        ++segment.counts.framesDropped;
    } else {
        // Range over resolution in single precision lands a hair below a whole
        // number (50 / 0.05f = 999.99998): that is the whole number, not one row
        // fewer; only a real fraction is cut.
        const double quotient = double(h.maxDist) / double(h.distReso);
        const double nearest = std::round(quotient);
        const double samples = std::fabs(quotient - nearest) < 1e-3 ? nearest : std::floor(quotient);
        double bytes = samples * double(h.numPerRow);
        if (!(bytes >= 0.0))
            bytes = 0.0;
        if (bytes > double(taken))
            bytes = double(taken);
        // The sonar's height above the seabed, from this ping's own first bottom
        // return (no smoothing over pings, so every segment gives the same value).
        const int rows = h.numPerRow > 0 ? int(bytes / double(h.numPerRow)) : 0;
        bool measured = false;
        if (h.dataWidth == 0 && rows > 0) {
            const Bottom::Result bottom = Bottom::detect(frameData, size_t(h.numPerRow), rows, double(h.distReso));
            if (bottom.found()) {
                sensor.altitude = bottom.altitude;
                measured = true;
            }
        }
        const std::string refused = encoder.appendFrame(
            {header, frameData, int32_t(bytes), placed || measured ? &sensor : nullptr}, segment.pending);
        if (!refused.empty()) {
            qCWarning(lcFiles).noquote() << "Dropped frame:" << refused.c_str();
            ++segment.counts.framesDropped;
        } else {
            ++segment.counts.framesWritten;
            if (segment.pending.size() >= kOutputBlock)
                publish(segment, false);
        }
    }
    reportProgress(segment);
}

// False when the conversion is ending (stopped, failed).
bool Conversion::convertSegment(Segment& segment, QFile& in, XtfEncoder& encoder, std::vector<uint8_t>& chunk,
                                FrameAssembler& assembler)
{
    const qint64 P = ZkSideScanSDK::packetSize;
    const qint64 first = segment.index * m_segmentPackets;
    const qint64 next = first + m_segmentPackets;       // the next segment's mark
    assembler.reset();
    segment.counts = Counts();
    if (segment.pending.capacity() == 0)
        segment.pending = freshBlock();
    bool started = segment.index == 0;
    bool done = false;
    // The last packet accepted, from `first` on: in the chunk, or kept here once
    // the chunk is read over.
    uint8_t kept[sizeof(packageInfo)];
    const uint8_t* previous = nullptr;
    qint64 previousAt = -1;

    if (!in.seek(first * P)) {   // the chunks of a segment follow each other
        fail(tr("读取文件失败：%1（%2）").arg(m_inputPath, in.errorString()));
        return false;
    }
    for (qint64 k = first; k < m_packets && !done;) {
        const qint64 want = std::min<qint64>(DbToXtfConverter::kReadPackets, m_packets - k);
        const qint64 got = in.read(reinterpret_cast<char*>(chunk.data()), want * P);
        if (got < 0) {
            fail(tr("读取文件失败：%1（%2）").arg(m_inputPath, in.errorString()));
            return false;
        }
        const qint64 count = got / P;   // fewer than asked for: the file shrank meanwhile
        for (qint64 j = 0; j < count; ++j) {
            if (ending()) {
                if (!m_keepGoing.load())
                    m_stopped.store(true);
                publish(segment, false);
                return false;
            }
            const uint8_t* packet = chunk.data() + j * P;
            const bool accepted = assembler.accepts(packet, size_t(P));
            if (accepted && previous && FrameAssembler::beginsFrame(previous, packet)) {
                if (previousAt >= next) {   // the next segment starts here
                    if (started && assembler.addAccepted(packet) == FrameAssembler::FrameComplete)
                        encodeFrame(segment, encoder, assembler);
                    done = true;
                    break;
                }
                started = true;
            }
            if (accepted) {
                previous = packet;
                previousAt = k + j;
            }
            if (!started) {
                // Past the next mark without a start: any start from here on would
                // be the next segment's, so this one is empty.
                if (previousAt >= next) {
                    done = true;
                    break;
                }
                continue;
            }
            ++segment.unreported;
            if (!accepted) {
                qCDebug(lcFiles) << "数据位宽错误，什么也不做，正常情况不会进入这个判断";
                ++segment.counts.badPackets;
            } else if (assembler.addAccepted(packet) == FrameAssembler::FrameComplete) {
                encodeFrame(segment, encoder, assembler);
            }
        }
        if (count < want)
            break;
        if (previous && previous != kept) {   // the chunk is about to be read over
            std::memcpy(kept, previous, sizeof kept);
            previous = kept;
        }
        k += count;
    }
    if (!done) {   // this segment went on to the end of the input
        qint64 last = m_lastSegment.load();
        while (segment.index < last && !m_lastSegment.compare_exchange_weak(last, segment.index)) {
        }
    }
    m_bytesDone.fetch_add(segment.unreported * P);
    segment.unreported = 0;
    publish(segment, true);
    return !ending();
}

void Conversion::work()
{
    QFile in(m_inputPath);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fail(tr("打开文件失败：%1（%2）").arg(m_inputPath, in.errorString()));
        return;
    }
    XtfEncoder encoder;
    if (!encoder.open(m_config)) {
        fail(tr("无法转换：文件的第一个数据包不是8位声纳数据：%1").arg(m_inputPath));
        return;
    }
    FrameAssembler assembler;
    std::vector<uint8_t> chunk(size_t(DbToXtfConverter::kReadPackets) * size_t(ZkSideScanSDK::packetSize));
    Segment segment;
    for (;;) {
        segment.index = m_nextSegment.fetch_add(1);
        if (segment.index >= m_segments || !mayStart(segment.index))
            break;
        if (!convertSegment(segment, in, encoder, chunk, assembler))
            break;
    }
    if (!m_keepGoing.load())
        m_stopped.store(true);
    m_advanced.notify_all();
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
    return run(inputPath, outputPath, keepGoing, progress, Tuning());
}

DbToXtfConverter::Report DbToXtfConverter::run(const QString& inputPath, const QString& outputPath,
                                               const std::atomic<bool>& keepGoing, const Progress& progress,
                                               const Tuning& tuning)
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
    config.sidescanOnly = tuning.sidescanOnly;
    if (!XtfEncoder::configFromDbPacket(config, firstPacket.data(), size_t(std::max<qint64>(first, 0)),
                                        inputPath.toStdString())
        || !encoder.open(config)) {
        report.error = tr("无法转换：文件的第一个数据包不是8位声纳数据：%1").arg(inputPath);
        return report;
    }

    const qint64 size = in.size();
    in.close();

    // An input named *.xtf would be exported onto itself.
    if (QFileInfo(inputPath).absoluteFilePath().compare(QFileInfo(outputPath).absoluteFilePath(),
                                                        Qt::CaseInsensitive) == 0
        || SafeFile::sameFile(inputPath, outputPath)) {
        report.error = tr("输出文件与输入文件相同：%1").arg(outputPath);
        return report;
    }
    // Written beside the target and renamed over it at the end: a full disk or a
    // failed write leaves an older XTF of the same name as it was. A conversion
    // the operator stops keeps what it has written so far.
    SafeFile::Replacement replacement(outputPath);
    QString openError;
    if (!replacement.open(&openError)) {
        qCDebug(lcFiles) << "保存文件失败" << outputPath << openError;
        report.error = tr("无法写入文件：%1（%2）").arg(outputPath, openError);
        return report;
    }
    QFile* outFile = &replacement.file();
    const XtfResult fileHeader = encoder.fileHeader();
    if (!fileHeader.ok) {
        qCDebug(lcFiles) << fileHeader.error.c_str();
        report.error = QString::fromStdString(fileHeader.error);
        return report;
    }
    encoder.close();

    errno = 0;
    if (outFile->write(reinterpret_cast<const char*>(fileHeader.data.data()), qint64(fileHeader.data.size()))
        != qint64(fileHeader.data.size())) {
        const QString why = SafeFile::reason(*outFile, errno);
        qCDebug(lcFiles) << "保存文件失败" << outputPath << why;
        report.error = tr("无法写入文件：%1（%2）").arg(outputPath, why);
        return report;
    }

    Conversion conversion(inputPath, size / P, size, tuning.segmentPackets, config, keepGoing, progress, *outFile);
    NavigationModel navigation(tuning.navigation);
    if (readNavigation(inputPath, navigation, keepGoing)) {
        conversion.setNavigation(&navigation);
        if (navigation.headingSource() != NavigationModel::HeadingSource::None)
            qCInfo(lcFiles).noquote() << inputPath
                                      << (navigation.headingSource() == NavigationModel::HeadingSource::Device
                                              ? "heading: the sonar's own heading field"
                                              : "heading: course over ground of the interpolated track")
                                      << "; GPS fixes rejected:" << navigation.counts().fixesRejected
                                      << "; gaps in the navigation:" << navigation.counts().breaks;
    }
    int threads = tuning.threads > 0 ? tuning.threads : (std::thread::hardware_concurrency() > 1 ? 2 : 1);
    threads = int(std::clamp<qint64>(conversion.segments(), 1, threads));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&conversion] { conversion.work(); });
        } catch (const std::system_error&) {
            break;   // no thread to be had: the others do the work
        }
    }
    conversion.work();
    for (std::thread& helper : helpers)
        helper.join();
    conversion.drain();

    report.framesWritten = conversion.counts().framesWritten;
    report.framesDropped = conversion.counts().framesDropped;
    report.badPackets = conversion.counts().badPackets;
    report.trailingBytes = size % P;
    // A file system may report a failed write only when the file is closed.
    outFile->close();
    if (conversion.writeFailed() || outFile->error() != QFileDevice::NoError) {
        const QString why = conversion.writeFailed() ? conversion.error() : SafeFile::reason(*outFile, 0);
        qCDebug(lcFiles) << "保存文件失败" << outputPath << why;
        report.error = tr("无法写入文件：%1（%2）").arg(outputPath, why);
        return report;
    }
    if (!conversion.error().isEmpty()) {
        report.error = conversion.error();
        return report;
    }
    QString commitError;
    if (!replacement.commit(&commitError)) {
        qCDebug(lcFiles) << "保存文件失败" << outputPath << commitError;
        report.error = tr("无法写入文件：%1（%2）").arg(outputPath, commitError);
        return report;
    }
    if (conversion.stopped()) {
        report.stopped = true;
        return report;
    }
    report.ok = true;
    if (progress)
        progress(1.0);
    return report;
}
