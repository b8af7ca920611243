#pragma once

#include "ui/RowDelegate.h"

namespace olvane::pages {

// Paints one captured turn of the gateway list: the rating badge beside the start of the user's
// message, over a line of model, cost and time; the selected record's fill, the hover fill and the
// separator under each row. The "Load more" row shows its words, or progress while a page loads.
class GatewayTurnDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit GatewayTurnDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Turns the footer's progress one step (the list calls it while a page loads).
    void setSpinnerPhase(qreal phase) { m_spinnerPhase = phase; }

    static int turnRowHeight();
    static int footerHeight();

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintTurn(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintFooter(QPainter &painter, const QStyleOptionViewItem &option, bool loading) const;

    qreal m_spinnerPhase = 0;
};

} // namespace olvane::pages
