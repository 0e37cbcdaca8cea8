/*
 * Turns the command line and an optional ini file into recorder settings and runs a recording in
 * an event loop until it ends. Option texts are first gathered with their origin, the command line
 * over the file, and parse() then checks the merged set. run() takes the navigation options and
 * --mosaic out beforehand, because parse() refuses what it does not know. During the run the
 * recorder's signals drive logging, the saving of navigation settings and the mosaic, so their
 * handlers are connected before start(). The mosaic's last update is awaited after the recording
 * has finished.
 */
#include "RecordCommand.h"

#include "MosaicUpdater.h"
#include "NavigationOptions.h"
#include "OptionValue.h"
#include "geo/NavigationSettingsFile.h"
#include "StopSignals.h"
#include "Subcommands.h"
#include "processClass/SafeFile.h"

#include "netClass/Socket.h"
#include "acquisition/HeadlessRecorder.h"
#include "showClass/SettingsSchema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <functional>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#else
#include <io.h>
#endif

namespace {

// run() returns the code carried by finished() unchanged as the process exit code, so the two
// enumerations must agree by number. Renumbering either one stops the build here.
static_assert(int(HeadlessRecorder::Clean) == CliExit::Done && int(HeadlessRecorder::BadArguments) == CliExit::BadArguments
                  && int(HeadlessRecorder::FileFailure) == CliExit::OutputFailure
                  && int(HeadlessRecorder::SonarUnreachable) == CliExit::SonarUnreachable
                  && int(HeadlessRecorder::NothingRecorded) == CliExit::NothingRecorded,
              "the recorder's exit codes are the command line's");

using Settings = HeadlessRecorder::Settings;

// Options that take a value, and the [record] keys of a --config file with the same names.
const char* const kValueOptions[] = {"out", "sonar", "range", "frequency", "gain", "power", "gps-udp", "gps-serial",
                                     "baud", "speed", "duration", "connect-timeout", "discovery-port", "command-port",
                                     "config"};
// The refusal text for --baud in parse() spells these rates out again, so both have to change
// together.
const int kBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};

// One option's unchecked text and its origin. Checks run only after file and command line are
// merged, so the origin has to travel with the text for a refusal to name the right place.
struct Value {
    QString text;
    QString from;   // empty: the command line; else "FILE [section] key"
};
using Values = QMap<QString, Value>;

// Names an option in a refusal: --gain when it was typed, --gain (FILE record/gain) when it came
// from a config file.
QString name(const QString& option, const Values& v)
{
    // value() returns a temporary, which the const reference keeps alive until the function ends.
    // An option missing from the map has an empty origin and is named as if typed.
    const Value& x = v.value(option);
    return x.from.isEmpty() ? QStringLiteral("--") + option : QStringLiteral("--%1 (%2)").arg(option, x.from);
}

// Reads an option as a number above lo and up to hi. *out is written even when the result is false
// (0 for text that is no number), so a caller may use it only after true.
bool number(const Values& v, const QString& option, double lo, double hi, double* out)
{
    bool ok = false;
    *out = v.value(option).text.toDouble(&ok);
    return ok && std::isfinite(*out) && *out > lo && *out <= hi;
}

// The window's own keys ([gps]) and the recorder's ([record], named like the options).
QString readConfig(const QString& file, Values& v)
{
    // QSettings takes a missing file for an empty one and reports no error, so a mistyped name has
    // to be caught before it is opened.
    if (!QFileInfo(file).isReadable())
        return QStringLiteral("--config: cannot read %1").arg(file);
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return QStringLiteral("--config: %1 is not an ini file").arg(file);
    // Copies one key into v under the option's name. An absent or blank key leaves v alone, so a
    // file with empty entries sets nothing.
    auto take = [&](const QString& key, const QString& option) {
        // An unquoted "1,2,3" (the gain curve) reads back as a list.
        const QVariant value = ini.value(key);
        // gain=1,2,3 arrives as a list of three strings and is joined to "1,2,3" again, the form
        // parse() splits for a typed --gain.
        const QString text = (value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                       : value.toString())
                                 .trimmed();
        if (!text.isEmpty())
            v[option] = {text, QStringLiteral("%1 %2").arg(file, key)};
    };
    // A record/config key is stored like the rest but never opened, so config files do not chain.
    for (const char* option : kValueOptions)
        take(QStringLiteral("record/") + QLatin1String(option), QLatin1String(option));
    // search is a flag and not among kValueOptions. Through toBool(), search=false and search=0
    // are the same as no key at all.
    if (ini.value(QStringLiteral("record/search")).toBool())
        v[QStringLiteral("search")] = {QStringLiteral("1"), file + QStringLiteral(" record/search")};
    // The window's [gps] keys through the schema: a value the window could not
    // have written is refused here, named with the file and key.
    QString bad;
    // Reads one [gps] key and keeps the first problem met; option is the command-line name the
    // message puts it under. The value is returned even when it is bad, so nothing may use it
    // before bad has been tested.
    auto gps = [&](const char* key, const char* option) {
        const SettingsSchema::Read r = SettingsSchema::read(ini, QStringLiteral("gps/") + QLatin1String(key));
        if (!r.problem.isEmpty() && bad.isEmpty())
            bad = QStringLiteral("--%1 (from %2): %3").arg(QLatin1String(option), file, r.problem);
        return r;
    };
    // protocol chooses between the transports and has no option of its own, so a bad value is
    // reported under --config.
    const SettingsSchema::Read protocol = gps("protocol", "config");
    const SettingsSchema::Read udpIp = gps("udpIp", "gps-udp");
    const SettingsSchema::Read udpPort = gps("udpPort", "gps-udp");
    const SettingsSchema::Read serial = gps("serialPortName", "gps-serial");
    const SettingsSchema::Read baud = gps("serialPortBaudRate", "baud");
    const SettingsSchema::Read speed = gps("userSpeed", "speed");
    // The keys of both transports have been read by now, so a problem with the UDP port refuses
    // the file even when its protocol is serial.
    if (!bad.isEmpty())
        return bad;
    // The GPS panel keeps both transports' fields and saves which one it opened
    // last (protocol); a file saved before that was kept tells it by what is
    // filled in, UDP first.
    const QString ip = udpIp.value.toString().trimmed();
    const QString port = udpPort.value.toString().trimmed();
    const QString serialName = serial.value.toString().trimmed();
    QString use = protocol.value.toString();
    // With neither field filled in, use stays empty and [gps] adds no GPS source.
    if (use.isEmpty())
        use = !ip.isEmpty() ? QStringLiteral("udp") : !serialName.isEmpty() ? QStringLiteral("serial") : QString();
    const QString from = file + QStringLiteral(" [gps]");
    // This runs after the [record] keys were taken, so a source found here replaces a record/
    // value of the same option.
    if (use == QLatin1String("udp")) {
        if (ip.isEmpty())
            return QStringLiteral("--gps-udp (from %1): [gps] protocol is udp but udpIp is empty").arg(file);
        // Joined into the form of a typed --gps-udp, so that parse() checks both alike. An empty
        // port leaves a trailing colon, which is refused there.
        v[QStringLiteral("gps-udp")] = {ip + QLatin1Char(':') + port, from};
    } else if (use == QLatin1String("serial")) {
        if (serialName.isEmpty())
            return QStringLiteral("--gps-serial (from %1): [gps] protocol is serial but serialPortName is empty").arg(file);
        v[QStringLiteral("gps-serial")] = {serialName, from};
    }
    // When stored is not set, a record/baud value stays in force, or else whatever the settings
    // already hold. The speed below follows the same rule.
    if (baud.stored)
        v[QStringLiteral("baud")] = {baud.value.toString(), file + QStringLiteral(" gps/serialPortBaudRate")};
    if (speed.stored)
        v[QStringLiteral("speed")] = {speed.value.toString(), file + QStringLiteral(" gps/userSpeed")};
    return {};
}

// Fills s from args and returns an empty string, or the reason for the first refusal, in which
// case s may be half filled. Fields whose option is not given keep the value the caller passed in.
QString parse(const QStringList& args, Settings& s)
{
    // The config file first, so that the command line overrides it.
    Values v;
    // The first --config counts. run() searches the same way for the navigation settings, so both
    // read the same file.
    const int c = args.indexOf(QStringLiteral("--config"));
    if (c >= 0) {
        // run() relies on this refusal when it later reads the argument after --config without a
        // check of its own.
        if (c + 1 >= args.size())
            return QStringLiteral("--config needs a file name");
        const QString why = readConfig(args[c + 1], v);
        if (!why.isEmpty())
            return why;
    }
    // Kept apart from v until the whole command line is read, because a source given here must
    // first remove the file's source of either kind.
    Values line;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--")))
            return QStringLiteral("unexpected argument ") + a;
        const QString option = a.mid(2);
        // verbose is accepted here only so that it is not refused as unknown; run() looks for it
        // in its arguments itself.
        if (option == QLatin1String("search") || option == QLatin1String("verbose")) {
            line[option] = {QStringLiteral("1"), {}};
            continue;
        }
        if (std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                         [&](const char* o) { return option == QLatin1String(o); })
            == std::end(kValueOptions))
            return QStringLiteral("unknown option ") + a;
        if (i + 1 >= args.size())
            return a + QStringLiteral(" needs a value");
        // The next argument is the value whatever it looks like, so --gain -1,2,3 works. A
        // repeated option keeps its last value.
        line[option] = {args[++i], {}};
    }
    // A source address on the command line replaces the file's, whichever kind.
    if (line.contains(QStringLiteral("sonar")) || line.contains(QStringLiteral("search"))) {
        // Without the removal, a typed --sonar and search=true in the file would both be present
        // and be refused below as a contradiction. The GPS sources need the same treatment.
        v.remove(QStringLiteral("sonar"));
        v.remove(QStringLiteral("search"));
    }
    if (line.contains(QStringLiteral("gps-udp")) || line.contains(QStringLiteral("gps-serial"))) {
        v.remove(QStringLiteral("gps-udp"));
        v.remove(QStringLiteral("gps-serial"));
    }
    // Whole entries are replaced, origin included, so a refusal of a typed value does not blame
    // the file.
    for (auto it = line.cbegin(); it != line.cend(); ++it)
        v[it.key()] = it.value();

    auto has = [&](const char* o) { return v.contains(QLatin1String(o)); };
    auto text = [&](const char* o) { return v.value(QLatin1String(o)).text; };

    if (!has("out"))
        return QStringLiteral("--out DIR/NAME.DB is required");
    s.out = text("out");
    // A path such as dir/.DB has the right ending but nothing before it, and is refused too.
    if (!s.out.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive) || QFileInfo(s.out).completeBaseName().isEmpty())
        return name(QStringLiteral("out"), v) + QStringLiteral(" must name a .DB file");
    // Whatever case was typed, the ending becomes .DB: survey.db is recorded as survey.DB.
    s.out = s.out.left(s.out.size() - 3) + QStringLiteral(".DB");
    // The directory is not created here. absolutePath() makes a bare NAME.DB refer to the current
    // directory.
    if (!QFileInfo(QFileInfo(s.out).absolutePath()).isDir())
        return name(QStringLiteral("out"), v) + QStringLiteral(": directory %1 does not exist").arg(QFileInfo(s.out).absolutePath());

    s.search = has("search");
    // The two are equal when both sources are given and also when neither is, so one comparison
    // refuses both cases.
    if (s.search == has("sonar"))
        return QStringLiteral("give either --sonar ADDRESS or --search");
    if (has("sonar")) {
        s.sonarAddress = text("sonar").trimmed();
        if (!net::SocketAddress::parse(s.sonarAddress.toStdString()))
            return name(QStringLiteral("sonar"), v) + QStringLiteral(" needs a dotted IPv4 address");
    }
    // Numbers within a range, each an upper bound included and a lower one excluded.
    // Times are kept in whole milliseconds: a value that rounds to none is refused.
    struct Real {
        const char* option;
        double lo, hi;
        const char* must;
        std::function<void(double)> set;
    };
    // The bound of 0.0005 s is half a millisecond: a connect-timeout of 0.0006 passes and is
    // rounded to 1 ms, while 0.0004 would become 0 and is refused.
    const Real reals[] = {
        {"range", 0, 1000, "metres above 0 and at most 1000", [&](double x) { s.rangeMetres = x; }},
        {"frequency", 0, 10000, "kHz above 0 and at most 10000", [&](double x) { s.frequencyKhz = x; }},
        {"speed", 0, 100, "m/s above 0 and at most 100", [&](double x) { s.userSpeed = x; }},
        {"duration", 0.0005, 1e7, "seconds, at least 0.001", [&](double x) { s.durationSeconds = x; }},
        {"connect-timeout", 0.0005, 3600, "seconds, at least 0.001 and at most 3600",
         [&](double x) { s.connectTimeoutMs = int(std::lround(x * 1000)); }},
    };
    for (const Real& r : reals) {
        const QString option = QLatin1String(r.option);
        double x = 0;
        if (!v.contains(option))
            continue;
        if (!number(v, option, r.lo, r.hi, &x))
            return name(option, v) + QStringLiteral(" must be ") + QLatin1String(r.must);
        r.set(x);
    }
    if (has("gain")) {
        // A gain step 0..16, or the gain curve's three coefficients A,B,C.
        const QStringList parts = text("gain").split(QLatin1Char(','));
        bool ok = true;
        // Three parts fill tvg and a single number fills brightness; the field of the form not
        // used is left as it was. Two or four parts go to the second branch and fail there.
        if (parts.size() == 3) {
            // The sonar takes them as single-precision numbers.
            for (const QString& p : parts) {
                const double c = p.trimmed().toDouble(&ok);
                // A double beyond the largest float, about 3.4e38, has no finite single-precision
                // value, so it is refused before anything narrows it.
                ok = ok && std::isfinite(c) && std::abs(c) <= double(std::numeric_limits<float>::max());
                if (!ok)
                    break;
            }
            if (ok) {
                QStringList trimmed;
                for (const QString& p : parts)
                    trimmed << p.trimmed();
                s.tvg = trimmed;
            }
        } else {
            const int g = text("gain").toInt(&ok);
            ok = ok && parts.size() == 1 && g >= 0 && g <= 16;
            if (ok)
                s.brightness = g;
        }
        if (!ok)
            return name(QStringLiteral("gain"), v)
                   + QStringLiteral(" must be a step from 0 to 16 or three finite numbers A,B,C");
    }
    if (has("power")) {
        bool ok = false;
        // For "auto" p becomes 255 while ok stays false, so it is the separate p == 255 test that
        // lets it through. A typed 255 passes too, but 101 to 254 do not.
        const int p = text("power").compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ? 255 : text("power").toInt(&ok);
        if (!((ok && p >= 0 && p <= 100) || p == 255))
            return name(QStringLiteral("power"), v) + QStringLiteral(" must be 0 to 100, 255 or auto");
        s.power = p;
    }
    // A typed source has already removed the file's, so both can be present only when both were
    // typed or both came from the file.
    if (has("gps-udp") && has("gps-serial"))
        return QStringLiteral("give either --gps-udp or --gps-serial");
    if (has("gps-udp")) {
        const QString t = text("gps-udp");
        // Without a colon, or with nothing before it, colon is at most 0 and the port is not
        // parsed at all; the test below then refuses the text.
        const int colon = t.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? t.mid(colon + 1).toInt(&ok) : 0;
        if (colon <= 0 || !ok || port < 1 || port > 65535 || !net::SocketAddress::parse(t.left(colon).toStdString()))
            return name(QStringLiteral("gps-udp"), v) + QStringLiteral(" needs ADDR:PORT with a dotted IPv4 address");
        s.gpsProtocol = QStringLiteral("udp");
        s.gpsAddress = t.left(colon);
        s.gpsPort = port;
    }
    if (has("gps-serial")) {
        s.gpsProtocol = QStringLiteral("serial");
        s.gpsSerial = text("gps-serial");
    }
    // The rate is checked even when no serial source is given.
    if (has("baud")) {
        bool ok = false;
        s.gpsBaud = text("baud").toInt(&ok);
        if (!ok || std::find(std::begin(kBaudRates), std::end(kBaudRates), s.gpsBaud) == std::end(kBaudRates))
            return name(QStringLiteral("baud"), v) + QStringLiteral(" must be 4800, 9600, 19200, 38400, 57600 or 115200");
    }
    for (const char* o : {"discovery-port", "command-port"}) {
        if (!has(o))
            continue;
        bool ok = false;
        // Read as int and range-checked before it is narrowed: cast directly to quint16, 70000
        // would silently become port 4464.
        const int port = text(o).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return name(QLatin1String(o), v) + QStringLiteral(" must be a port number");
        (QLatin1String(o) == QLatin1String("discovery-port") ? s.discoveryPort : s.commandPort) = quint16(port);
    }
    return {};
}

QString mib(double bytes)
{
    if (bytes < 0)
        return QStringLiteral("?");
    if (bytes >= 1024.0 * 1048576.0)
        return QString::number(bytes / (1024.0 * 1048576.0), 'f', 1) + QStringLiteral(" GiB");
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MiB");
}

QString statusLine(const HeadlessRecorder::Status& s)
{
    // Fractions of a second are dropped: 3725.9 s shows as 01:02:05. The hours are not wrapped at
    // a day and may grow past two digits.
    const qint64 t = qint64(s.elapsedSeconds);
    QString gps = QStringLiteral("GPS ") + s.gpsState;
    if (s.gpsState != QLatin1String("off") && s.fixAgeSeconds >= 0)
        gps += QStringLiteral(" (age %1 s)").arg(s.fixAgeSeconds, 0, 'f', 1);
    // The free text goes in with the last arg() call, which fills its places in one pass, so a
    // percent sign in the GPS state is not mistaken for a place marker.
    return QStringLiteral("%1:%2:%3 %4 pings/s | lost ring %5+%6 oversized %7 refused %8 recorder %9 | %10 written, %11 free | %12")
        .arg(t / 3600, 2, 10, QLatin1Char('0'))
        .arg((t / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'))
        .arg(s.pingRate, 0, 'f', 1)
        .arg(s.processingOverruns)
        .arg(s.recordingOverruns)
        .arg(s.oversized)
        .arg(s.refused)
        .arg(s.recorderDropped)
        .arg(mib(double(s.bytesWritten)), mib(double(s.freeBytes)), gps);
}

// Asks about the process's standard output, not about the stream run() is given, so run() counts
// on out writing there.
bool stdoutIsTerminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(STDOUT_FILENO) == 1;
#else
    return _isatty(_fileno(stdout)) != 0;
#endif
}

} // namespace

// Shares parse() with run(), so recorder options are judged alike in both. Whether the output
// folder can be written to is not tested here.
QString RecordCommand::settingsFor(const QStringList& args, HeadlessRecorder::Settings& settings)
{
    return parse(args, settings);
}

int RecordCommand::run(const QStringList& allArgs, QTextStream& out, QTextStream& err)
{
    // The navigation settings (the config file's [navigation], then the options)
    // are saved next to the recording for the products made from it later.
    QStringList args;
    NavigationOptions navigation;
    QString mosaicPath;   // --mosaic: the survey mosaic kept up to date part by part
    for (int i = 0; i < allArgs.size(); ++i) {
        QString reason;
        // take() answers true for an option it claims, even when it refuses the value; reason
        // tells the two apart and matters only then.
        if (navigation.take(allArgs, i, reason)) {
            if (!reason.isEmpty()) {
                err << "record: " << reason << '\n';
                return HeadlessRecorder::BadArguments;
            }
        } else if (allArgs[i] == QLatin1String("--mosaic")) {
            reason = optionValue(allArgs, i, "--mosaic", "a file name (SURVEY.tif)", [&](const QString& v) {
                mosaicPath = v;
                // An empty mosaicPath means "no mosaic" further down, so an empty name must not
                // count as a valid value.
                return !v.isEmpty();
            });
            if (!reason.isEmpty()) {
                err << "record: " << reason << '\n';
                return HeadlessRecorder::BadArguments;
            }
        } else {
            args << allArgs[i];
        }
    }
    Settings settings;
    const QString why = parse(args, settings);
    if (!why.isEmpty()) {
        err << "record: " << why << '\n';
        return HeadlessRecorder::BadArguments;
    }
    // Before the sonar is touched: a folder nothing can be written to.
    const QString folder = QFileInfo(settings.out).absolutePath();
    QString cannot;
    if (!SafeFile::canCreateIn(folder, &cannot)) {
        err << "record: --out: cannot write in " << folder << ": " << cannot << '\n';
        return HeadlessRecorder::FileFailure;
    }
    NavigationSettings nav;
    const int config = args.indexOf(QStringLiteral("--config"));
    QString navWarning;
    const bool fromConfig = config >= 0 && NavigationSettingsFile::loadFile(args[config + 1], nav, &navWarning);
    if (!navWarning.isEmpty()) {
        err << "record: --config: " << navWarning << '\n';
        return HeadlessRecorder::BadArguments;
    }
    navigation.applyTo(nav);
    // Saved beside the recording once its first part exists, under the name the
    // recorder took: an older recording of the asked-for name keeps its own.
    const bool saveNavigation = fromConfig || navigation.any();

    // The back end's own diagnostics (command tips, search and file notes) only
    // with --verbose: a long unattended run keeps its log to the events below.
    // QT_LOGGING_RULES still overrides this.
    if (!args.contains(QStringLiteral("--verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("oq.*.debug=false\noq.*.info=false"));

    const bool terminal = stdoutIsTerminal();
    bool statusShown = false;   // a status line waits to be overwritten (terminal)
    auto clearStatus = [&] {
        // Carriage return, then the terminal sequence that erases to the end of the line. Without
        // the erase, a shorter text would leave the tail of the old status visible.
        if (statusShown)
            out << "\r\x1b[K";
        statusShown = false;
    };
    // A closed log (a pipe into `head`, a lost ssh session) never stops the
    // recording: SIGPIPE is ignored, the failed write is told once on the error
    // output if that still works, and the run goes on.
    bool logClosedTold = false;
    // Writes one timestamped event. A waiting status line is cleared first, since it has no line
    // end and would share the row; the flush brings each event out at once.
    auto line = [&](const QString& text) {
        clearStatus();
        out << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) << ' ' << text << '\n';
        out.flush();
        if (out.status() != QTextStream::Ok) {
            // A stream's error status stays set until it is reset. Clearing it lets later lines be
            // tried again.
            out.resetStatus();
            if (!logClosedTold) {
                logClosedTold = true;
                err << "record: the log output is closed (" << SafeFile::reason(EPIPE) << "); the recording goes on\n";
                err.flush();
            }
        }
    };

    // Outlives the loop and the notifier that watches its pipe.
    StopSignals stopSignals;
    HeadlessRecorder recorder(settings);
    // Context object of the connections below. It is destroyed before the recorder and the log
    // writer declared above it, so no handler outlives what it calls.
    QEventLoop loop;
    int exitCode = HeadlessRecorder::Clean;
    QObject::connect(&recorder, &HeadlessRecorder::logLine, &loop, [&](const QString& text) { line(text); });
    if (saveNavigation) {
        QObject::connect(&recorder, &HeadlessRecorder::firstPartOpened, &loop, [&](const QString& part) {
            QString error;
            // A failed save is only logged: the recording continues and the exit code stays as it
            // is.
            if (!NavigationSettingsFile::save(part, nav, &error))
                line(QStringLiteral("navigation settings not saved: %1").arg(error));
        });
    }
    QObject::connect(&recorder, &HeadlessRecorder::finished, &loop, [&](int code) {
        exitCode = code;
        loop.quit();
    });

    QTimer status;
    status.setInterval(terminal ? 1000 : 10000);
    QObject::connect(&status, &QTimer::timeout, &loop, [&] {
        const QString text = statusLine(recorder.status());
        if (terminal) {
            clearStatus();
            out << text;
            // No line end was written, so whatever is printed next has to erase this text first.
            statusShown = true;
            out.flush();
        } else {
            line(QStringLiteral("status ") + text);
        }
    });

    // Every closed part brings the mosaic up to date, off the event loop.
    std::unique_ptr<MosaicUpdater> mosaic;
    if (!mosaicPath.isEmpty()) {
        SurveyMosaic::Options m;
        m.out = mosaicPath;
        m.navigation = nav;
        mosaic = std::make_unique<MosaicUpdater>(m, [&loop, &line](const QString& text) {
            // The updater may call from another thread. Queuing the text to the loop keeps line()
            // and its stream in one thread, and the text is copied because the caller's string may
            // be gone by then.
            QMetaObject::invokeMethod(&loop, [&line, text] { line(text); }, Qt::QueuedConnection);
        });
        // Connected only once the updater exists and before the recorder starts, so the handler
        // never meets a null pointer and no closed part is missed.
        QObject::connect(&recorder, &HeadlessRecorder::partClosed, &loop,
                         [&](const QString& part) { mosaic->partClosed(part); });
    }
    bool stopAsked = false;
    stopSignals.watch(&loop, [&] {
        // The first signal ends the recording (its mosaic is still made); a
        // second one gives the mosaic up, and the last complete one stays.
        if (stopAsked && mosaic) {
            mosaic->abandon();
            line(QStringLiteral("mosaic update abandoned (%1)").arg(StopSignals::lastSignalName()));
        }
        // If the duration ended the run, this is still false while the mosaic is awaited, so
        // giving the mosaic up takes two signals then as well.
        stopAsked = true;
        recorder.requestStop(QStringLiteral("signal received (%1)").arg(StopSignals::lastSignalName()));
    });

    QString error;
    if (!recorder.start(&error)) {
        err << "record: " << error << '\n';
        return HeadlessRecorder::BadArguments;
    }
    status.start();
    loop.exec();
    // The wait for the mosaic below runs timers too; left running, this one would print status
    // lines after the summary.
    status.stop();
    clearStatus();
    line(recorder.summary());
    if (exitCode != HeadlessRecorder::Clean)
        err << "record: " << recorder.stopReason() << '\n';
    if (mosaic) {
        // The last part's update, with signals and log lines still handled.
        QEventLoop wait;
        QTimer poll;
        poll.setInterval(50);
        // Asked from a timer because quit() has no effect before exec() has begun. An updater that
        // is already done costs one 50 ms tick.
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (mosaic->upToDate())
                wait.quit();
        });
        poll.start();
        wait.exec();
        const SurveyMosaic::Report r = mosaic->finish();
        // No event loop runs after this point, so log lines still queued to loop are delivered by
        // hand or they would be lost.
        QCoreApplication::sendPostedEvents(&loop);
        // A recording that itself failed keeps its own exit code, which a mosaic failure does not
        // replace.
        if (!r.ok && exitCode == HeadlessRecorder::Clean) {
            err << "record: the mosaic " << mosaicPath << " is not up to date: "
                << (r.stopped ? QStringLiteral("abandoned") : r.error) << '\n';
            return HeadlessRecorder::FileFailure;
        }
    }
    return exitCode;
}
