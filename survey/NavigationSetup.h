#pragma once
// The window's navigation settings (sonar offsets from the GPS antenna, towfish):
// edited in the advanced settings panel, kept in "navigation.nav.ini" beside the
// window's settings file, saved next to every recording made (NAME.nav.ini) and
// taken from a recording's own file when it is played back, so the products of a
// survey use the settings it was made with and follow when they are changed.

#include "geo/NavigationModel.h"

#include <QObject>
#include <QString>

class NavigationSetup : public QObject
{
    Q_OBJECT
    // The window's settings file (the panel's settings live in a file beside it).
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)

public:
    explicit NavigationSetup(QObject* parent = nullptr);

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name);
    NavigationSettings settings() const { return m_settings; }
    // Replaces every value (a recording's own settings); emits settingsChanged.
    void setSettings(const NavigationSettings& s);

public slots:
    // The value of a key (forward, starboard, below, cable-out, towfish-depth,
    // water-depth) as text.
    QString fvalue(QString key);
    // Sets a key from the operator's text: an empty string, or why it was refused.
    QString fset(QString key, QString text);
    // Saves the settings next to a recording (a file URL or path); false on failure.
    bool fsaveFor(QString recording);
    // Takes a recording's own settings when it has them; false when it has none.
    bool floadFrom(QString recording);

signals:
    void fileNameChanged();
    void settingsChanged();

private:
    void store();

    QString m_fileName;
    NavigationSettings m_settings;
};
