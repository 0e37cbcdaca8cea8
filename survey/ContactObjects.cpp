/*
 * Turns a list of contacts into objects and gives the texts that describe them. group() converts
 * the records with observationsOf(), lets ContactGrouping form the objects, then derives a status
 * per object and the object number per contact. An object's observations are indices into the same
 * `pois`, so list and grouping must stay together and in the same order.
 */
#include "survey/ContactObjects.h"

#include "survey/TargetReport.h"

#include <cmath>

namespace ContactObjects {

QString statusName(Status status)
{
    switch (status) {
    case Status::Confirmed: return QStringLiteral("confirmed");
    case Status::Offered: return QStringLiteral("offered");
    case Status::Split: return QStringLiteral("split");
    case Status::Single: return QStringLiteral("single");
    }
    return {};
}

std::vector<ContactGrouping::Observation> observationsOf(const QList<PoiRecord>& pois)
{
    std::vector<ContactGrouping::Observation> out;
    out.reserve(size_t(pois.size()));
    for (const PoiRecord& p : pois) {
        ContactGrouping::Observation o;
        // The 0, 0 of older files is no position either: such a contact stays alone.
        const bool at = TargetReport::placed(p);
        o.latitude = at ? p.latitude : NAN;
        o.longitude = at ? p.longitude : NAN;
        o.line = p.line.toStdString();
        o.groupId = p.groupId;
        out.push_back(std::move(o));
    }
    return out;
}

Grouping group(const QList<PoiRecord>& pois, double distance)
{
    Grouping g;
    ContactGrouping::Options options;
    options.distance = distance;
    g.objects = ContactGrouping::group(observationsOf(pois), options);
    // Numbers start at 1: objects holding contacts {0, 2} and {1} give objectOf 1, 2, 1.
    g.objectOf.assign(size_t(pois.size()), 0);
    for (size_t k = 0; k < g.objects.size(); ++k) {
        const ContactGrouping::Object& o = g.objects[k];
        for (int i : o.observations)
            g.objectOf[size_t(i)] = int(k) + 1;
        // A lone contact with a negative groupId is reported as split, otherwise as single.
        // front() needs at least one observation in each object.
        if (o.observations.size() > 1)
            g.status.push_back(o.decided ? Status::Confirmed : Status::Offered);
        else
            g.status.push_back(pois[o.observations.front()].groupId < 0 ? Status::Split : Status::Single);
    }
    return g;
}

Names namesOf(const QList<PoiRecord>& pois, const ContactGrouping::Object& object)
{
    QStringList ids, lines;
    for (int i : object.observations) {
        // One index outside the list empties both texts, so no partial list is returned.
        if (i < 0 || i >= pois.size())
            return {};
        ids << QString::number(pois[i].id);
        if (!pois[i].line.isEmpty() && !lines.contains(pois[i].line))
            lines << pois[i].line;
    }
    return {ids.join(QStringLiteral(", ")), lines.join(QStringLiteral(", "))};
}

} // namespace ContactObjects
