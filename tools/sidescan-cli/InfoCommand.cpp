#include "InfoCommand.h"

#include "ProgressBar.h"
#include "geo/Geodesic.h"
#include "processClass/FrameAssembler.h"
#include "processClass/LocalFilePath.h"
#include "processClass/XtfDecoder.h"
#include "processClass/XtfRecords.h"
#include "sdk/packageInfo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <vector>

using ZkSideScanSDK::packageInfo;

namespace {

// Along the WGS84 ellipsoid (PROJ's geodesic).
double distanceMetres(double lat1, double lon1, double lat2, double lon2)
{
    return Geodesic::distance(lat1, lon1, lat2, lon2);
}

template <typename T>
void widen(T& lo, T& hi, T v, bool first)
{
    if (first || v < lo)
        lo = v;
    if (first || v > hi)
        hi = v;
}

// Adds one frame's header to the summary.
void addFrame(InfoCommand::Summary& s, const packageInfo& h)
{
    const bool first = s.frames == 0;
    widen(s.minChannels, s.maxChannels, int(h.numPerRow), first);
    widen(s.minSamples, s.maxSamples, qint64(h.dataHeight), first);
    widen(s.minRange, s.maxRange, double(h.maxDist), first);
    widen(s.minPeriod, s.maxPeriod, double(h.workCycle), first);
    if (std::isfinite(h.workCycle) && h.workCycle > 0)
        s.duration += double(h.workCycle);
    const int64_t time = ZkSideScanSDK::receptionTimeUs(h);
    if (time > 0) {
        if (s.firstTimeUs == 0)
            s.firstTimeUs = time;
        s.lastTimeUs = time;
    } else {
        ++s.withoutTime;
    }
    const bool valid = ZkSideScanSDK::hasPosition(h) && std::abs(h.latitude) <= 90.0 && std::abs(h.longitude) <= 180.0;
    if (!valid)
        ++s.withoutPosition;
    if (valid) {
        if (!s.hasPosition) {
            s.firstLat = h.latitude;
            s.firstLon = h.longitude;
        } else {
            s.trackLength += distanceMetres(s.lastLat, s.lastLon, h.latitude, h.longitude);
        }
        s.hasPosition = true;
        s.lastLat = h.latitude;
        s.lastLon = h.longitude;
    }
    ++s.frames;
}

bool scanDb(QFile& f, InfoCommand::Summary& s, const std::function<void(double)>& progress)
{
    const qint64 P = ZkSideScanSDK::packetSize;
    const qint64 size = f.size();
    std::vector<uint8_t> chunk(size_t(1920 * P));
    FrameAssembler assembler;
    std::vector<uint8_t> frame(assembler.frameBufferSize());
    packageInfo h, run;
    qint64 runPackets = 0;
    qint64 consumed = 0;
    auto closeRun = [&] {
        if (runPackets > 0 && runPackets < qint64(run.packNumPerFrame))
            ++s.incompleteFrames;
    };
    for (;;) {
        const qint64 got = f.read(reinterpret_cast<char*>(chunk.data()), qint64(chunk.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        s.trailingBytes = got % P;
        for (qint64 i = 0; i + P <= got; i += P) {
            const uint8_t* p = chunk.data() + i;
            const int r = assembler.addPacket(p, size_t(P));
            if (r == FrameAssembler::Dropped) {
                ++s.badPackets;
                continue;
            }
            packageInfo ph;
            std::memcpy(&ph, p, sizeof ph);
            if (runPackets == 0 || ph.frameSerialNum != run.frameSerialNum) {
                closeRun();
                run = ph;
                runPackets = 0;
            }
            ++runPackets;
            if (r == FrameAssembler::FrameComplete) {
                assembler.takeFrame(&h, frame.data());
                if (s.device.isEmpty())
                    s.device = QString::fromLatin1(ZkSideScanSDK::deviceNameOf(h));
                addFrame(s, h);
            }
        }
        consumed += got;
        if (progress && size > 0)
            progress(double(consumed) / double(size));
    }
    closeRun();
    return true;
}

bool scanXtf(QFile& f, InfoCommand::Summary& s, QString& error, const std::function<void(double)>& progress)
{
    const QByteArray header = f.read(Xtf::kFileHeaderSize);
    XtfDecoder decoder;
    if (header.size() < Xtf::kFileHeaderSize
        || !decoder.open(reinterpret_cast<const uint8_t*>(header.constData()), size_t(header.size()))) {
        error = QStringLiteral("not an XTF file this program reads (file header refused)");
        return false;
    }
    Xtf::XTFFILEHEADER fh;
    std::memcpy(&fh, header.constData(), sizeof fh);
    s.device = QString::fromUtf8(fh.SonarName, int(strnlen(fh.SonarName, sizeof fh.SonarName)));

    const qint64 size = f.size();
    const qint64 capacity = qint64(ZkSideScanSDK::kFramePackets) * ZkSideScanSDK::packetSize;
    std::vector<uint8_t> record(static_cast<size_t>(capacity));
    qint64 pos = Xtf::kFileHeaderSize;
    while (pos < size) {
        if (size - pos < Xtf::kPacketHeaderSize) {
            s.stopReason = QStringLiteral("%1 bytes left over at the end").arg(size - pos);
            ++s.incompleteFrames;
            break;
        }
        f.seek(pos);
        f.read(reinterpret_cast<char*>(record.data()), Xtf::kPacketHeaderSize);
        uint16_t magic;
        uint32_t n;
        std::memcpy(&magic, record.data(), 2);
        std::memcpy(&n, record.data() + 10, 4);
        if (magic != Xtf::kMagicNumber || n < uint32_t(Xtf::kPacketHeaderSize)) {
            s.stopReason = QStringLiteral("corrupt record at byte %1").arg(pos);
            break;
        }
        if (pos + qint64(n) > size) {
            s.stopReason = QStringLiteral("record at byte %1 cut short").arg(pos);
            ++s.incompleteFrames;
            break;
        }
        if (record[2] != Xtf::kHeaderTypeSonar) {
            ++s.otherRecords;
        } else if (qint64(n) >= capacity) {
            s.stopReason = QStringLiteral("record of %1 bytes at byte %2 is too large").arg(n).arg(pos);
            break;
        } else {
            f.read(reinterpret_cast<char*>(record.data()) + Xtf::kPacketHeaderSize, qint64(n) - Xtf::kPacketHeaderSize);
            const XtfResult r = decoder.decodePing(record.data(), n);
            if (!r.ok) {
                ++s.badPackets;
            } else {
                packageInfo h;
                std::memcpy(&h, r.data.data(), sizeof h);
                addFrame(s, h);
            }
        }
        pos += qint64(n);
        if (progress && size > 0)
            progress(double(pos) / double(size));
    }
    return true;
}

QString utcText(qint64 us)
{
    return QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
           + QStringLiteral(" UTC");
}

QString span(double lo, double hi, int precision = 3)
{
    const QString a = QString::number(lo, 'g', precision + 3);
    return lo == hi ? a : a + QStringLiteral(" - ") + QString::number(hi, 'g', precision + 3);
}

} // namespace

bool InfoCommand::scan(const QString& path, Summary& s, QString& error, const std::function<void(double)>& progress)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("db") && suffix != QLatin1String("xtf")) {
        error = QStringLiteral("suffix must be DB or XTF");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    if (suffix == QLatin1String("db")) {
        s.format = QStringLiteral("DB");
        if (!scanDb(f, s, progress)) {
            error = f.errorString();
            return false;
        }
        return true;
    }
    s.format = QStringLiteral("XTF");
    return scanXtf(f, s, error, progress);
}

int InfoCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << "sidescan-cli info: exactly one FILE expected\n";
        return 2;
    }
    const QString path = localFilePathFromUrl(args.first());
    Summary s;
    QString error;
    bool ok;
    {
        ProgressBar bar(err, QFileInfo(path).fileName());
        ok = scan(path, s, error, [&bar](double p) { bar.update(p); });
    }
    if (!ok) {
        err << "sidescan-cli info: " << path << ": " << error << '\n';
        return 1;
    }
    out << "file: " << path << '\n'
        << "format: " << s.format << '\n'
        << "device: " << s.device << '\n'
        << "frames: " << s.frames << '\n';
    if (s.frames > 0) {
        out << "channels: " << span(s.minChannels, s.maxChannels) << '\n'
            << "samples per channel: " << span(double(s.minSamples), double(s.maxSamples)) << '\n'
            << "range (m): " << span(s.minRange, s.maxRange) << '\n'
            << "ping period (s): " << span(s.minPeriod, s.maxPeriod) << '\n'
            << "duration (s): " << QString::number(s.duration, 'f', 1) << '\n'
            << "track length (m): " << QString::number(s.trackLength, 'f', 1) << '\n';
        if (s.hasPosition)
            out << "first position: " << QString::number(s.firstLat, 'f', 7) << ", "
                << QString::number(s.firstLon, 'f', 7) << '\n'
                << "last position: " << QString::number(s.lastLat, 'f', 7) << ", "
                << QString::number(s.lastLon, 'f', 7) << '\n';
        else
            out << "first position: none\nlast position: none\n";
        const bool xtf = s.format == QLatin1String("XTF");
        if (s.withoutPosition)
            out << "pings without position: " << s.withoutPosition
                << (xtf ? " (coordinates left 0)" : "") << '\n';
        if (s.firstTimeUs > 0)
            out << "first ping time: " << utcText(s.firstTimeUs) << '\n'
                << "last ping time: " << utcText(s.lastTimeUs) << '\n';
        else
            out << "first ping time: unknown\nlast ping time: unknown\n";
        if (s.withoutTime)
            out << "pings without time: " << s.withoutTime << (xtf ? " (time fields left 0)" : "") << '\n';
    }
    out << "bad packets: " << s.badPackets << '\n' << "incomplete frames: " << s.incompleteFrames << '\n';
    if (s.format == QLatin1String("XTF"))
        out << "other records: " << s.otherRecords << '\n';
    if (s.trailingBytes)
        out << "trailing bytes ignored: " << s.trailingBytes << '\n';
    if (!s.stopReason.isEmpty())
        out << "stopped early: " << s.stopReason << '\n';
    if (s.frames == 0) {
        err << "sidescan-cli info: " << path << ": no side-scan frames, nothing to show\n";
        return 1;
    }
    return 0;
}
