#pragma once

#include "model/MemoryRecords.h"

#include <QAbstractListModel>
#include <QList>

namespace olvane::pages {

// The memories of one lifecycle state, one row each, in the engine's order. A new list with the
// same ids changes the rows in place, so a reload keeps the scroll position.
class LifecycleListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        LifecycleRole,
        MemoryTypeRole,
        ImportanceRole,
        EvergreenRole,
        CreatedAtRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMemories(const QList<model::MemoryUnit> &memories);
    const model::MemoryUnit &memoryAt(int row) const { return m_memories.at(row); }

private:
    QList<model::MemoryUnit> m_memories;
};

} // namespace olvane::pages
