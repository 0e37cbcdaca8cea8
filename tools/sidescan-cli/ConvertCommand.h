#pragma once
// sidescan-cli convert FILE.DB...: exports each DB recording as FILE.xtf next to
// it with the program's own converter; one line per file, exit 1 when any failed.
#include <QStringList>
#include <QTextStream>

class ConvertCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
