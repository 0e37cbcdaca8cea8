/*
 * Keeps a flat snapshot of the points for item views. refresh() copies each point into m_rows
 * inside one model reset, and data() answers from those rows by role, so later changes to the list
 * stay unseen until the next refresh(). A new role needs its entry in roleNames(), its case in
 * data() and a field that refresh() fills.
 */
#include "showClass/PoiModel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPoiModel, "oq.poi.model")

PoiModel::PoiModel(QObject* parent) : QAbstractListModel(parent) {}

int PoiModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has children only under the invalid root index; a row has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PoiModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case PoiIdRole: return r.id;
    case LatRole: return r.lat;
    case LonRole: return r.lon;
    case ObjectRole: return r.object;
    case ObservationsRole: return r.observations;
    case ObservationRole: return r.observation;
    default: return {};
    }
}

QHash<int, QByteArray> PoiModel::roleNames() const
{
    return {{PoiIdRole, "modelPoiId"}, {LatRole, "modelLat"}, {LonRole, "modelLon"},
            {ObjectRole, "modelObject"}, {ObservationsRole, "modelObservations"}, {ObservationRole, "modelObservation"}};
}

void PoiModel::refresh(const QList<PoiRecord>& pois, const ContactObjects::Grouping* objects)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(pois.size());
    const auto add = [this](const PoiRecord& p, int object, int observations, int observation) {
        m_rows.append({p.id, p.latitude, p.longitude, object, observations, observation});
        qCDebug(lcPoiModel) << "MODEL POI modelPoiId =" << p.id << "modelLat =" << p.latitude
                            << "modelLon =" << p.longitude;
    };
    // The grouping holds indices into `pois`, so one made for a list of another length is ignored
    // and the points are listed ungrouped.
    if (objects && objects->objectOf.size() == size_t(pois.size())) {
        for (size_t k = 0; k < objects->objects.size(); ++k) {
            const std::vector<int>& members = objects->objects[k].observations;
            // Members {0, 2} of the first object give two adjacent rows: object 1 of size 2,
            // places 0 and 1.
            for (size_t j = 0; j < members.size(); ++j)
                add(pois[members[j]], int(k) + 1, int(members.size()), int(j));
        }
    } else {
        for (const PoiRecord& p : pois)
            add(p, 0, 1, 0);
    }
    endResetModel();
}
