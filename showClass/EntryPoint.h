#pragma once
// The program's entry sequence, callable from main() and from tests.

#include <QString>
#include <QUrl>

namespace EntryPoint {

inline constexpr const char* kAppName = "OrlenquisterSideScan";
inline constexpr const char* kBuildTime = "20260324";
inline constexpr const char* kVersion = "V1.2";
inline constexpr const char* kMainDocument = "qrc:/qmlsource/main.qml";
// Initial target of the command client, and the address a sonar ships with.
inline constexpr const char* kLoopbackAddress = "127.0.0.1";
inline constexpr const char* kExampleSonarAddress = "192.168.1.100";

// File URL of the ini settings file that lies next to the executable.
QUrl settingsFileUrl(const QString& applicationDir);

// Runs the whole application: returns the event loop's exit code, or -1 when
// the main document yields no root object.
int run(int argc, char** argv, const QUrl& mainDocument = QUrl(QString::fromLatin1(kMainDocument)));

} // namespace EntryPoint
