#include "GpsCommand.h"

#include "Subcommands.h"
#include "netClass/GpsParser.h"

#include <QFile>

#include <cstdio>

QString GpsCommand::csvFor(const QByteArray& rawLine)
{
    // A serial receiver hands over trimmed lines; do the same here.
    const QByteArray line = rawLine.trimmed();
    const std::string_view data(line.constData(), static_cast<size_t>(line.size()));
    GpsData fix;
    int code = GpsParser::parseRmc(data, fix);
    if (code == GpsParser::NotThisSentence)
        code = GpsParser::parseSgpfps(data, fix);
    if (code != GpsParser::Parsed)
        return QString::number(code) + QStringLiteral(",,,,");
    return QStringLiteral("0,%1,%2,%3,%4")
        .arg(fix.latitude, 0, 'f', 8)
        .arg(fix.longitude, 0, 'f', 8)
        .arg(fix.speed, 0, 'f', 5)
        .arg(fix.heading, 0, 'f', 3);
}

int GpsCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << "sidescan-cli gps: expected one argument, FILE or - for standard input\n";
        return CliExit::BadArguments;
    }
    QFile file;
    bool opened;
    if (args.first() == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(args.first());
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        err << "sidescan-cli gps: cannot open " << args.first() << ": " << file.errorString() << '\n';
        return CliExit::InputFailure;
    }

    // readLine(n) reads at most n - 1 bytes: one more than kMaxLine tells an
    // over-long line from one that just fits.
    QByteArray chunk;
    for (;;) {
        chunk = file.readLine(kMaxLine + 2);
        if (chunk.isEmpty()) {
            if (file.atEnd() || file.error() == QFileDevice::NoError)
                break;
            err << "sidescan-cli gps: read error: " << file.errorString() << '\n';
            return CliExit::InputFailure;
        }
        if (chunk.size() > kMaxLine && !chunk.endsWith('\n')) {
            // Too long for any sentence: skip to its end and report it as malformed.
            while (!chunk.isEmpty() && !chunk.endsWith('\n'))
                chunk = file.readLine(kMaxLine + 2);
            out << "3,,,,\n";
            continue;
        }
        out << csvFor(chunk) << '\n';
    }
    out.flush();
    return CliExit::Done;
}
