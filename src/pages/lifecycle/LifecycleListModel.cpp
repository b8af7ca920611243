/*
 * Serves the memories of one lifecycle state to Qt views, one row per memory, through the display,
 * accessible-text and custom roles; the custom roles are also given names for lookup by name.
 * setMemories swaps in a new list, choosing between a full model reset and a single change signal
 * over all rows, so a view keeps its scroll position and selection when only the contents changed.
 */
#include "pages/lifecycle/LifecycleListModel.h"

#include "pages/lifecycle/LifecycleState.h"

#include <algorithm>

namespace olvane::pages {

int LifecycleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_memories.size());
}

QVariant LifecycleListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index from another model, one with a parent, or a row out of range, so at() below
    // only sees a valid row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::MemoryUnit &memory = m_memories.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return memory.content;
    case Qt::AccessibleTextRole:
        // A memory in state "archived" of type "fact" reads "Archived, fact: " followed by its
        // content.
        return QStringLiteral("%1, %2: %3").arg(lifecycleLabel(memory.lifecycle), memory.memoryType, memory.content);
    case IdRole:
        return memory.id;
    case LifecycleRole:
        return memory.lifecycle;
    case MemoryTypeRole:
        return memory.memoryType;
    case ImportanceRole:
        return memory.importance;
    case EvergreenRole:
        return memory.evergreen;
    case CreatedAtRole:
        return memory.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> LifecycleListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{IdRole, "memoryId"},
                  {LifecycleRole, "lifecycle"},
                  {MemoryTypeRole, "memoryType"},
                  {ImportanceRole, "importance"},
                  {EvergreenRole, "evergreen"},
                  {CreatedAtRole, "createdAt"}});
    return names;
}

void LifecycleListModel::setMemories(const QList<model::MemoryUnit> &memories)
{
    // The rows count as the same when both lists hold the same ids in the same order, even if
    // other fields differ; [a, b] becoming [a, b'] keeps the rows, while [a, b] becoming [b, a] or
    // [a] resets the model.
    const bool sameRows = memories.size() == m_memories.size()
        && std::equal(memories.cbegin(), memories.cend(), m_memories.cbegin(),
                      [](const model::MemoryUnit &a, const model::MemoryUnit &b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_memories = memories;
        endResetModel();
        return;
    }
    // An identical list sends no signal, so attached views do no work; two empty lists also end
    // here.
    if (memories == m_memories)
        return;
    m_memories = memories;
    // One dataChanged over every row updates the shown values in place; the list cannot be empty
    // here, because two empty lists returned just above.
    Q_EMIT dataChanged(index(0), index(int(m_memories.size()) - 1));
}

} // namespace olvane::pages
