#pragma once
// Every key of the program's ini file (OrlenquisterSideScan.ini), declared once:
// group, type, default and range. The window's Settings objects take their
// defaults from here (context property "settingsSchema"), the start-up check
// drops stored values the window could not use, and `sidescan-cli record
// --config` reads the window's keys through it. Qt Core only, so the
// command-line tool links it without the window's libraries.
//
// The language choice is not in this file: LanguageSet keeps it in the
// platform's native store (organization/application names in LanguageSet.h,
// key "language"), because it must be known before any document is loaded.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QSettings;

class SettingsSchema : public QObject
{
    Q_OBJECT
public:
    enum class Type {
        Bool,
        Int,
        Real,
        Text,       // any text
        IntText,    // a whole number kept as text, as the operator typed it
        RealText,   // a number kept as text, as the operator typed it
    };

    struct Key {
        const char* group;
        const char* name;
        Type type;
        QVariant defaultValue;
        double min = 0;           // numbers (also kept as text): inclusive range
        double max = 0;
        QStringList choices = {}; // when not empty: the only values allowed, as text
        QString path() const;     // "group/name"
        QString rangeText() const; // for messages: "from 0 to 65535", "4800, 9600, ..."
    };

    // What reading one key found.
    struct Read {
        QVariant value;   // the stored value, or the default when absent or bad
        bool stored = false; // a value was in the file (good or bad)
        QString problem;  // why a stored value was refused; empty when it was usable
    };

    explicit SettingsSchema(QObject* parent = nullptr);

    static const std::vector<Key>& keys();
    static const Key* find(const QString& path);

    // Reads `path` ("group/name") and checks it against its type and range. A
    // bad value comes back as the default with the reason in `problem`; a
    // path not in the schema is a programming error and reads as invalid.
    static Read read(const QSettings& ini, const QString& path);
    static QVariant value(const QSettings& ini, const QString& path);   // logs a bad value

    // Before the window loads: every stored value the window could not use is
    // logged and removed, so its Settings object starts from the default (and
    // writes a good value when it next saves). The file is written only when
    // something was removed. Returns the log lines, one per removed value.
    static QStringList dropBadValues(const QString& iniFile);

    // For QML: the default of "group/name" (undefined for a key not declared).
    Q_INVOKABLE QVariant defaultValue(const QString& path) const;
};
