/*
 * Serves the memories list to views: data answers each role for a memory row, and the footer row
 * that follows the memories answers only its label, footer and loading roles. setMemories compares
 * ids over the rows that old and new lists share. Any mismatch resets the model; otherwise it
 * removes the rows that were cut, updates the kept rows in place and appends the new ones, so
 * views keep their scroll position. Authors, the open memory and checked memories are looked up by
 * id, so they follow a memory whatever its row. Each setter emits the narrowest signal that covers
 * its change.
 */
#include "pages/memories/MemoryListModel.h"

namespace olvane::pages {

using model::MemoryUnit;

namespace {

// Compares the ids of the first count entries; count must not exceed either list's size.
bool sameIds(const QList<MemoryUnit> &a, const QList<MemoryUnit> &b, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (a.at(i).id != b.at(i).id)
            return false;
    }
    return true;
}

} // namespace

QVariant MemoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    // On the footer row, memory roles return an empty QVariant.
    if (isFooter(row)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return footerLoading() ? tr("Loading…") : tr("Load more");
        case FooterRole: return true;
        case LoadingRole: return footerLoading();
        default: return {};
        }
    }
    const MemoryUnit &memory = m_memories.at(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return memory.content;
    case IdRole: return memory.id;
    case MemoryTypeRole: return memory.memoryType;
    case LifecycleRole: return memory.lifecycle;
    case EvergreenRole: return memory.evergreen;
    case CreatedAtRole: return memory.createdAt;
    case AuthorRole: return authorAt(row);
    // Open and checked are worked out from the id on each call rather than stored per row.
    case OpenRole: return isOpen(row);
    case CheckedRole: return isChecked(row);
    // The same value on every row, so delegates can lay out for selection mode.
    case SelectionModeRole: return m_selectionMode;
    case FooterRole: return false;
    default: return {};
    }
}

QHash<int, QByteArray> MemoryListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // Adds to the base role names instead of replacing them, so the standard roles keep their
    // names.
    names.insert({{IdRole, "id"},
                  {MemoryTypeRole, "memoryType"},
                  {LifecycleRole, "lifecycle"},
                  {EvergreenRole, "evergreen"},
                  {CreatedAtRole, "createdAt"},
                  {AuthorRole, "author"},
                  {OpenRole, "open"},
                  {CheckedRole, "checked"},
                  {SelectionModeRole, "selectionMode"},
                  {FooterRole, "footer"},
                  {LoadingRole, "loading"}});
    return names;
}

int MemoryListModel::rowOf(const QString &id) const
{
    // Linear search over the memories.
    for (qsizetype row = 0; row < m_memories.size(); ++row) {
        if (m_memories.at(row).id == id)
            return int(row);
    }
    return -1;
}

void MemoryListModel::setMemories(const QList<MemoryUnit> &memories)
{
    const qsizetype before = m_memories.size();
    const qsizetype after = memories.size();
    const qsizetype common = std::min(before, after);
    // A differing id among the shared rows resets the model. For old [a,b,c]: new [a,c] resets,
    // new [a,b] removes row 2, and new [a,b,c,d] inserts row 3.
    if (!sameIds(m_memories, memories, common)) {
        beginResetModel();
        m_memories = memories;
        endResetModel();
        return;
    }
    // The kept rows may have new content (an edit), which can change their height.
    bool contentChanged = false;
    for (qsizetype i = 0; i < common && !contentChanged; ++i)
        contentChanged = m_memories.at(i).content != memories.at(i).content;
    // Removing first leaves m_memories holding exactly the shared rows before they are
    // overwritten.
    if (after < before) {
        beginRemoveRows({}, int(after), int(before - 1));
        m_memories.resize(after);
        endRemoveRows();
    }
    // Content changes go through a layout change, so views measure row heights again; otherwise
    // dataChanged is enough.
    if (contentChanged) {
        Q_EMIT layoutAboutToBeChanged();
        for (qsizetype i = 0; i < common; ++i)
            m_memories[i] = memories.at(i);
        Q_EMIT layoutChanged();
    } else if (common > 0) {
        for (qsizetype i = 0; i < common; ++i)
            m_memories[i] = memories.at(i);
        Q_EMIT dataChanged(index(0), index(int(common - 1)));
    }
    if (after > before) {
        beginInsertRows({}, int(before), int(after - 1));
        m_memories.append(memories.mid(before));
        endInsertRows();
    }
}

void MemoryListModel::setAuthors(const QHash<QString, QString> &authors)
{
    m_authors = authors;
    // The whole map is replaced, and every row is signalled even if its author is unchanged.
    everyRowChanged({AuthorRole});
}

void MemoryListModel::setOpenId(const std::optional<QString> &id)
{
    // Setting the same id again emits nothing.
    if (id == m_openId)
        return;
    m_openId = id;
    everyRowChanged({OpenRole});
}

void MemoryListModel::setSelection(bool selectionMode, const QSet<QString> &checkedIds)
{
    if (selectionMode == m_selectionMode && checkedIds == m_checkedIds)
        return;
    const bool modeChanged = selectionMode != m_selectionMode;
    m_checkedIds = checkedIds;
    // When only the checked ids change, dataChanged on CheckedRole is enough.
    if (!modeChanged) {
        everyRowChanged({CheckedRole});
        return;
    }
    // The check circle narrows the text, which can change the rows' heights.
    Q_EMIT layoutAboutToBeChanged();
    // The mode changes between the two layout signals, so views measure rows with the new mode.
    m_selectionMode = selectionMode;
    Q_EMIT layoutChanged();
}

void MemoryListModel::everyRowChanged(const QList<int> &roles)
{
    // An empty list emits nothing, since index(-1) would be invalid.
    if (!m_memories.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_memories.size() - 1)), roles);
}

} // namespace olvane::pages
