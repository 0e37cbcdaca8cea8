/*
 * Converts navigation settings to and from ini text through one table, kKeys, which ties a key's
 * name to its field and its permitted range. Reading goes from a recording's path to its ini file,
 * then through set(), which checks a value before storing it; writing goes through keys() and
 * get() in table order. Loading fills a copy of the caller's settings and hands it over only once
 * the section has been read.
 */
#include "geo/NavigationSettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <cmath>

namespace NavigationSettingsFile {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("NavigationSettingsFile", text);
}

struct Key {
    const char* name;
    double NavigationSettings::*field;
    double min, max;
};

// Offsets within a ship's length of the antenna, cable and depths within any sea.
const Key kKeys[] = {
    {"forward", &NavigationSettings::forward, -500.0, 500.0},
    {"starboard", &NavigationSettings::starboard, -500.0, 500.0},
    {"below", &NavigationSettings::below, -100.0, 11000.0},
    {"cable-out", &NavigationSettings::cableOut, 0.0, 20000.0},
    {"towfish-depth", &NavigationSettings::towfishDepth, 0.0, 11000.0},
    {"water-depth", &NavigationSettings::waterDepth, 0.0, 11000.0},
    {"max-speed", &NavigationSettings::maxSpeed, 0.1, 300.0},
};

const Key* find(const QString& key)
{
    for (const Key& k : kKeys)
        if (key == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// A refused value does not fail the read: its field keeps what it held, and the reasons are joined
// into `warning`. With nothing refused, `warning` becomes empty; on a false return it is not
// touched.
bool readSection(QSettings& ini, NavigationSettings& s, QString* warning)
{
    if (ini.status() != QSettings::NoError || !ini.childGroups().contains(QStringLiteral("navigation")))
        return false;
    ini.beginGroup(QStringLiteral("navigation"));
    QStringList refused;
    for (const QString& key : ini.childKeys()) {
        const QString why = set(s, key, ini.value(key).toString());
        if (!why.isEmpty())
            refused << why;
    }
    ini.endGroup();
    if (warning)
        *warning = refused.join(QStringLiteral("; "));
    return true;
}

} // namespace

const QStringList& keys()
{
    static const QStringList list = [] {
        QStringList l;
        for (const Key& k : kKeys)
            l << QLatin1String(k.name);
        return l;
    }();
    return list;
}

QString set(NavigationSettings& s, const QString& key, const QString& value)
{
    const Key* k = find(key);
    if (!k)
        return tr("unknown navigation setting %1").arg(key);
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < k->min || v > k->max)
        return tr("%1 must be a number from %2 to %3").arg(key).arg(k->min).arg(k->max);
    s.*(k->field) = v;
    // The towed flag has no key of its own, so it must follow the cable here: "cable-out" of 25
    // sets it, 0 clears it. That is also how it comes back from a saved file.
    if (k->field == &NavigationSettings::cableOut)
        s.towed = v > 0.0;
    return QString();
}

QString get(const NavigationSettings& s, const QString& key)
{
    const Key* k = find(key);
    return k ? QString::number(s.*(k->field), 'g', 10) : QString();
}

QString pathFor(const QString& recording)
{
    const QFileInfo info(recording);
    QString base = info.completeBaseName();
    // Every part of a recording shares the first part's file: NAME_3.DB -> NAME.
    static const QRegularExpression part(QStringLiteral("^(.+)_\\d+$"));
    const QRegularExpressionMatch m = part.match(base);
    // LINE_3.DB gives LINE.nav.ini only if LINE.DB lies in the same folder; otherwise the number
    // is taken as part of the name and the result is LINE_3.nav.ini.
    if (m.hasMatch() && QFileInfo::exists(info.dir().filePath(m.captured(1) + QStringLiteral(".DB"))))
        base = m.captured(1);
    return info.dir().filePath(base + QStringLiteral(".nav.ini"));
}

bool loadFile(const QString& iniFile, NavigationSettings& s, QString* warning)
{
    if (!QFileInfo(iniFile).isReadable())
        return false;
    QSettings ini(iniFile, QSettings::IniFormat);
    // Starting from the caller's values lets keys absent from the file keep them, and a failed
    // read leaves `s` as it was.
    NavigationSettings read = s;
    if (!readSection(ini, read, warning))
        return false;
    s = read;
    return true;
}

bool load(const QString& recording, NavigationSettings& s, QString* warning)
{
    return loadFile(pathFor(recording), s, warning);
}

bool save(const QString& recording, const NavigationSettings& s, QString* error)
{
    return saveFile(pathFor(recording), s, error);
}

bool saveFile(const QString& path, const NavigationSettings& s, QString* error)
{
    QByteArray text = "[navigation]\n";
    for (const QString& key : keys())
        text += key.toUtf8() + '=' + get(s, key).toUtf8() + '\n';
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or short write leaves the earlier settings in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        if (error)
            *error = tr("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace NavigationSettingsFile
