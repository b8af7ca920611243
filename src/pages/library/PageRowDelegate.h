#pragma once

#include "ui/RowDelegate.h"

#include <QFont>

namespace olvane::pages {

// Paints one page of the library: its symbol, the title with the kind badge and, for a pinned
// page, a pin, and the path beneath. The row open in the detail panel gets the selection fill, a
// blue outline, an ink symbol and a medium title. Rows have one height; texts are cut with an
// ellipsis to the row's width.
class PageRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    // The list view's spacing around each row (4 pt between rows).
    static constexpr int listSpacing = 2;

    explicit PageRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont titleFont(bool open);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_rowHeight;
};

} // namespace olvane::pages
