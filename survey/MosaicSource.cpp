/*
 * Reads sonar recordings twice: addFile() builds the navigation model of a file and widens the
 * survey's box, and feed() reopens the file and hands its pings to the engine. Between the passes
 * it keeps the path, the model and the report, not the samples. The file list and the report list
 * run in parallel, a refused file leaving a null entry, so one index serves both. feed() has to
 * come after the addFile() calls, as the grid and the line numbers rest on what they found.
 */
#include "survey/MosaicSource.h"

#include "geo/Utm.h"
#include "processClass/FrameReader.h"
#include "processClass/RowFromHeader.h"
#include "survey/LineImage.h"
#include "survey/MosaicEngine.h"
#include "survey/MosaicPing.h"
#include "survey/TurnSplitter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MosaicSource", text);
}

// Brings a longitude into -180 up to but not including 180: 190 gives floor(370 / 360) = 1 turn
// off, so -170, and 180 becomes -180.
double wrapLongitude(double lon)
{
    return lon - 360.0 * std::floor((lon + 180.0) / 360.0);
}

} // namespace

// What the second pass needs of an accepted file. The model holds state from the first pass, so it
// must live until feed() has run.
struct MosaicSource::File {
    QString path;
    NavigationModel model;
    explicit File(const QString& p, const NavigationSettings& s) : path(p), model(s) {}
};

MosaicSource::MosaicSource(const Options& options)
    : m_options(options)
{
}

MosaicSource::~MosaicSource() = default;

bool MosaicSource::addFile(const QString& path)
{
    FileReport report;
    report.path = path;
    auto file = std::make_unique<File>(path, m_options.navigation);
    // Pushes to both lists even on failure, which keeps m_files[i] and m_reports[i] about the same
    // file.
    const auto refuse = [&](const QString& why) {
        report.error = why;
        m_reports.push_back(report);
        m_files.push_back(nullptr);
        return false;
    };
    FrameReader reader;
    if (!reader.open(path))
        return refuse(path + QStringLiteral(": ") + reader.error());
    if (!reader.navigationError().isEmpty())
        return refuse(path + QStringLiteral(": ") + reader.navigationError());
    FrameReader::Frame frame;
    qint64 usable = 0;
    while (reader.next(frame)) {
        ++report.frames;
        // Frames with unusable samples go into the model too, since their navigation still counts;
        // feed() must then present the same sequence to locate().
        file->model.add(rawNavigationOf(frame.header), double(frame.header.workCycle));
        if (LineImage::layoutOf(frame.header, frame.size).usable)
            ++usable;
        else
            ++report.pingsUnusable;
    }
    report.badRecords = reader.counts().badRecords;
    if (reader.failed())
        return refuse(path + QStringLiteral(": ") + reader.error());
    // A warning, unlike a failure, keeps the file: the frames read so far are used.
    if (!reader.warning().isEmpty())
        report.warning = path + QStringLiteral(": ") + reader.warning();
    if (report.frames == 0)
        return refuse(tr("%1: no sonar frames in the file").arg(path));
    report.fixesRejected = file->model.counts().fixesRejected;
    report.lineBreaks = file->model.counts().breaks;
    double lat0, lat1, lon0, lon1;
    if (usable == 0 || !file->model.fixBounds(lat0, lat1, lon0, lon1))
        return refuse(tr("%1: no ping with a position (%2 unusable)").arg(path).arg(report.pingsUnusable));

    // Every file's box is taken near the first one's, so a survey across the
    // antimeridian stays one box.
    if (m_any) {
        // Shifts the box by whole turns towards the centre so far. With 179.4 as reference, a box
        // from -179.9 to -179.5 has its centre 359.1 degrees away, which rounds to -1 turn, so it
        // becomes 180.1 to 180.5.
        const double reference = (m_minLon + m_maxLon) / 2.0;
        const double shift = 360.0 * std::round(((lon0 + lon1) / 2.0 - reference) / 360.0);
        lon0 -= shift;
        lon1 -= shift;
        m_minLat = std::min(m_minLat, lat0);
        m_maxLat = std::max(m_maxLat, lat1);
        m_minLon = std::min(m_minLon, lon0);
        m_maxLon = std::max(m_maxLon, lon1);
    } else {
        m_minLat = lat0;
        m_maxLat = lat1;
        m_minLon = lon0;
        m_maxLon = lon1;
        m_any = true;
    }
    int next = 0;
    for (const FileReport& r : m_reports)
        next = std::max(next, r.firstLine + r.lines);
    // Provisional numbers following the highest in use; refused files have 0 lines and do not move
    // them. feed() replaces them once turns are known.
    report.firstLine = next;
    report.lines = int(report.lineBreaks) + 1;
    report.ok = true;
    m_reports.push_back(report);
    m_files.push_back(std::move(file));
    return true;
}

int MosaicSource::epsg() const
{
    if (!m_any)
        return 0;
    // The centre can lie beyond 180 when the box crosses the antimeridian, so it is wrapped before
    // the zone is chosen.
    const double lon = wrapLongitude((m_minLon + m_maxLon) / 2.0);
    const double lat = (m_minLat + m_maxLat) / 2.0;
    return Utm::epsgFor(Utm::zoneFor(lon), lat < 0.0);
}

bool MosaicSource::feed(MosaicEngine& engine, const std::atomic<bool>& keepGoing, const Progress& progress)
{
    int zone = 0;
    bool south = false;
    // A grid set in the engine wins over the one worked out from the files.
    const int grid = engine.options().epsg > 0 ? engine.options().epsg : epsg();
    m_error.clear();
    if (!engine.ok()) {
        m_error = QString::fromStdString(engine.lastError());
        return false;
    }
    if (!Utm::fromEpsg(grid, zone, south)) {
        m_error = tr("no file with positions to make a mosaic of");
        return false;
    }
    Utm utm(zone, south);
    if (!utm.ok()) {
        m_error = tr("the UTM projection is not available (PROJ refused it)");
        return false;
    }
    // A towed fish with no depth set but a known water depth needs its altitude for positioning,
    // even with slant correction off.
    const bool needsAltitude = m_options.navigation.towed && !(m_options.navigation.towfishDepth > 0.0)
                               && m_options.navigation.waterDepth > 0.0;
    size_t done = 0;
    // Lines are numbered as they are met: every file, every stretch between
    // navigation gaps and every leg after a turn its own.
    int nextLine = 0;
    const size_t files = size_t(std::count_if(m_files.begin(), m_files.end(), [](const auto& f) { return f != nullptr; }));
    bool good = true;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!m_files[i])
            continue;
        File& file = *m_files[i];
        FileReport& report = m_reports[i];
        FrameReader reader;
        if (!reader.open(file.path)) {
            report.error = file.path + QStringLiteral(": ") + reader.error();
            good = false;
            continue;
        }
        // The model is walked again from its start, in step with the frames read below.
        file.model.rewind();
        report.firstLine = nextLine;
        int line = nextLine++;
        // -1 means no ping placed yet, so the first stretch keeps the number just taken instead of
        // using up another.
        int32_t stretch = -1;
        TurnSplitter turns;
        MosaicPingMaker maker(utm, engine.resolution(), m_options.slantCorrect);
        MosaicPing ping;
        FrameReader::Frame frame;
        qint64 frames = 0;
        while (reader.next(frame)) {
            if (!keepGoing.load()) {
                // Finishing here too leaves the engine in an orderly state with what was drawn
                // before the stop.
                engine.finish();
                m_error = tr("stopped");
                return false;
            }
            ++frames;
            const LineImage::SampleLayout layout = LineImage::layoutOf(frame.header, frame.size);
            // Every usable frame is tracked, placed or not, as every frame was added.
            const double altitude = layout.usable && (m_options.slantCorrect || needsAltitude)
                                        ? maker.altitude(frame.data, layout)
                                        : 0.0;
            // locate() runs before the unusable frames are skipped, because the model has to
            // advance by one frame for each one added. An altitude of 0 means none was found and
            // is passed on as kNone, not as a height.
            const NavigationModel::Pose pose = file.model.locate(rawNavigationOf(frame.header), double(frame.header.workCycle),
                                                                 altitude > 0.0 ? altitude : RawNavigation::kNone);
            // Not counted here: the first pass already put these frames in pingsUnusable.
            if (!layout.usable)
                continue;
            if (pose.ok) {
                if (stretch >= 0 && pose.stretch != stretch) {
                    line = nextLine++;
                    turns.reset();
                }
                stretch = pose.stretch;
                if (turns.turned(pose.heading))
                    line = nextLine++;
            }
            const MosaicPingMaker::Result made = maker.makeAt(frame.data, frame.size, layout, altitude, pose, line, ping);
            if (made == MosaicPingMaker::Result::NoPosition) {
                ++report.pingsWithoutPosition;
            } else if (made != MosaicPingMaker::Result::Made) {
                ++report.pingsUnusable;
            } else if (engine.addPing(ping)) {
                ++report.pingsUsed;
                if (m_options.slantCorrect && altitude <= 0.0)
                    ++report.bottomNotFound;
            } else {
                ++report.pingsUnusable;
            }
            // Reported every 64th frame, as finished files plus the fraction of this one: with 4
            // files, one done and the second half read, (1 + 0.5) / 4 = 0.375.
            if (progress && (frames & 63) == 0)
                progress((double(done) + reader.progress()) / double(std::max<size_t>(files, 1)));
        }
        engine.endLine();
        report.lines = nextLine - report.firstLine;
        if (reader.failed()) {
            report.error = file.path + QStringLiteral(": ") + reader.error();
            good = false;
        } else if (frames != report.frames) {
            // The models were built from the frames of the first pass, so a different count means
            // positions and samples may no longer match. The pings already drawn stay in the
            // mosaic.
            report.error = tr("%1: the file changed while it was read (%2 of %3 frames found again)")
                               .arg(file.path)
                               .arg(frames)
                               .arg(report.frames);
            good = false;
        }
        ++done;
    }
    engine.finish();
    if (progress)
        progress(1.0);
    return good;
}
