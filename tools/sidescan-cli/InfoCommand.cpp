/*
 * Reads a recording once from start to end and prints what it holds as lines of text. run checks
 * the argument and hands the path to scan, which opens it with a FrameReader, passes each frame
 * header to addFrame and to a NavigationModel, and after the last frame turns the collected ping
 * times into a duration and a median period. Everything gathered travels in one Summary, and run
 * prints it only when scan has succeeded. The figures made from the period fields stand unless the
 * ping times can replace them.
 */
#include "InfoCommand.h"

#include "Subcommands.h"
#include "ProgressBar.h"
#include "geo/NavigationModel.h"
#include "geo/NavigationSettingsFile.h"
#include "processClass/FrameReader.h"
#include "processClass/LocalFilePath.h"
#include "processClass/RowFromHeader.h"
#include "sdk/packageInfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

using ZkSideScanSDK::packageInfo;

namespace {

// Stretches the range lo..hi to take in v. The first value sets both bounds, as the zeros a
// Summary starts with would otherwise stay as a false minimum: samples 800 then 600 give 600 to
// 800, not 0 to 800.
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
    // The count is 0 only for the first frame, so it must be raised at the end, after every use of
    // this flag.
    const bool first = s.frames == 0;
    widen(s.minChannels, s.maxChannels, int(h.numPerRow), first);
    widen(s.minSamples, s.maxSamples, qint64(h.dataHeight), first);
    widen(s.minRange, s.maxRange, double(h.maxDist), first);
    widen(s.minPeriod, s.maxPeriod, double(h.workCycle), first);
    // Only finite positive periods are summed: a single NaN or infinity would make the whole total
    // useless.
    if (std::isfinite(h.workCycle) && h.workCycle > 0)
        s.duration += double(h.workCycle);
    const int64_t time = ZkSideScanSDK::receptionTimeUs(h);
    if (time > 0) {
        // 0 stands for not set yet, which works because only times above 0 get here. First and
        // last follow the order in the file, not the smallest and largest time.
        if (s.firstTimeUs == 0)
            s.firstTimeUs = time;
        s.lastTimeUs = time;
        s.timesUs.push_back(time);
    } else {
        ++s.withoutTime;
    }
    // A position outside these limits is counted as missing and never becomes the first or last
    // position.
    const bool valid = ZkSideScanSDK::hasPosition(h) && std::abs(h.latitude) <= 90.0 && std::abs(h.longitude) <= 180.0;
    if (!valid)
        ++s.withoutPosition;
    if (valid) {
        if (!s.hasPosition) {
            s.firstLat = h.latitude;
            s.firstLon = h.longitude;
        }
        s.hasPosition = true;
        s.lastLat = h.latitude;
        s.lastLon = h.longitude;
    }
    ++s.frames;
}

QString utcText(qint64 us)
{
    // Microseconds are cut, not rounded, to milliseconds: 1500999 becomes 1500 and prints as
    // 00:00:01.500.
    return QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
           + QStringLiteral(" UTC");
}

QString span(double lo, double hi, int precision = 3)
{
    // Precision 3 means six significant digits here: 0.1234567 prints as 0.123457. Equal bounds
    // give a single number, so 2 and 2 print as 2, while 10 and 50 print as 10 - 50.
    const QString a = QString::number(lo, 'g', precision + 3);
    return lo == hi ? a : a + QStringLiteral(" - ") + QString::number(hi, 'g', precision + 3);
}

} // namespace

bool InfoCommand::scan(const QString& path, Summary& s, QString& error, const std::function<void(double)>& progress)
{
    FrameReader reader;
    if (!reader.open(path)) {
        error = reader.openError() == FrameReader::OpenError::Suffix ? QStringLiteral("suffix must be DB or XTF")
                                                                      : reader.error();
        return false;
    }
    s.format = reader.isXtf() ? QStringLiteral("XTF") : QStringLiteral("DB");
    s.device = reader.sonarName();
    // The track length is that of the fixes the products place pings by: a GPS
    // spike is rejected there (with the recording's own limits), not run to and
    // back.
    NavigationSettings navigation;
    // Loaded before the model is built, since the model is given its settings in the constructor.
    NavigationSettingsFile::load(path, navigation);
    NavigationModel model(navigation);
    FrameReader::Frame frame;
    while (reader.next(frame)) {
        // When the reader has no name for a DB file, each frame header is asked until one gives a
        // name.
        if (s.device.isEmpty() && !reader.isXtf())
            s.device = QString::fromLatin1(ZkSideScanSDK::deviceNameOf(frame.header));
        addFrame(s, frame.header);
        model.add(rawNavigationOf(frame.header), double(frame.header.workCycle));
        if (progress)
            progress(reader.progress());
    }
    // The loop ends both at the end of the file and on a failure, so the two are told apart here.
    // After a failure the Summary is only partly filled.
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    // A ping's period field is what the sonar was set to (XTF writers fill it
    // in many ways); the ping times say how the survey really went: the span from
    // the first to the last, and the median gap, which a pause does not move.
    if (s.timesUs.size() >= 2) {
        // Times may step backwards within the file, so the extremes are searched for instead of
        // taking the first and last entries.
        const auto [lo, hi] = std::minmax_element(s.timesUs.begin(), s.timesUs.end());
        std::vector<qint64> gaps;
        gaps.reserve(s.timesUs.size());
        // Repeated times and steps backwards give no gap. If no gap is left at all, timed stays
        // false and the duration remains the sum of the periods.
        for (size_t i = 1; i < s.timesUs.size(); ++i)
            if (s.timesUs[i] > s.timesUs[i - 1])
                gaps.push_back(s.timesUs[i] - s.timesUs[i - 1]);
        if (!gaps.empty()) {
            // Only the middle element is needed, so a full sort is avoided. Gaps of 0.1, 0.1 and
            // 30 s give index 1 and so 0.1 s, where a mean would give about 10 s. With an even
            // count it is the upper of the two middle gaps.
            std::nth_element(gaps.begin(), gaps.begin() + ptrdiff_t(gaps.size() / 2), gaps.end());
            s.period = double(gaps[gaps.size() / 2]) / 1e6;
            s.duration = double(*hi - *lo) / 1e6;
            s.timed = true;
        }
    }
    s.timesUs = {};
    s.trackLength = model.trackLength();
    s.fixesRejected = model.counts().fixesRejected;
    const FrameReader::Counts& c = reader.counts();
    s.badPackets = c.badRecords;
    s.incompleteFrames = c.incompleteFrames + (c.cutAt >= 0 ? 1 : 0);
    s.otherRecords = c.otherRecords;
    s.trailingBytes = c.trailingBytes;
    s.damagedHeaders = c.damagedHeaders;
    s.oversizeRecords = c.oversizeRecords;
    s.stopReason = reader.warning();
    return true;
}

int InfoCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << "sidescan-cli info: exactly one FILE expected\n";
        return CliExit::BadArguments;
    }
    const QString path = localFilePathFromUrl(args.first());
    Summary s;
    QString error;
    bool ok;
    {
        // The inner block ends the bar's life before any message or result is written.
        ProgressBar bar(err, QFileInfo(path).fileName());
        ok = scan(path, s, error, [&bar](double p) { bar.update(p); });
    }
    if (!ok) {
        err << "sidescan-cli info: " << path << ": " << error << '\n';
        return CliExit::InputFailure;
    }
    out << "file: " << path << '\n'
        << "format: " << s.format << '\n'
        << "device: " << s.device << '\n'
        << "frames: " << s.frames << '\n';
    // Without frames the ranges are still their starting zeros, so this block is left out; the
    // reader's counts further down are printed all the same.
    if (s.frames > 0) {
        out << "channels: " << span(s.minChannels, s.maxChannels) << '\n'
            << "samples per channel: " << span(double(s.minSamples), double(s.maxSamples)) << '\n'
            << "range (m): " << span(s.minRange, s.maxRange) << '\n'
            << "ping period (s): "
            << (s.timed ? QString::number(s.period, 'f', 3) + QStringLiteral(" (median gap between ping times)")
                        : span(s.minPeriod, s.maxPeriod) + QStringLiteral(" (the pings' period fields)"))
            << '\n'
            << "duration (s): " << QString::number(s.duration, 'f', 1)
            << (s.timed ? " (first to last ping time)" : " (sum of the ping periods)") << '\n'
            << "track length (m): " << QString::number(s.trackLength, 'f', 1) << '\n';
        if (s.fixesRejected)
            out << "GPS fixes rejected: " << s.fixesRejected << " (impossible speed or jump, left out of the track)\n";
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
    if (s.damagedHeaders)
        out << "damaged record headers skipped: " << s.damagedHeaders << '\n';
    if (s.oversizeRecords)
        out << "oversize pings skipped: " << s.oversizeRecords << '\n';
    if (s.trailingBytes)
        out << "trailing bytes ignored: " << s.trailingBytes << '\n';
    if (!s.stopReason.isEmpty())
        out << "read notes: " << s.stopReason << '\n';
    // The counts are already printed by now, but a file without frames still ends as an input
    // failure.
    if (s.frames == 0) {
        err << "sidescan-cli info: " << path << ": no side-scan frames, nothing to show\n";
        return CliExit::InputFailure;
    }
    return CliExit::Done;
}
