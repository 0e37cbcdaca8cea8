/*
 * Serves the id, latitude and longitude of each point to QML through named roles, from a private
 * copy that refresh() replaces as a whole.
 */
#include "showClass/PoiModel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPoiModel, "oq.poi.model")

PoiModel::PoiModel(QObject* parent) : QAbstractListModel(parent) {}

// A valid parent is itself a row, and rows of a flat list have no children.
int PoiModel::rowCount(const QModelIndex& parent) const
{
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
    default: return {};
    }
}

QHash<int, QByteArray> PoiModel::roleNames() const
{
    return {{PoiIdRole, "modelPoiId"}, {LatRole, "modelLat"}, {LonRole, "modelLon"}};
}

void PoiModel::refresh(const QList<PoiRecord>& pois)
{
    // Attached views are told to forget their rows here; changing m_rows outside the begin/end
    // pair would leave them with stale indexes.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(pois.size());
    for (const PoiRecord& p : pois) {
        m_rows.append({p.id, p.latitude, p.longitude});
        qCDebug(lcPoiModel) << "MODEL POI modelPoiId =" << p.id << "modelLat =" << p.latitude
                            << "modelLon =" << p.longitude;
    }
    endResetModel();
}
