#pragma once
// Writing a product without destroying what was there. A product (an image, a
// report, a POI file) is written under a temporary name in the folder of its
// target, flushed to the disk, and renamed over the target only when complete: a
// full disk, a failed write or an interrupted run leaves the old file whole and
// no half-written file under the target's name.
//
// Reasons are the system's own text for the failing call ("No space left on
// device", "Permission denied"), never a generic "Unknown error".

#include <QFile>
#include <QString>

namespace SafeFile {

// True when `a` and `b` name one file as the file system sees it: the same
// canonical path, or (on systems with inodes) the same device and inode, which
// catches hard links and a second mount of the folder.
bool sameFile(const QString& a, const QString& b);

// The system's text for `errnum`; "write failed" when there is none to tell.
QString reason(int errnum);

// The reason the last failed call on `file` gave, preferring the system's own
// text to Qt's generic one.
QString reason(const QFileDevice& file, int errnum);

// True when a new file can be created in `folder` (tried with a probe file,
// removed again: a read-only medium or mount, missing rights). False with the
// system's reason in `why`.
bool canCreateIn(const QString& folder, QString* why);

// A target that is a device or a pipe is written as it is (there is nothing to
// keep); a symbolic link keeps pointing at the replaced file.
class Replacement
{
public:
    explicit Replacement(const QString& target);
    ~Replacement();   // a replacement not committed is removed
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Creates the temporary file exclusively beside the target and opens it for
    // writing. False with the reason ("cannot write TARGET: ...") in `error`.
    bool open(QString* error);
    // The open temporary file, for writers that take a QIODevice.
    QFile& file() { return m_file; }
    // The temporary file's path, for libraries that open files by name (close
    // file() first; the library must write this path and close it).
    QString temporaryPath() const { return m_file.fileName(); }
    QString target() const { return m_target; }

    // Writes all of `bytes` to file(); false with the reason.
    bool write(const QByteArray& bytes, QString* error);
    // Flushes the file to the disk and renames it over the target. False (and
    // the temporary file removed, the target untouched) with the reason.
    bool commit(QString* error);
    // Removes the temporary file; the target is untouched.
    void discard();

private:
    bool failWith(QString* error, const QString& why);

    QString m_target;
    QString m_written;     // the target, or the file a symbolic link names
    QFile m_file;
    bool m_created = false;
    bool m_direct = false; // a device or pipe, written as it is
};

// Writes `bytes` to `target` through a Replacement.
bool write(const QString& target, const QByteArray& bytes, QString* error);

} // namespace SafeFile
