#pragma once
// Where the program keeps what it remembers outside its ini file: the names it
// registers under (its organisation and application), the store of the language
// choice, and its cache folder; and the one-time move of both from the places
// earlier versions used (a placeholder organisation and application).

#include <QString>

#include <memory>

class QSettings;

namespace ProgramStore {

inline constexpr const char* kOrganization = "Orlenquister";
inline constexpr const char* kApplication = "OrlenquisterSideScan";
// The names earlier versions registered under.
inline constexpr const char* kOldOrganization = "YourCompany";
inline constexpr const char* kOldApplication = "YourApp";
inline constexpr const char* kOldCacheOrganization = "nothing";

// The store of choices needed before any document loads (the language): a file
// <OQ_SETTINGS_DIR>/Orlenquister/OrlenquisterSideScan.conf when that variable is
// set, else the platform's native store under the program's names.
std::unique_ptr<QSettings> open();

// Moves values from the earlier native store into open()'s store, keeping a
// value the new store already has, and empties the earlier one. Returns how many
// values moved (0 once done).
int moveOldValues();

// The cache folder under the program's names (map tiles and the like).
QString cacheDirectory();

// Moves the earlier cache folder (<cache>/nothing/<application>) to
// cacheDirectory() when that does not exist yet. True when it moved.
bool moveOldCache(const QString& genericCacheDir, const QString& application);

} // namespace ProgramStore
