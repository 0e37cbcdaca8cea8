#pragma once
// Flat list model of the POIs for the POI list panel and the map.

#include "showClass/PoiRecord.h"

#include <QAbstractListModel>
#include <QList>

class PoiModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { PoiIdRole = Qt::UserRole + 1, LatRole, LonRole };

    explicit PoiModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows with a copy of the list (model reset).
    void refresh(const QList<PoiRecord>& pois);

private:
    struct Row { int id; double lat; double lon; };
    QList<Row> m_rows;
};
