/*
 * Supplies the entities table and the who-knows-what board with rows through roles the two
 * delegates read. EntityListModel keys rows by entity id: setEntities resets only when the id
 * sequence changes and otherwise signals each altered row, while setSelectedId signals just the
 * two selection roles. ExpertiseListModel is reset whole on each setExpertise and builds its chip
 * texts and attribution flags on each request from at most shownContributors contributors.
 */
#include "pages/memories/EntityListModel.h"

#include "pages/memories/EntitiesState.h"

#include <QVariant>

namespace olvane::pages {

using model::Entity;

int EntityListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entities.size());
}

QVariant EntityListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index, or one with a parent, yields an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entity &entity = m_entities.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return entity.name;
    case IdRole: return entity.id;
    case TypeRole: return entity.entityType;
    case CreatedAtRole: return entity.createdAt;
    case SelectedRole: return m_selectedId == entity.id;
    case AnySelectedRole: return m_selectedId.has_value();
    default: return {};
    }
}

void EntityListModel::setEntities(const QList<Entity> &entities)
{
    // Example: old ids [a, b, c] and new [a, c, b] reset the model; new [a, b, c] with b renamed
    // emits dataChanged for row 1 only.
    const bool sameRows = entities.size() == m_entities.size()
        && std::equal(entities.cbegin(), entities.cend(), m_entities.cbegin(),
                      [](const Entity &a, const Entity &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_entities = entities;
        endResetModel();
        return;
    }
    for (int row = 0; row < entities.size(); ++row) {
        // Whole records are compared with Entity's equality, so any changed field marks the row.
        if (entities.at(row) == m_entities.at(row))
            continue;
        m_entities[row] = entities.at(row);
        Q_EMIT dataChanged(index(row), index(row));
    }
}

void EntityListModel::setSelectedId(const std::optional<QString> &id)
{
    // An unchanged id, or no id twice, returns without a signal.
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    // Every row's fill depends on whether anything is highlighted.
    if (!m_entities.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entities.size()) - 1), {SelectedRole, AnySelectedRole});
}

int ExpertiseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_expertise.size());
}

QVariant ExpertiseListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::EntityExpertise &card = m_expertise.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return card.entity;
    case SummaryRole: return expertiseSummary(card);
    case ChipsRole: {
        QStringList chips;
        // first() needs a count no larger than the list, hence the min: six contributors give four
        // chips, two give two.
        for (const auto &contributor : card.contributors.first(std::min<qsizetype>(shownContributors, card.contributors.size())))
            chips.append(contributorChip(contributor));
        return chips;
    }
    case AttributedRole: {
        QVariantList attributed;
        for (const auto &contributor : card.contributors.first(std::min<qsizetype>(shownContributors, card.contributors.size())))
            attributed.append(contributor.authorUserId.has_value());
        return attributed;
    }
    default: return {};
    }
}

void ExpertiseListModel::setExpertise(const QList<model::EntityExpertise> &expertise)
{
    beginResetModel();
    m_expertise = expertise;
    endResetModel();
}

} // namespace olvane::pages
