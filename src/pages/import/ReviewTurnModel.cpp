/*
 * Keeps the turns under review as a flat list model, with a running count of the included ones so
 * includedCount never scans the list. setTurns replaces everything under a model reset and
 * recounts from the flags the turns arrive with. setData for the check state, setIncluded, toggle
 * and setAllIncluded flip flags, adjust the count and emit dataChanged for the check state before
 * countsChanged. removeTurns drops rows by id, either run by run with row removals or, past a
 * limit, by rebuilding the list through setTurns. Every one of these keeps m_included equal to the
 * number of turns whose included flag is set.
 */
#include "pages/import/ReviewTurnModel.h"

#include "model/GraphemeText.h"

#include <algorithm>

namespace olvane::pages {

QString turnPreview(const QString &text)
{
    // Graphemes are cut before simplifying, so the preview comes from at most 140 graphemes of the
    // raw text. Collapsing blanks and trimming the ends can only make it shorter.
    return model::leadingGraphemes(text, ReviewTurnModel::previewLength).simplified();
}

int ReviewTurnModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_turns.size());
}

QVariant ReviewTurnModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows out of range and indexes under another parent, so at() below always gets a row
    // that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::ImportedTurn &turn = m_turns.at(index.row());
    switch (role) {
    case UserPreviewRole:
    // Views that ask only for display text get the user's preview, the same value as
    // UserPreviewRole.
    case Qt::DisplayRole: return turnPreview(turn.userMessage);
    case AssistantPreviewRole: return turnPreview(turn.assistantResponse);
    case Qt::CheckStateRole: return turn.included ? Qt::Checked : Qt::Unchecked;
    // Screen readers get both previews, the user's first, on separate lines.
    case Qt::AccessibleTextRole: return turnPreview(turn.userMessage) + u'\n' + turnPreview(turn.assistantResponse);
    default: return {};
    }
}

bool ReviewTurnModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check state is editable. Any other role, or a bad index, reports no change.
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Anything but Checked counts as excluded, including PartiallyChecked. It returns true even
    // when the flag already had that value and nothing was emitted.
    setIncluded(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags ReviewTurnModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> ReviewTurnModel::roleNames() const
{
    // Keeps the base role names, such as the display and check state ones, and adds the two
    // previews.
    auto names = QAbstractListModel::roleNames();
    names.insert(UserPreviewRole, "userPreview");
    names.insert(AssistantPreviewRole, "assistantPreview");
    return names;
}

void ReviewTurnModel::setTurns(QList<model::ImportedTurn> turns)
{
    beginResetModel();
    m_turns = std::move(turns);
    m_included = std::count_if(m_turns.cbegin(), m_turns.cend(), [](const auto &turn) { return turn.included; });
    endResetModel();
    // Emitted after endResetModel, so listeners read the new rows and counts together.
    Q_EMIT countsChanged();
}

QList<model::ImportedTurn> ReviewTurnModel::includedTurns() const
{
    QList<model::ImportedTurn> chosen;
    // m_included is exactly the number of turns copied, so this reserves the final size.
    chosen.reserve(m_included);
    std::copy_if(m_turns.cbegin(), m_turns.cend(), std::back_inserter(chosen), [](const auto &turn) { return turn.included; });
    return chosen;
}

void ReviewTurnModel::setIncluded(int row, bool included)
{
    // Out-of-range rows and writes that change nothing return without signals, so the count moves
    // only on a real flip.
    if (row < 0 || row >= m_turns.size() || m_turns.at(row).included == included)
        return;
    m_turns[row].included = included;
    // For example, 3 of 5 included; unchecking one gives 2.
    m_included += included ? 1 : -1;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
    Q_EMIT countsChanged();
}

void ReviewTurnModel::toggle(int row)
{
    // The bounds check is needed here because at() is read before setIncluded can check the row.
    if (row >= 0 && row < m_turns.size())
        setIncluded(row, !m_turns.at(row).included);
}

void ReviewTurnModel::setAllIncluded(bool included)
{
    // An empty list would make index(-1) the end of the range, so it returns before emitting.
    if (m_turns.isEmpty())
        return;
    for (auto &turn : m_turns)
        turn.included = included;
    m_included = included ? m_turns.size() : 0;
    // One dataChanged covers every row, even rows that already had this state.
    Q_EMIT dataChanged(index(0), index(int(m_turns.size()) - 1), {Qt::CheckStateRole});
    Q_EMIT countsChanged();
}

void ReviewTurnModel::removeTurns(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    // Runs of removed rows, last first, so the rows before each run keep their numbers.
    QList<std::pair<int, int>> runs;
    // Rows 2–4 and 7 of 10 give the runs (7,7) then (2,4). Removing 7 first leaves rows 2–4 where
    // they were.
    for (int row = int(m_turns.size()) - 1; row >= 0; --row) {
        if (!ids.contains(m_turns.at(row).id))
            continue;
        const int last = row;
        // Extends the run backward while the row above is also being removed.
        while (row > 0 && ids.contains(m_turns.at(row - 1).id))
            --row;
        runs.append({row, last});
    }
    if (runs.isEmpty())
        return;
    // Many scattered runs would each shift the rest of a long list: one pass and a reset instead.
    constexpr qsizetype maxRunsRemovedInPlace = 16;
    if (runs.size() > maxRunsRemovedInPlace) {
        QList<model::ImportedTurn> kept;
        kept.reserve(m_turns.size());
        std::copy_if(m_turns.cbegin(), m_turns.cend(), std::back_inserter(kept),
                     [&ids](const auto &turn) { return !ids.contains(turn.id); });
        // setTurns recounts the included turns and emits the reset and countsChanged, so nothing
        // more is done here.
        setTurns(std::move(kept));
        return;
    }
    for (const auto &[first, last] : runs) {
        beginRemoveRows({}, first, last);
        for (int i = first; i <= last; ++i)
            m_included -= m_turns.at(i).included ? 1 : 0;
        // The run (2,4) removes 4 − 2 + 1 = 3 rows starting at row 2.
        m_turns.remove(first, last - first + 1);
        endRemoveRows();
    }
    // Emitted once, after every run is removed.
    Q_EMIT countsChanged();
}

} // namespace olvane::pages
