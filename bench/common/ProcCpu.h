#pragma once
// CPU time a process (or one of its threads) has used so far, from Linux's /proc.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <unistd.h>

// utime + stime of /proc/PID/stat or /proc/PID/task/TID/stat in seconds; -1 when
// the file cannot be read (the process is gone).
inline double procCpuSeconds(const QString& statPath)
{
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}
