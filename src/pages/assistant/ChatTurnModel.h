#pragma once

#include "model/ChatRecords.h"

#include <QAbstractListModel>
#include <QList>

namespace olvane::pages {

// The turns of the conversation on screen. Setting a list that continues the current one changes
// only the rows that differ and appends the new ones, so a reply arriving repaints its own row.
class ChatTurnModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { RoleRole = Qt::UserRole + 1, StreamingRole, SourceCountRole, MemoryNoteRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<model::ChatTurn> &turns() const { return m_turns; }
    const model::ChatTurn &turn(int row) const { return m_turns.at(row); }
    void setTurns(const QList<model::ChatTurn> &turns);

private:
    QList<model::ChatTurn> m_turns;
};

} // namespace olvane::pages
