#pragma once

#include "ui/RowDelegate.h"

namespace olvane::pages {

// One turn under review: its check box, the user's message over the assistant's reply, each at
// most two lines, and a hairline under the row. Every row has the same height, so a list of
// 100,000 turns lays out at once and scrolls without measuring texts.
class ReviewRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit ReviewRowDelegate(QObject *parent = nullptr);

    static int rowHeight();

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace olvane::pages
