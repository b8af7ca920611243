#pragma once

#include "model/MemoryBlockRecords.h"

#include <QAbstractListModel>

#include <optional>

namespace olvane::pages {

// The blocks the page lists, one row each, and which one is open in the editor. Rows are
// identified by the block's id: a new list with the same ids changes the rows in place.
class BlockListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ContentRole,
        EnabledRole,
        IconRole,
        SelectedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setBlocks(const QList<model::MemoryBlock> &blocks);
    void setSelectedId(const std::optional<QString> &id);
    const model::MemoryBlock &blockAt(int row) const { return m_blocks.at(row); }
    int rowOf(const QString &id) const;

private:
    QList<model::MemoryBlock> m_blocks;
    std::optional<QString> m_selectedId;
};

} // namespace olvane::pages
