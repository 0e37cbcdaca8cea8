/*
 * Writes new contents to a temporary file beside the target and swaps it in by rename. The order
 * is open(), then write() or direct use of file(), then commit(); their failures go through
 * failWith(), which cleans up and words the message. m_created marks a temporary file still to be
 * removed, m_direct a device or pipe written in place. The free write() runs the whole sequence,
 * while canCreateIn() uses only the first step as a probe.
 */
#include "processClass/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeFile {

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    // Missing files have an empty canonical path, so two of them would compare equal below.
    if (!fa.exists() || !fb.exists())
        return false;
    if (fa.canonicalFilePath() == fb.canonicalFilePath())
        return true;
#ifndef Q_OS_WIN
    struct stat sa = {}, sb = {};
    // Inode numbers repeat between file systems, so the device must match too.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
    return false;
}

QString reason(int errnum)
{
    return errnum != 0 ? qt_error_string(errnum) : QStringLiteral("write failed");
}

QString reason(const QFileDevice& file, int errnum)
{
    if (errnum != 0)
        return reason(errnum);
    const QString qt = file.errorString();
    return qt.isEmpty() || qt == QLatin1String("Unknown error") ? reason(0) : qt;
}

bool canCreateIn(const QString& folder, QString* why)
{
    Replacement probe(QDir(folder).filePath(QStringLiteral("write-test")));
    QString error;
    if (probe.open(&error))
        return true;
    // Keeps only the text after the last separator: "cannot write /data/write-test: Permission
    // denied" gives "Permission denied". The folder's name may hold a ": " of its own, hence the
    // search from the end.
    if (why)
        *why = error.mid(error.lastIndexOf(QStringLiteral(": ")) + 2);
    return false;
}

Replacement::Replacement(const QString& target) : m_target(target) {}

Replacement::~Replacement()
{
    discard();
}

bool Replacement::failWith(QString* error, const QString& why)
{
    // The caller has already built `why`, so closing the file here cannot change the reason.
    discard();
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(m_target), why);
    return false;
}

bool Replacement::open(QString* error)
{
    discard();
    m_direct = false;
    QFileInfo info(m_target);
    if (info.exists() && info.isDir())
        return failWith(error, reason(EISDIR));
    if (info.isSymLink() && info.exists()) {
        // The file the link names is replaced; the link stays a link.
        m_written = info.canonicalFilePath();
        // From here on the folder and the temporary name come from the real file, which may lie
        // elsewhere than the link.
        info = QFileInfo(m_written);
    } else {
        m_written = m_target;
    }
    if (info.exists() && !info.isFile()) {
        // A device or a pipe (/dev/stdout, a test's /dev/full): nothing to keep,
        // and never to be renamed over.
        m_file.setFileName(m_written);
        // Cleared first, so a failure that sets no errno is not reported with a stale one.
        errno = 0;
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failWith(error, reason(m_file, errno));
        m_direct = true;
        return true;
    }
    const QString folder = info.absolutePath();
    // A hidden name of its own in the same folder, so the rename stays on one
    // file system and never lands on a file somebody else is writing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For report.pdf this gives a name like .report.pdf.00a3f1.part, with 24 random bits as
        // six hex digits.
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        m_file.setFileName(QDir(folder).filePath(name));
        errno = 0;
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_created = true;
            return true;
        }
        const int e = errno;
        // Only a name already taken is worth another try; a full disk or missing rights would fail
        // the same way each time.
        if (e != EEXIST)
            return failWith(error, reason(m_file, e));
    }
    return failWith(error, reason(EEXIST));
}

bool Replacement::write(const QByteArray& bytes, QString* error)
{
    qint64 done = 0;
    // A write may take only part of the bytes, so the rest is offered again. Zero progress counts
    // as failure, or the loop would never end. Empty input skips the loop and succeeds.
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return failWith(error, reason(m_file, errno));
        done += n;
    }
    return true;
}

bool Replacement::commit(QString* error)
{
    if (m_direct) {
        m_direct = false;
        if (!m_file.isOpen())
            return true;
        errno = 0;
        const bool flushed = m_file.flush();
        const int e = errno;
        m_file.close();
        return flushed && m_file.error() == QFileDevice::NoError ? true : failWith(error, reason(m_file, e));
    }
    // Reached without a successful open(), or on a second commit: there is no temporary file to
    // rename.
    if (!m_created)
        return failWith(error, reason(0));
    const QString temporary = m_file.fileName();
    if (!m_file.isOpen()) {
        // A library wrote the file by its name: open it again to flush it.
        if (!m_file.open(QIODevice::ReadWrite))
            return failWith(error, reason(m_file, errno));
    }
    errno = 0;
    if (!m_file.flush())
        return failWith(error, reason(m_file, errno));
#ifdef Q_OS_WIN
    if (::_commit(m_file.handle()) != 0)
        return failWith(error, reason(errno));
#else
    // The data on the disk before the name points at it: a power cut after the
    // rename finds the whole new file, not an empty one.
    if (::fsync(m_file.handle()) != 0)
        return failWith(error, reason(errno));
#endif
    // Closing can still report an error, so it is checked while the old file is in place.
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return failWith(error, reason(m_file, 0));
#ifdef Q_OS_WIN
    if (!::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(temporary).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(m_written).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failWith(error, qt_error_string(int(::GetLastError())));
#else
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_written).constData()) != 0)
        return failWith(error, reason(errno));
#endif
    // The temporary name no longer exists, so the destructor must not try to remove it.
    m_created = false;
    return true;
}

void Replacement::discard()
{
    if (m_file.isOpen())
        m_file.close();
    m_direct = false;
    // A device opened directly never sets m_created, so it is closed but not deleted.
    if (m_created)
        QFile::remove(m_file.fileName());
    m_created = false;
}

bool write(const QString& target, const QByteArray& bytes, QString* error)
{
    Replacement r(target);
    return r.open(error) && r.write(bytes, error) && r.commit(error);
}

} // namespace SafeFile
