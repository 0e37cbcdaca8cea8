#pragma once
// The navigation options shared by the subcommands that place pings or targets:
// --forward, --starboard, --below (sonar from the GPS antenna, m), --cable-out,
// --towfish-depth, --water-depth (towed), --max-speed (fixes faster are
// rejected). They override what the recording's own settings file says.

#include "geo/NavigationModel.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class NavigationOptions
{
public:
    // The usage text of the options.
    static QString usage();
    // True when args[i] is one of the options (i then on its value); `reason` is
    // set when its value is missing or refused.
    bool take(const QStringList& args, int& i, QString& reason);
    // The settings for a recording: its settings file (when there is one), then
    // the options given. `warning` tells of values in the file that were refused.
    NavigationSettings resolve(const QString& recording, QString* warning = nullptr) const;
    bool any() const { return !m_given.isEmpty(); }
    // The options given, on top of `s`.
    void applyTo(NavigationSettings& s) const;

private:
    QVector<QPair<QString, QString>> m_given;
};
