/*
 * Reads the options of the simulated world from the command line into the configurations of the
 * vessel's track and the seabed. The parser must have been given the options by addOptions() and
 * have parsed its arguments before track() and seabed() read them. Both write into the caller's
 * structures as they go and stop at the first bad value with a message, so after a false return
 * the target may be partly filled.
 */
#include "SimWorldCli.h"

#include <cmath>

namespace sim {

void SimWorldCli::addOptions(QCommandLineParser& p)
{
    p.addOptions({m_lines, m_spacing, m_length, m_heading, m_skip, m_seabed, m_altitude, m_object, m_objectsFile, m_noWreck,
                  m_objectsTruth});
}

bool SimWorldCli::track(const QCommandLineParser& p, SimVesselTrack::Config* t, QString* error) const
{
    bool ok = false;
    t->lines = p.value(m_lines).toInt(&ok);
    if (!ok || t->lines < 0 || t->lines > 10000) {
        *error = QStringLiteral("--survey-lines needs a number of lines from 0 to 10000");
        return false;
    }
    // These three share one conversion and one message, which takes the option's name from the
    // table. isfinite also turns away an infinity or NaN that was parsed as a number.
    const std::pair<const QCommandLineOption*, double*> metres[] = {
        {&m_spacing, &t->lineSpacing}, {&m_length, &t->lineLength}, {&m_heading, &t->heading}};
    for (const auto& [option, target] : metres) {
        *target = p.value(*option).toDouble(&ok);
        if (!ok || !std::isfinite(*target)) {
            *error = QStringLiteral("--%1 needs a number").arg(option->names().first());
            return false;
        }
    }
    t->skipLine = p.value(m_skip).toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("--skip-line needs a line number");
        return false;
    }
    // Limits that involve several fields, such as a skipped line against the number of lines, are
    // checked here once all of them are filled in.
    const std::string why = SimVesselTrack::problem(*t);
    if (!why.empty()) {
        *error = QString::fromStdString("survey: " + why);
        return false;
    }
    return true;
}

bool SimWorldCli::seabed(const QCommandLineParser& p, SimSeabed::Config* s, std::string* objectsTruth,
                         QString* error) const
{
    const QString kind = p.value(m_seabed);
    if (kind == QLatin1String("textured"))
        s->kind = SimSeabed::Kind::Textured;
    else if (kind == QLatin1String("uniform"))
        s->kind = SimSeabed::Kind::Uniform;
    else {
        *error = QStringLiteral("--seabed takes textured or uniform");
        return false;
    }
    // Without the option the altitude already in the configuration stays as it is.
    if (p.isSet(m_altitude)) {
        bool ok = false;
        s->altitude = p.value(m_altitude).toDouble(&ok);
        if (!ok || !(s->altitude >= 1.0 && s->altitude <= 500.0)) {
            *error = QStringLiteral("--altitude needs metres from 1 to 500");
            return false;
        }
    }
    s->wreck = !p.isSet(m_noWreck);
    // values() returns one entry for each time the option was given. Objects from --object are
    // added before any file is read, whatever the order on the command line.
    for (const QString& spec : p.values(m_object)) {
        SimObject o;
        std::string why;
        if (!SimObject::parse(spec.toStdString(), &o, &why)) {
            *error = QStringLiteral("--object: ") + QString::fromStdString(why);
            return false;
        }
        s->objects.push_back(o);
    }
    for (const QString& path : p.values(m_objectsFile)) {
        std::string why;
        if (!SimObject::parseFile(path.toStdString(), &s->objects, &why)) {
            *error = QStringLiteral("--objects-file: ") + QString::fromStdString(why);
            return false;
        }
    }
    *objectsTruth = p.value(m_objectsTruth).toStdString();
    return true;
}

} // namespace sim
