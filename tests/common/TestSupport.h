#pragma once
// Small helpers shared by the tests.

#include <QString>

namespace TestSupport {

// Folder with the real data files written by other software (XTF ...).
QString sharedDataDir();
// Path of a file built into the build tree (executables of the project).
QString binaryPath(const QString& relative);
// True when the process runs in a network namespace whose only interface is
// loopback; tests that may broadcast skip otherwise.
bool onlyLoopbackNetwork();
// A UDP port on 127.0.0.1 that was free a moment ago (0 if none could be had).
quint16 freeUdpPort();
// The small file system of this test program for the disk-full tests:
// $OQ_SMALL_FS_DIR/<program name>, which must be a file system of its own (so two
// disk-full tests running at once never fill each other's). Empty when
// OQ_SMALL_FS_DIR is not set; *problem says what is wrong when the folder is not
// its own file system.
QString smallFileSystem(QString* problem);

} // namespace TestSupport
