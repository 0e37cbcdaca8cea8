#pragma once
// The navigation settings of a survey (sonar offsets, towfish, fix limits) as
// text: the [navigation] keys of an ini file, the same names as the command
// line's options, and the small file kept next to a recording ("NAME.nav.ini"
// beside NAME.DB, NAME_1.DB, ...) so that products made later from the recording
// use the settings it was made with, and a change to it moves every product
// without touching the recording itself.

#include "geo/NavigationModel.h"

#include <QString>
#include <QStringList>

namespace NavigationSettingsFile {

// The keys, as in the ini file and (with "--" and dashes) on the command line:
// forward, starboard, below, cable-out, towfish-depth, water-depth, max-speed.
const QStringList& keys();
// Sets `key` from text; an empty string, or the operator-facing reason it was refused.
QString set(NavigationSettings& s, const QString& key, const QString& value);
// The value of `key` as text.
QString get(const NavigationSettings& s, const QString& key);

// The settings file of a recording (any part of it, DB or XTF).
QString pathFor(const QString& recording);
// Reads the recording's settings file into `s`; false when there is none (s
// unchanged). A value that is not one is left out with `warning` saying so.
bool load(const QString& recording, NavigationSettings& s, QString* warning = nullptr);
// Reads an ini file's [navigation] section into `s`; false when it cannot be
// read or has no such section.
bool loadFile(const QString& iniFile, NavigationSettings& s, QString* warning = nullptr);
// Writes the settings next to the recording; false (with `error`) when it cannot.
bool save(const QString& recording, const NavigationSettings& s, QString* error = nullptr);
// Writes the settings as the [navigation] section of `iniFile` (replacing it whole).
bool saveFile(const QString& iniFile, const NavigationSettings& s, QString* error = nullptr);

} // namespace NavigationSettingsFile
