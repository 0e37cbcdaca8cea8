#pragma once
// The program's entry sequence, callable from main() and from tests.

#include <QString>
#include <QUrl>

#include <memory>

class LanguageSet;
class QApplication;
class QQmlApplicationEngine;

namespace EntryPoint {

inline constexpr const char* kAppName = "OrlenquisterSideScan";
inline constexpr const char* kBuildTime = "20260324";
inline constexpr const char* kVersion = "V1.2";
inline constexpr const char* kMainDocument = "qrc:/qmlsource/main.qml";
// Initial target of the command client, and the address a sonar ships with.
inline constexpr const char* kLoopbackAddress = "127.0.0.1";
inline constexpr const char* kExampleSonarAddress = "192.168.1.100";

// Exit code when a QML module the window needs is not installed.
inline constexpr int kExitMissingModule = 3;

// Environment variable naming another folder for the ini file (tests and
// side-by-side installs); unset, the ini file lies next to the executable.
inline constexpr const char* kSettingsDirVariable = "OQ_SETTINGS_DIR";

// File URL of the ini settings file that lies next to the executable.
QUrl settingsFileUrl(const QString& applicationDir);
// The folder the ini file lives in: $OQ_SETTINGS_DIR when set, else the
// executable's folder.
QString settingsDirectory();

// Registers the back-end types the documents instantiate (once per process,
// before the first engine exists).
void registerQmlTypes();

// Everything the documents expect from the engine before the main document is
// loaded: the language selector ("_mLanguageSet", returned, to be kept alive
// until the engine is gone), "iniUrl", the POI store ("cPOIImageProvider", owned
// by the engine) and the global values.
std::unique_ptr<LanguageSet> prepareEngine(QApplication& app, QQmlApplicationEngine& engine);

// Runs the whole application: returns the event loop's exit code, -1 when the
// main document yields no root object, kExitMissingModule when a QML module is
// not installed.
int run(int argc, char** argv, const QUrl& mainDocument = QUrl(QString::fromLatin1(kMainDocument)));

} // namespace EntryPoint
