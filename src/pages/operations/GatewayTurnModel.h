#pragma once

#include "model/GatewayRecords.h"
#include "ui/FooterListModel.h"

#include <QList>

#include <optional>

namespace olvane::pages {

// The captured turns of the gateway page, one row each, followed by a "Load more" row while more
// can be loaded. Rows are positions, not ids: the engine may send one turn on two pages and then
// it is listed twice. A list that continues the current one inserts rows at its end, one of the
// same length changes only the rows that differ, any other resets. A row is highlighted while its
// record equals the selected copy in every field.
class GatewayTurnModel : public ui::FooterListModel
{
    Q_OBJECT
public:
    enum Role {
        MessageRole = Qt::UserRole + 1, // the start of the user's message
        ModelRole,                      // the start of the model name
        CostRole,                       // "$0.0012", or empty
        DateRole,                       // the short time, or empty
        BadgeRole,                      // TurnFormat::Badge as int
        SelectedRole,
        FooterRole,
        LoadingRole, // on the footer: a next page is on its way
    };

    using FooterListModel::FooterListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTurns(const QList<model::ProxyTurnRecord> &turns);
    void setSelected(const std::optional<model::ProxyTurnRecord> &selected);

    int turnCount() const { return int(m_rows.size()); }
    const model::ProxyTurnRecord &turnAt(int row) const { return m_rows.at(row).turn; }

protected:
    int recordCount() const override { return int(m_rows.size()); }

private:
    // What a row shows, worked out once per record rather than on every paint.
    struct Row {
        model::ProxyTurnRecord turn;
        QString message;
        QString model;
        QString cost;
        QString date;
    };
    static Row rowFor(const model::ProxyTurnRecord &turn);
    bool isSelected(int row) const;
    void rowsChanged(int first, int last);

    QList<Row> m_rows;
    std::optional<model::ProxyTurnRecord> m_selected;
};

} // namespace olvane::pages
