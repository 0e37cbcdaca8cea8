#pragma once
// sidescan-cli render FILE --out IMAGE.png [--width 1920 --height 1080
// --palette 0-7 --gamma G --brightness B --downscan]: loads the file into a
// drawing engine exactly as playback does and writes the waterfall the engine
// renders at the end of the file, through the chosen colour table.
#include <QStringList>
#include <QTextStream>

class RenderCommand
{
public:
    static int run(const QStringList& args, QTextStream& out, QTextStream& err);
};
