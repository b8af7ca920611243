#pragma once

#include "model/AuditRecords.h"
#include "model/MemoryRecords.h"
#include "ui/RecordListModel.h"

#include <QString>

#include <optional>

namespace olvane::pages {

// The timeline's commits; the row of the selected hash is marked.
class CommitListModel : public ui::RecordListModel<model::AuditCommit>
{
public:
    static constexpr int SelectedRole = Qt::UserRole + 1;

    explicit CommitListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    // Marks the row whose hash equals this one (compared exactly), after every reload too.
    void setSelectedHash(const std::optional<QString> &hash);

private:
    std::optional<QString> m_selectedHash;
};

// The changes of one commit, in the commit's order (an id may repeat: rows are kept by position).
class ChangeListModel : public ui::RecordListModel<model::MemoryDelta>
{
public:
    explicit ChangeListModel(QObject *parent = nullptr);
};

// The memories a structural diff touched, in the engine's order.
class DiffGroupModel : public ui::RecordListModel<model::MemoryDiffGroup>
{
public:
    explicit DiffGroupModel(QObject *parent = nullptr);
};

} // namespace olvane::pages
