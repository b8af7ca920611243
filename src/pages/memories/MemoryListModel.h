#pragma once

#include "model/MemoryRecords.h"
#include "ui/FooterListModel.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace olvane::pages {

// The memories the page displays, one row each, with what a row shows beside the record: its
// author, whether it is open in the detail panel, whether it is checked. Rows are identified by
// the memory's id: a new list with the same ids changes the rows in place (the view keeps its
// scroll position), a list that grows at its end inserts rows. While more can be loaded, one
// footer row follows the memories.
class MemoryListModel : public ui::FooterListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        MemoryTypeRole,
        LifecycleRole,
        EvergreenRole,
        CreatedAtRole,
        AuthorRole,
        OpenRole,
        CheckedRole,
        SelectionModeRole,
        FooterRole, // the "Load more" row after the memories
        LoadingRole,
    };

    using FooterListModel::FooterListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMemories(const QList<model::MemoryUnit> &memories);
    void setAuthors(const QHash<QString, QString> &authors);
    // The memory open in the detail panel, if any.
    void setOpenId(const std::optional<QString> &id);
    void setSelection(bool selectionMode, const QSet<QString> &checkedIds);

    int memoryCount() const { return int(m_memories.size()); }

    const model::MemoryUnit &memoryAt(int row) const { return m_memories.at(row); }
    // The author label of a row; empty when the memory has none.
    QString authorAt(int row) const { return m_authors.value(m_memories.at(row).id); }
    bool isOpen(int row) const { return m_openId && *m_openId == m_memories.at(row).id; }
    bool isChecked(int row) const { return m_checkedIds.contains(m_memories.at(row).id); }
    bool selectionMode() const { return m_selectionMode; }
    // The row of a memory id, or -1.
    int rowOf(const QString &id) const;

protected:
    int recordCount() const override { return int(m_memories.size()); }

private:
    void everyRowChanged(const QList<int> &roles);

    QList<model::MemoryUnit> m_memories;
    QHash<QString, QString> m_authors;
    std::optional<QString> m_openId;
    bool m_selectionMode = false;
    QSet<QString> m_checkedIds;
};

} // namespace olvane::pages
