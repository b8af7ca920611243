/*
 * Sets up the three audit list models on the generic record list, each with a key function and a
 * row text for accessibility. Only commits get a key, their hash. Changes and diff groups pass
 * nullptr, so their rows are kept by position and a repeated id stays two rows. The commit model
 * also answers a selection role by comparing each row's hash with the stored one.
 */
#include "pages/audit/AuditListModel.h"

#include "pages/audit/AuditFormat.h"

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

CommitListModel::CommitListModel(QObject *parent)
    : RecordListModel(
        [](const model::AuditCommit &commit) { return commit.hash; },
        [](const model::AuditCommit &commit) {
            // The accessible text joins the title, a 10-character short hash and the author with
            // commas.
            return audit::commitTitle(commit) + u", "_s + audit::shortId(commit.hash, audit::rowHashLength) + u", "_s
                + commit.author.label();
        },
        parent)
{
}

QVariant CommitListModel::data(const QModelIndex &index, int role) const
{
    if (role == SelectedRole) {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        // False while no hash is selected. An index that fails the check yields an invalid variant
        // rather than false.
        return m_selectedHash && recordAt(index.row()).hash == *m_selectedHash;
    }
    return RecordListModel::data(index, role);
}

void CommitListModel::setSelectedHash(const std::optional<QString> &hash)
{
    if (hash == m_selectedHash)
        return;
    m_selectedHash = hash;
    // Rows are refreshed so that views ask for SelectedRole again, for both the old and the new
    // selected row.
    refreshRows();
}

ChangeListModel::ChangeListModel(QObject *parent)
    : RecordListModel(
        nullptr,
        [](const model::MemoryDelta &delta) { return delta.op.toUpper() + u", "_s + delta.summary(); }, parent)
{
}

DiffGroupModel::DiffGroupModel(QObject *parent)
    : RecordListModel(nullptr,
                     [](const model::MemoryDiffGroup &group) {
                         return audit::shortId(group.memoryId, audit::memoryIdLength) + u", "_s
                             + group.netStatus.toUpper();
                     },
                     parent)
{
}

} // namespace olvane::pages
