/*
 * Collects navigation options from a command line as checked pairs of key and value text, and
 * later lays them over the settings read from a recording's own file.
 */
#include "NavigationOptions.h"

#include "geo/NavigationSettingsFile.h"

QString NavigationOptions::usage()
{
    return QStringLiteral("[--forward M --starboard M --below M] [--cable-out M --towfish-depth M | --water-depth M] "
                          "[--max-speed M/S]");
}

bool NavigationOptions::take(const QStringList& args, int& i, QString& reason)
{
    const QString& a = args[i];
    if (!a.startsWith(QLatin1String("--")))
        return false;
    const QString key = a.mid(2);
    if (!NavigationSettingsFile::keys().contains(key))
        return false;
    if (i + 1 >= args.size()) {
        reason = QStringLiteral("%1 needs a value").arg(a);
        return true;
    }
    const QString value = args[++i];
    // A throwaway object: the value is only tried here, so a bad one is refused at once, while its
    // text is kept for applyTo.
    NavigationSettings check;
    reason = NavigationSettingsFile::set(check, key, value);
    if (reason.isEmpty())
        m_given.append({key, value});
    else
        reason = QStringLiteral("--") + reason;
    return true;
}

void NavigationOptions::applyTo(NavigationSettings& s) const
{
    for (const auto& kv : m_given)
        NavigationSettingsFile::set(s, kv.first, kv.second);
}

NavigationSettings NavigationOptions::resolve(const QString& recording, QString* warning) const
{
    NavigationSettings s;
    NavigationSettingsFile::load(recording, s, warning);
    // Must come after load, or values from the file could replace the ones given.
    applyTo(s);
    return s;
}
