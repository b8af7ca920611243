#pragma once

#include "model/EntityRecords.h"

#include <QAbstractListModel>

#include <optional>

namespace olvane::pages {

// The entities table's rows in display order, with which one is highlighted. Rows are identified
// by the entity's id: the same ids in the same order change the rows in place.
class EntityListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TypeRole,
        CreatedAtRole,
        SelectedRole,     // this row is the highlighted one
        AnySelectedRole,  // some entity, listed or not, is highlighted
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setEntities(const QList<model::Entity> &entities);
    void setSelectedId(const std::optional<QString> &id);
    const model::Entity &entityAt(int row) const { return m_entities.at(row); }

private:
    QList<model::Entity> m_entities;
    std::optional<QString> m_selectedId;
};

// The who-knows-what cards in the engine's order.
class ExpertiseListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        SummaryRole = Qt::UserRole + 1,
        ChipsRole,      // QStringList: the first four contributors' chip texts
        AttributedRole, // QList<bool>: whether each of those has a user id
    };
    static constexpr int shownContributors = 4;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setExpertise(const QList<model::EntityExpertise> &expertise);

private:
    QList<model::EntityExpertise> m_expertise;
};

} // namespace olvane::pages
