#pragma once
// The value of a subcommand's option: args[i] names it, args[i + 1] is its value.
#include <QString>
#include <QStringList>

// Moves i onto the value and checks it with `accept`; an empty string, or the
// one-line reason ("--out needs a value", "--resolution must be RULE").
template <typename Accept>
QString optionValue(const QStringList& args, int& i, const char* name, const char* rule, Accept accept)
{
    if (i + 1 >= args.size())
        return QStringLiteral("%1 needs a value").arg(QLatin1String(name));
    return accept(args[++i]) ? QString() : QStringLiteral("%1 must be %2").arg(QLatin1String(name), QLatin1String(rule));
}
