/*
 * Draws one recording into an 8-bit palette image and saves it as PNG, without a window. run()
 * lets a FileLoader read the file for a DrawingEngine, waits for it to end, and has the engine
 * fill a byte buffer that serves directly as the image's pixels. The loader reports problems and
 * the frame count through signals into local variables, so the handlers are connected before the
 * load starts. Separate exit codes tell bad arguments, unusable input and failed output apart.
 */
#include "RenderCommand.h"

#include "Subcommands.h"
#include "processClass/SafeFile.h"
#include "ProgressBar.h"
#include "processClass/DrawingEngine.h"
#include "processClass/FileLoader.h"
#include "processClass/LocalFilePath.h"
#include "processClass/RenderParams.h"
#include "showClass/ColorTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The defaults stand for options not given; file and out have none and are required.
struct Options {
    QString file;
    QString out;
    int width = 1920;
    int height = 1080;
    int palette = 0;
    double gamma = 1.0;
    int brightness = 0;
    bool downscan = false;
};

// Parses the arguments; returns an empty string or the one-line reason.
QString parse(const QStringList& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop does not
        // read it as an option. Returns false, with v untouched, when the option came last.
        auto value = [&](QString& v) -> bool {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        QString v;
        bool ok = true;
        if (a == QLatin1String("--downscan")) {
            o.downscan = true;
        } else if (a == QLatin1String("--out")) {
            if (!value(o.out))
                return QStringLiteral("--out needs a file name");
        } else if (a == QLatin1String("--width") || a == QLatin1String("--height")) {
            if (!value(v))
                return a + QStringLiteral(" needs a value");
            const int n = v.toInt(&ok);
            if (!ok || n < 16 || n > 16384)
                return a + QStringLiteral(" must be a whole number from 16 to 16384");
            (a == QLatin1String("--width") ? o.width : o.height) = n;
        } else if (a == QLatin1String("--palette")) {
            if (!value(v))
                return QStringLiteral("--palette needs a value");
            o.palette = v.toInt(&ok);
            if (!ok || !ColorTable::isValid(o.palette))
                return QStringLiteral("--palette must be " OQ_PALETTE_RANGE_WORDS);
        } else if (a == QLatin1String("--gamma")) {
            if (!value(v))
                return QStringLiteral("--gamma needs a value");
            o.gamma = v.toDouble(&ok);
            // The text "nan" converts without error and compares false with both bounds, so only
            // isfinite() keeps it out.
            if (!ok || !std::isfinite(o.gamma) || o.gamma <= 0.0 || o.gamma > 10.0)
                return QStringLiteral("--gamma must be a number above 0 and at most 10");
        } else if (a == QLatin1String("--brightness")) {
            if (!value(v))
                return QStringLiteral("--brightness needs a value");
            o.brightness = v.toInt(&ok);
            // The range also lets the value fit the int8_t it is cast to for the engine.
            if (!ok || o.brightness < -20 || o.brightness > 20)
                return QStringLiteral("--brightness must be a whole number from -20 to 20");
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option ") + a;
        } else if (o.file.isEmpty()) {
            o.file = localFilePathFromUrl(a);
        } else {
            return QStringLiteral("only one FILE expected");
        }
    }
    if (o.file.isEmpty())
        return QStringLiteral("no FILE given");
    if (o.out.isEmpty())
        return QStringLiteral("--out IMAGE.png is required");
    return QString();
}

} // namespace

int RenderCommand::run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Options o;
    const QString reason = parse(args, o);
    if (!reason.isEmpty()) {
        err << "sidescan-cli render: " << reason << '\n';
        return CliExit::BadArguments;
    }
    // Tested before anything is loaded, because the final rename would put the picture in place of
    // the recording.
    if (SafeFile::sameFile(o.file, o.out)) {
        err << "sidescan-cli render: --out " << o.out << " is the input file " << o.file << ": nothing written\n";
        return CliExit::BadArguments;
    }

    // Declared before the loader that is given its address, so it is destroyed after it.
    DrawingEngine engine;
    FileLoader loader(&engine);
    loader.setChunkPauseMs(0);   // nobody is waiting for a UI thread here
    QStringList problems;
    qint64 frames = 0;
    const qint64 fileSize = QFileInfo(o.file).size();
    ProgressBar bar(err, QFileInfo(o.file).fileName());
    qint64 frameBytes = 0;   // estimate from the first frame, for the bar only
    qint64 seen = 0;
    // Without a receiver object these handlers run directly in the thread that emits, so they need
    // no event loop. The frame count and the warnings are read only after waitForFinished().
    QObject::connect(&loader, &FileLoader::sigloadProblem, [&problems](const QString& m) { problems << m; });
    QObject::connect(&loader, &FileLoader::sigloadFinished, [&frames](qint64 n) { frames = n; });
    QObject::connect(&loader, &FileLoader::sigpackageInfo, [&](const ZkSideScanSDK::packageInfo& h) {
        // Both maxima guard against a header with zero sizes. With 2000 bytes a frame and a file
        // of 1000000, 250 frames seen put the bar at one half.
        if (frameBytes == 0)
            frameBytes = std::max<qint64>(1, qint64(h.dataHeight) * std::max<int>(1, h.numPerRow));
        ++seen;
        if (fileSize > 0)
            bar.update(double(seen * frameBytes) / double(fileSize));
    });
    if (!loader.startLoad(o.file)) {
        err << "sidescan-cli render: " << (problems.isEmpty() ? o.file : problems.first()) << '\n';
        return CliExit::InputFailure;
    }
    loader.waitForFinished();
    bar.finish();
    // Problems alone do not fail the command: a file that broke off part way is still drawn from
    // the frames it gave. Only a count of zero is an error.
    for (const QString& p : problems)
        err << "sidescan-cli render: warning: " << p << '\n';
    if (frames == 0) {
        err << "sidescan-cli render: " << o.file << ": no frames to render\n";
        return CliExit::InputFailure;
    }

    // One byte per pixel, multiplied as size_t. At the largest size, 16384 by 16384, each buffer
    // takes 256 MiB.
    std::vector<uint8_t> side(size_t(o.width) * size_t(o.height), 0);
    std::vector<uint8_t> down(size_t(o.width) * size_t(o.height), 0);
    RenderParams p;
    p.sidescanEnabled = !o.downscan;
    p.sidescanWidth = o.width;
    p.sidescanHeight = o.height;
    p.sidescanGamma = float(o.gamma);
    p.sidescanBrightnessStep = int8_t(o.brightness);
    p.sidescanBuffer = side.data();
    p.downscanEnabled = o.downscan;
    p.downscanWidth = o.width;
    p.downscanHeight = o.height;
    p.downscanGamma = float(o.gamma);
    p.downscanBrightnessStep = int8_t(o.brightness);
    p.downscanBuffer = down.data();
    engine.renderWaterfall(p);

    // The image uses the buffer without copying it, so the vectors must outlive it. The row length
    // is given because QImage otherwise expects rows padded to four bytes, 20 for a width of 17.
    QImage image(o.downscan ? down.data() : side.data(), o.width, o.height, o.width, QImage::Format_Indexed8);
    image.setColorTable(ColorTable::table(o.palette));
    // Encoded in memory, then written beside an older file and renamed over it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    // write() is not reached when encoding fails, so an empty why points to the encoder.
    if (!image.save(&buffer, "PNG") || !SafeFile::write(o.out, png, &why)) {
        err << "sidescan-cli render: " << (why.isEmpty() ? QStringLiteral("cannot encode ") + o.out : why) << '\n';
        return CliExit::OutputFailure;
    }
    out << o.out << ": " << o.width << 'x' << o.height << ", " << frames << " frames, "
        << (o.downscan ? "downscan" : "sidescan") << ", palette " << o.palette << '\n';
    return CliExit::Done;
}
