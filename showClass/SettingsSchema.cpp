#include "showClass/SettingsSchema.h"

#include "showClass/ColorTable.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "oq.settings")

namespace {

using Type = SettingsSchema::Type;
using Key = SettingsSchema::Key;

// Far beyond any desktop, yet a number: the window itself moves a position that
// is off every screen back onto one, and enlarges a size below its minimum.
constexpr double kCoordinate = 100000;

std::vector<Key> makeKeys()
{
    const QStringList baudRates{"4800", "9600", "19200", "38400", "57600", "115200"};
    return {
        // Where the window was and how large, restored at the next start.
        {"window", "x", Type::Int, -1, -kCoordinate, kCoordinate},
        {"window", "y", Type::Int, -1, -kCoordinate, kCoordinate},
        {"window", "width", Type::Int, 1200, 1, kCoordinate},
        {"window", "height", Type::Int, 800, 1, kCoordinate},
        {"window", "maximized", Type::Bool, false},
        // Splitter positions as fractions of the area; -1 until first saved.
        {"workspaceSplit", "sideDownHSplitRatio", Type::Real, -1.0, -1, 1},
        {"workspaceSplit", "downPoiHSplitRatio", Type::Real, -1.0, -1, 1},
        {"workspaceSplit", "downMapVSplitRatio", Type::Real, -1.0, -1, 1},
        {"workspaceSplit", "poiMsgVSplitRatio", Type::Real, -1.0, -1, 1},
        // The GPS panel: both transports' last successful choices, and which one
        // was opened last (what the recorder uses from this file).
        {"gps", "mapVisible", Type::Bool, false},
        {"gps", "serialPortName", Type::Text, QString()},
        {"gps", "serialPortBaudRate", Type::Int, 115200, 4800, 115200, baudRates},
        {"gps", "udpIp", Type::Text, QString()},
        {"gps", "udpPort", Type::IntText, QStringLiteral("1026"), 0, 65535},
        {"gps", "userSpeed", Type::RealText, QStringLiteral("1"), 0, 100},
        {"gps", "initialized", Type::Bool, false},
        {"gps", "protocol", Type::Text, QString(), 0, 0, QStringList{"", "serial", "udp"}},
        // The receiver was open when the program ended: it is opened again at start.
        {"gps", "open", Type::Bool, false},
        // The POI view's size and the distance it shows; -1 until first saved.
        {"poi", "viewWidth", Type::Real, -1.0, -1, kCoordinate},
        {"poi", "viewHeight", Type::Real, -1.0, -1, kCoordinate},
        {"poi", "viewDistance", Type::Real, -1.0, -1, kCoordinate},
        // Contacts of different lines closer than this (m) are offered as one object.
        {"poi", "groupDistance", Type::Real, 3.0, 0.1, 1000},
        // Display choices of the settings panel and the navigation view.
        {"display", "nightMode", Type::Bool, false},
        {"display", "slantCorrection", Type::Bool, false},
        {"display", "speedInKnots", Type::Bool, false},
        // Positions for people: decimal degrees or degrees and minutes.
        {"display", "coordinateFormat", Type::Text, QStringLiteral("decimal"), 0, 0, QStringList{"decimal", "dm"}},
        // The palette the operator chose for each sonar view; -1 until first chosen.
        {"display", "sidePalette", Type::Int, -1, -1, ColorTable::kCount - 1},
        {"display", "downPalette", Type::Int, -1, -1, ColorTable::kCount - 1},
        {"display", "mapNoticesHidden", Type::Bool, false},
        // The folder of the file last opened or saved, where file dialogs start.
        {"files", "lastFolder", Type::Text, QString()},
        // The replay speed last chosen on the replay bar (0: as fast as possible).
        {"replay", "speed", Type::Real, 0.0, 0, 20, QStringList{"0", "1", "2", "5", "10", "20"}},
    };
}

QString number(double x)
{
    return QString::number(x, 'g', 12);
}

// The stored value as text: QSettings gives a list for an unquoted comma.
QString asText(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// Converts `text` to the key's type; an empty QVariant when it does not fit.
QVariant convert(const Key& key, const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    double x = 0;
    switch (key.type) {
    case Type::Bool:
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        return {};
    case Type::Text:
        return text;
    case Type::Int:
    case Type::IntText: {
        const int i = t.toInt(&ok);
        if (!ok)
            return {};
        x = i;
        break;
    }
    case Type::Real:
    case Type::RealText:
        x = t.toDouble(&ok);
        if (!ok || !std::isfinite(x))
            return {};
        break;
    }
    if (x < key.min || x > key.max)
        return {};
    if (key.type == Type::Int)
        return int(x);
    if (key.type == Type::Real)
        return x;
    return t;
}

// One line per refused value, the same in the window's log and the tool's.
QString fallbackLine(const QString& file, const SettingsSchema::Read& r)
{
    return QStringLiteral("%1: %2; the default \"%3\" applies").arg(QFileInfo(file).fileName(), r.problem, r.value.toString());
}

} // namespace

QString SettingsSchema::Key::path() const
{
    return QLatin1String(group) + QLatin1Char('/') + QLatin1String(name);
}

QString SettingsSchema::Key::rangeText() const
{
    if (!choices.isEmpty()) {
        QStringList shown;
        for (const QString& c : choices)
            shown << (c.isEmpty() ? QStringLiteral("empty") : c);
        return QStringLiteral("one of ") + shown.join(QStringLiteral(", "));
    }
    switch (type) {
    case Type::Bool:
        return QStringLiteral("true or false");
    case Type::Text:
        return QStringLiteral("text");
    case Type::Int:
    case Type::IntText:
        return QStringLiteral("a whole number from %1 to %2").arg(number(min), number(max));
    case Type::Real:
    case Type::RealText:
        return QStringLiteral("a number from %1 to %2").arg(number(min), number(max));
    }
    return {};
}

SettingsSchema::SettingsSchema(QObject* parent) : QObject(parent) {}

const std::vector<SettingsSchema::Key>& SettingsSchema::keys()
{
    static const std::vector<Key> all = makeKeys();
    return all;
}

const SettingsSchema::Key* SettingsSchema::find(const QString& path)
{
    for (const Key& k : keys())
        if (k.path() == path)
            return &k;
    return nullptr;
}

SettingsSchema::Read SettingsSchema::read(const QSettings& ini, const QString& path)
{
    Read r;
    const Key* key = find(path);
    if (!key) {
        r.problem = QStringLiteral("%1 is not a known setting").arg(path);
        return r;
    }
    r.value = key->defaultValue;
    const QVariant stored = ini.value(path);
    if (!stored.isValid())
        return r;
    r.stored = true;
    const QString text = asText(stored);
    QVariant v = convert(*key, text);
    if (v.isValid() && !key->choices.isEmpty() && !key->choices.contains(v.toString()))
        v = QVariant();
    if (!v.isValid()) {
        r.problem = QStringLiteral("[%1] %2 = \"%3\" is not %4")
                        .arg(QLatin1String(key->group), QLatin1String(key->name), text, key->rangeText());
        return r;
    }
    r.value = v;
    return r;
}

QVariant SettingsSchema::value(const QSettings& ini, const QString& path)
{
    const Read r = read(ini, path);
    if (!r.problem.isEmpty())
        qCWarning(lcSettings).noquote() << fallbackLine(ini.fileName(), r);
    return r.value;
}

QStringList SettingsSchema::dropBadValues(const QString& iniFile)
{
    QStringList lines;
    if (!QFileInfo::exists(iniFile))
        return lines;
    QSettings ini(iniFile, QSettings::IniFormat);
    for (const Key& key : keys()) {
        const Read r = read(ini, key.path());
        if (r.problem.isEmpty())
            continue;
        const QString line = fallbackLine(iniFile, r);
        qCWarning(lcSettings).noquote() << line;
        lines << line;
        ini.remove(key.path());
    }
    if (!lines.isEmpty())
        ini.sync();
    return lines;
}

QVariant SettingsSchema::defaultValue(const QString& path) const
{
    const Key* key = find(path);
    return key ? key->defaultValue : QVariant();
}
