/*
 * Holds one preformatted Row per turn and a footer row, and serves them through roles to the
 * delegate and to accessibility. setTurns compares the incoming list with the rows held: an
 * appended page inserts rows, and a changed rating updates one row. Any other difference resets
 * the model. setSelected keeps a copy of the selected record and repaints every row, since
 * selection is matched by full record equality.
 */
#include "pages/operations/GatewayTurnModel.h"

#include "pages/operations/GatewayTurnFormat.h"

namespace olvane::pages {

using model::ProxyTurnRecord;

QVariant GatewayTurnModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and indexes with a parent get no data.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    // The footer answers only text, footer and loading roles.
    if (isFooter(row)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return QStringLiteral("Load more");
        case FooterRole: return true;
        case LoadingRole: return footerLoading();
        default: return {};
        }
    }
    const Row &shown = m_rows.at(row);
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole: return shown.message;
    // Screen readers hear the message, then the model, joined by a comma.
    case Qt::AccessibleTextRole: return shown.message + QStringLiteral(", ") + shown.model;
    case ModelRole: return shown.model;
    case CostRole: return shown.cost;
    case DateRole: return shown.date;
    // The badge is worked out from the stored record on each call.
    case BadgeRole: return int(TurnFormat::badge(shown.turn));
    case SelectedRole: return isSelected(row);
    case FooterRole: return false;
    case LoadingRole: return false;
    default: return {};
    }
}

QHash<int, QByteArray> GatewayTurnModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert({{MessageRole, "message"},
                  {ModelRole, "model"},
                  {CostRole, "cost"},
                  {DateRole, "date"},
                  {BadgeRole, "badge"},
                  {SelectedRole, "selected"},
                  {FooterRole, "footer"},
                  {LoadingRole, "loading"}});
    return names;
}

GatewayTurnModel::Row GatewayTurnModel::rowFor(const ProxyTurnRecord &turn)
{
    // Formatting runs once per record here, not on each paint.
    return {turn, TurnFormat::rowMessage(turn.userMessage), TurnFormat::rowModel(turn.model), TurnFormat::rowCost(turn.estimatedCostUsd),
            TurnFormat::shortDate(turn.createdAt)};
}

void GatewayTurnModel::setTurns(const QList<ProxyTurnRecord> &turns)
{
    const qsizetype kept = std::min(turns.size(), m_rows.size());
    bool prefixSame = true;
    for (qsizetype i = 0; i < kept && prefixSame; ++i)
        prefixSame = m_rows.at(i).turn.turnId == turns.at(i).turnId;

    // Old [a,b,c] with new [a,b,c,d,e] appends; new [x,b] or [a,b] resets.
    if (!prefixSame || turns.size() < m_rows.size()) {
        beginResetModel();
        m_rows.clear();
        for (const ProxyTurnRecord &turn : turns)
            m_rows.append(rowFor(turn));
        endResetModel();
        return;
    }
    // Same turns in the same places: only records that changed (a rating) repaint.
    for (qsizetype i = 0; i < kept; ++i) {
        // Only rows whose whole record differs are reformatted and signalled.
        if (m_rows.at(i).turn == turns.at(i))
            continue;
        m_rows[i] = rowFor(turns.at(i));
        rowsChanged(int(i), int(i));
    }
    if (turns.size() > m_rows.size()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, int(turns.size()) - 1);
        for (qsizetype i = first; i < turns.size(); ++i)
            m_rows.append(rowFor(turns.at(i)));
        endInsertRows();
    }
}

void GatewayTurnModel::setSelected(const std::optional<ProxyTurnRecord> &selected)
{
    // Whole-record equality: a new rating on the selected turn counts as a change.
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Every row repaints because the old and new selected rows are not looked up; the empty check
    // keeps index(-1) out.
    if (!m_rows.isEmpty())
        rowsChanged(0, int(m_rows.size()) - 1);
}

bool GatewayTurnModel::isSelected(int row) const
{
    // A listed record highlights only if every field equals the selected copy.
    return m_selected && *m_selected == m_rows.at(row).turn;
}

void GatewayTurnModel::rowsChanged(int first, int last)
{
    Q_EMIT dataChanged(index(first), index(last));
}

} // namespace olvane::pages
