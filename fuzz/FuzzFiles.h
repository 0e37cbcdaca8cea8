#pragma once
// What the file-reading fuzz targets share: the input bytes written as a file on a
// memory file system, and one walk of that file with the frame reader the program
// reads every recording with.
#include "processClass/FrameReader.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace fuzzfiles {

// The bytes as <name> in a folder of this target's own (made once per run);
// an empty string when the file cannot be written.
inline QString writeInput(const char* target, const char* name, const uint8_t* data, size_t size)
{
    static QTemporaryDir* dir = new QTemporaryDir(QStringLiteral("/dev/shm/%1-XXXXXX").arg(QLatin1String(target)));
    const QString path = dir->filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

// Walks the file to its end: every frame the reader gives lies inside its own
// buffer (the first and last byte are touched), and a file that does not change
// while it is read ends without a read failure. False when the file does not open.
inline bool walkFrames(const QString& path)
{
    FrameReader reader;
    if (!reader.open(path))
        return false;
    FrameReader::Frame frame;
    unsigned sum = 0;
    while (reader.next(frame)) {
        if (frame.size > 0)
            sum += frame.data[0] + frame.data[frame.size - 1];
    }
    if (reader.failed() || sum == 0xFFFFFFFFu)
        __builtin_trap();
    return true;
}

} // namespace fuzzfiles
