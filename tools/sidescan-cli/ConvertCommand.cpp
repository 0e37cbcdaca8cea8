/*
 * Converts a list of recordings one after the other, carrying on past a file that fails. All
 * arguments are read before the first conversion, so an option applies to files named before it as
 * well. Each file then passes a suffix and a same-file test, has its navigation resolved into the
 * shared tuning, and is converted with a progress bar on the error stream; the failure count
 * decides the exit code.
 */
#include "ConvertCommand.h"

#include "NavigationOptions.h"
#include "Subcommands.h"
#include "processClass/SafeFile.h"
#include "ProgressBar.h"
#include "processClass/DbToXtfConverter.h"
#include "processClass/LocalFilePath.h"

#include <QFileInfo>
#include <atomic>

int ConvertCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    DbToXtfConverter::Tuning tuning;
    NavigationOptions navigation;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString reason;
        if (navigation.take(args, i, reason)) {
            if (!reason.isEmpty()) {
                err << "sidescan-cli convert: " << reason << '\n';
                return CliExit::BadArguments;
            }
        } else if (arg == QLatin1String("--sidescan-only")) {
            tuning.sidescanOnly = true;
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        err << "sidescan-cli convert: no DB file given\n";
        return CliExit::BadArguments;
    }
    int failed = 0;
    // The converter takes a flag to watch; nothing here clears it.
    std::atomic<bool> go{true};
    for (const QString& arg : files) {
        const QString in = localFilePathFromUrl(arg);
        if (QFileInfo(in).suffix().toLower() != QLatin1String("db")) {
            err << "sidescan-cli convert: " << in << ": not a DB file (suffix must be DB)\n";
            ++failed;
            continue;
        }
        const QString outPath = DbToXtfConverter::outputPathFor(in);
        // Tested per file, as the output name is derived from the input and may be a link back to
        // it; converting would then write over the recording being read.
        if (SafeFile::sameFile(in, outPath)) {
            err << "sidescan-cli convert: " << outPath << " is the input file " << in << " (a link): not converted\n";
            ++failed;
            continue;
        }
        QString navWarning;
        // Replaced for each file, while sidescanOnly in the same tuning holds for all of them.
        tuning.navigation = navigation.resolve(in, &navWarning);
        if (!navWarning.isEmpty())
            err << "sidescan-cli convert: warning: " << navWarning << '\n';
        ProgressBar bar(err, QFileInfo(in).fileName());
        const auto report = DbToXtfConverter::run(in, outPath, go, [&bar](double p) { bar.update(p); }, tuning);
        bar.finish();
        if (!report.ok) {
            err << "sidescan-cli convert: " << in << ": " << report.error << '\n';
            ++failed;
            continue;
        }
        out << in << " -> " << outPath << ": " << report.framesWritten << " pings";
        if (report.framesDropped)
            out << ", " << report.framesDropped << " frames dropped";
        if (report.badPackets)
            out << ", " << report.badPackets << " bad packets";
        if (report.trailingBytes)
            out << ", " << report.trailingBytes << " trailing bytes ignored";
        out << '\n';
    }
    // One failed file out of three gives InputFailure, though the other two were converted.
    return failed ? CliExit::InputFailure : CliExit::Done;
}
