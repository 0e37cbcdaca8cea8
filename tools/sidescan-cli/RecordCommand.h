#pragma once
// sidescan-cli record --out DIR/NAME.DB (--sonar ADDRESS | --search) [working
// parameters] [GPS] [--duration S] [--config FILE]: records a survey without a
// window (HeadlessRecorder) until the duration ends, SIGINT or SIGTERM arrives,
// or the disk fails. On a terminal one status line per second is rewritten in
// place; otherwise every event is one timestamped line, with a status line every
// 10 s. Exit codes: 0 clean, 1 bad arguments, 2 sonar not reachable, 3 disk or
// file failure.
#include "acquisition/HeadlessRecorder.h"

#include <QStringList>
#include <QTextStream>

class RecordCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
    // What a run with `args` would use, without running; or why `args` are refused.
    static QString settingsFor(const QStringList& args, HeadlessRecorder::Settings& settings);
};
