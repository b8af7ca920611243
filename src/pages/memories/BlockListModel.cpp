/*
 * Exposes the page's memory blocks as a flat list model, with extra roles named for QML. It also
 * tracks the selected block's id, so that only the rows whose selection changed are refreshed.
 * setBlocks updates rows in place when the order of ids is unchanged, and resets the model
 * otherwise.
 */
#include "pages/memories/BlockListModel.h"

namespace olvane::pages {

using model::MemoryBlock;

int BlockListModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant BlockListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MemoryBlock &block = m_blocks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return block.title();
    case IdRole: return block.id;
    case ContentRole: return block.content;
    case EnabledRole: return block.enabled;
    case IconRole: return block.icon();
    case SelectedRole: return m_selectedId == block.id;
    default: return {};
    }
}

QHash<int, QByteArray> BlockListModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(IdRole, "blockId");
    names.insert(ContentRole, "content");
    names.insert(EnabledRole, "enabled");
    names.insert(IconRole, "icon");
    names.insert(SelectedRole, "selected");
    return names;
}

// Linear search by id; returns -1 when no block has that id.
int BlockListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_blocks.size(); ++row) {
        if (m_blocks.at(row).id == id)
            return row;
    }
    return -1;
}

void BlockListModel::setBlocks(const QList<MemoryBlock> &blocks)
{
    // Requires the same ids in the same order. For example, [a,b] to [a,b] updates in place, while
    // [a,b] to [b,a] or to [a] resets the model.
    const bool sameRows = blocks.size() == m_blocks.size()
        && std::equal(blocks.cbegin(), blocks.cend(), m_blocks.cbegin(),
                      [](const MemoryBlock &a, const MemoryBlock &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_blocks = blocks;
        endResetModel();
        return;
    }
    for (int row = 0; row < blocks.size(); ++row) {
        // Only rows whose block differs emit dataChanged, and each such row reports all of its
        // roles.
        if (blocks.at(row) == m_blocks.at(row))
            continue;
        m_blocks[row] = blocks.at(row);
        Q_EMIT dataChanged(index(row), index(row));
    }
}

void BlockListModel::setSelectedId(const std::optional<QString> &id)
{
    if (id == m_selectedId)
        return;
    const std::optional<QString> before = m_selectedId;
    m_selectedId = id;
    // Both the old and the new selection rows are refreshed, with the selected role only. Either
    // may be none or no longer in the list, and is then skipped.
    for (const auto &changedId : {before, id}) {
        if (!changedId)
            continue;
        const int row = rowOf(*changedId);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
    }
}

} // namespace olvane::pages
