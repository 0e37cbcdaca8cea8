#pragma once
// The contacts of a POI list as objects on the seabed (ContactGrouping over
// PoiRecord): which contacts are one object, its merged position and spread,
// and what the operator decided. The reports and the window's POI list use it.

#include "showClass/PoiRecord.h"
#include "survey/ContactGrouping.h"

#include <QList>
#include <QString>

#include <vector>

namespace ContactObjects {

// What became of an object: "confirmed" (the operator made its contacts one),
// "offered" (near enough to be one, not yet decided), "split" (the operator
// kept the contact apart) or "single" (nothing near it).
enum class Status { Confirmed, Offered, Split, Single };
QString statusName(Status status);

struct Grouping
{
    std::vector<ContactGrouping::Object> objects;
    std::vector<Status> status;   // per object
    std::vector<int> objectOf;    // per contact: the number (1-based) of its object
};

// A contact's observation: its position only when it has one (TargetReport::placed).
std::vector<ContactGrouping::Observation> observationsOf(const QList<PoiRecord>& pois);

Grouping group(const QList<PoiRecord>& pois, double distance = ContactGrouping::Options().distance);

// An object's contacts and the lines that saw it as people read them: "10, 11",
// "L1.xtf, L2.xtf" (each line once). Empty for an object that is not of `pois`.
struct Names
{
    QString ids;
    QString lines;
};
Names namesOf(const QList<PoiRecord>& pois, const ContactGrouping::Object& object);

} // namespace ContactObjects
