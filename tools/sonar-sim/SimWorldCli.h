/*
 * Holds the command-line options as members, so that the object that registers them with the
 * parser also looks up their values. Defaults are text and go through the same conversion and
 * checks as typed values. Options without a default are either tested with isSet() or read as a
 * list or a plain path.
 */
#pragma once
// Command-line options of the simulated world: the survey the vessel runs (shared
// by the GPS feed and the sonar) and the seabed with its objects.

#include "SimSeabed.h"
#include "SimVesselTrack.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <string>

namespace sim {

class SimWorldCli
{
public:
    void addOptions(QCommandLineParser& parser);
    // The survey lines into `track` (origin and speed are left as they are).
    bool track(const QCommandLineParser& parser, SimVesselTrack::Config* track, QString* error) const;
    // The seabed, its objects and where their truth goes.
    bool seabed(const QCommandLineParser& parser, SimSeabed::Config* seabed, std::string* objectsTruth,
                QString* error) const;

private:
    // track() writes the lines, spacing, length, heading and skipped line on every call, so the
    // defaults given here replace those in SimVesselTrack::Config. The two sets agree now and
    // should be changed together.
    QCommandLineOption m_lines{QStringLiteral("survey-lines"),
        QStringLiteral("Run N parallel lines joined by turns, then stay at the end of the last (default 0: lines without end)."),
        QStringLiteral("N"), QStringLiteral("0")};
    QCommandLineOption m_spacing{QStringLiteral("line-spacing"), QStringLiteral("Metres between survey lines (default 40)."),
        QStringLiteral("M"), QStringLiteral("40")};
    QCommandLineOption m_length{QStringLiteral("line-length"), QStringLiteral("Metres of each survey line (default 400)."),
        QStringLiteral("M"), QStringLiteral("400")};
    // Any finite number is accepted; the track brings headings into 0 to 360, so 450 steers the
    // same way as 90.
    QCommandLineOption m_heading{QStringLiteral("survey-heading"),
        QStringLiteral("Direction of the first line in degrees from north; the others lie to its right (default 0)."),
        QStringLiteral("DEG"), QStringLiteral("0")};
    QCommandLineOption m_skip{QStringLiteral("skip-line"),
        QStringLiteral("Leave out survey line K (2 to N-1): a gap of one line between its neighbours."),
        QStringLiteral("K"), QStringLiteral("0")};
    QCommandLineOption m_seabed{QStringLiteral("seabed"),
        QStringLiteral("textured (default: ripples, patches, rocks, a wreck) or uniform (flat, featureless)."),
        QStringLiteral("KIND"), QStringLiteral("textured")};
    // It has no default text on purpose: seabed() converts the value only when the option is set,
    // and otherwise the configuration keeps its own altitude.
    QCommandLineOption m_altitude{QStringLiteral("altitude"),
        QStringLiteral("The towfish flies M metres above the bottom everywhere (default: varies on the textured seabed, 8 on the uniform)."),
        QStringLiteral("M")};
    // Leaving out a default makes values() return an empty list when the option is absent, so no
    // object is parsed.
    QCommandLineOption m_object{QStringLiteral("object"),
        QStringLiteral("An object on the seabed, E,N metres from the start of the first line, HEADING of its long axis: "
                       "box:E,N,LENGTH,WIDTH,HEIGHT[,HEADING] or cylinder:E,N,LENGTH,DIAMETER[,HEADING] (repeatable)."),
        QStringLiteral("SPEC")};
    QCommandLineOption m_objectsFile{QStringLiteral("objects-file"),
        QStringLiteral("Objects from a CSV file, one a line as --object takes them."), QStringLiteral("PATH")};
    // A switch without a value, read in reverse: setting it makes the configuration's `wreck`
    // false.
    QCommandLineOption m_noWreck{QStringLiteral("no-wreck"), QStringLiteral("Leave the textured seabed's wreck out.")};
    QCommandLineOption m_objectsTruth{QStringLiteral("objects-truth"),
        QStringLiteral("Write the seabed's objects (kind, latitude, longitude, east, north, length, width, height, heading) "
                       "to PATH (CSV), for tests."),
        QStringLiteral("PATH")};
};

} // namespace sim
