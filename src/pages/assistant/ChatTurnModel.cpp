/*
 * Exposes the conversation's turns as a flat list model with roles for content, speaker role,
 * streaming state, source count and memory note. setTurns compares the new list with the held one
 * by turn id. If the held turns are a prefix of the new list, only rows that differ emit
 * dataChanged and the extra rows are inserted; any other list resets the model.
 */
#include "pages/assistant/ChatTurnModel.h"

namespace olvane::pages {

int ChatTurnModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_turns.size());
}

QVariant ChatTurnModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::ChatTurn &turn = m_turns.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return turn.content;
    case RoleRole: return turn.role;
    case StreamingRole: return turn.isStreaming;
    case SourceCountRole: return int(turn.sources.size());
    case MemoryNoteRole: return turn.memoryNote ? QVariant(*turn.memoryNote) : QVariant();
    default: return {};
    }
}

QHash<int, QByteArray> ChatTurnModel::roleNames() const
{
    return {{Qt::DisplayRole, "content"},
            {RoleRole, "role"},
            {StreamingRole, "streaming"},
            {SourceCountRole, "sourceCount"},
            {MemoryNoteRole, "memoryNote"}};
}

void ChatTurnModel::setTurns(const QList<model::ChatTurn> &turns)
{
    // A shorter list, or any id mismatch in the shared prefix, forces a reset. For example, held
    // ids [a,b] are continued by new ids [a,b,c] but not by [a,c].
    bool continues = turns.size() >= m_turns.size();
    for (qsizetype i = 0; continues && i < m_turns.size(); ++i)
        continues = turns.at(i).id == m_turns.at(i).id;
    if (!continues) {
        beginResetModel();
        m_turns = turns;
        endResetModel();
        return;
    }
    const qsizetype kept = m_turns.size();
    for (qsizetype i = 0; i < kept; ++i) {
        if (turns.at(i) == m_turns.at(i))
            continue;
        m_turns[i] = turns.at(i);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    if (turns.size() > kept) {
        beginInsertRows({}, int(kept), int(turns.size() - 1));
        m_turns.append(turns.sliced(kept));
        endInsertRows();
    }
}

} // namespace olvane::pages
