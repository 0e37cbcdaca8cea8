#pragma once
// Flat list model of the POIs for the POI list panel and the map. With the
// contacts' objects given, the observations of one object follow each other
// (objects in the order of their first observation), so that the list shows
// each object as one group; every row carries its object's number and size.

#include "showClass/PoiRecord.h"
#include "survey/ContactObjects.h"

#include <QAbstractListModel>
#include <QList>

class PoiModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { PoiIdRole = Qt::UserRole + 1, LatRole, LonRole, ObjectRole, ObservationsRole, ObservationRole };

    explicit PoiModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows with a copy of the list (model reset), grouped by
    // `objects` when given (ContactObjects::group of the same list).
    void refresh(const QList<PoiRecord>& pois, const ContactObjects::Grouping* objects = nullptr);

private:
    struct Row
    {
        int id;
        double lat;
        double lon;
        int object = 0;          // 1-based number of its object, 0 without grouping
        int observations = 1;    // how many contacts its object has
        int observation = 0;     // its place among them
    };
    QList<Row> m_rows;
};
