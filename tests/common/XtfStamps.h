#pragma once
// XTF files written by the converter with each ping record's time stamp blanked:
// the stamp is the time of encoding, so two conversions of the same input agree
// everywhere else.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>

inline QByteArray xtfWithoutTimes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    // Records follow the 1024-byte file header; NumBytesThisRecord is at 10 and
    // Year .. HSeconds fill bytes 14-21 of each.
    for (qint64 pos = 1024; pos + 22 <= all.size();) {
        uint32_t n = 0;
        std::memcpy(&n, all.constData() + pos + 10, 4);
        std::memset(all.data() + pos + 14, 0, 8);
        if (n < 22)
            break;
        pos += n;
    }
    return all;
}
