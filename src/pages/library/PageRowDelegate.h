#pragma once

#include "ui/RowDelegate.h"

#include <QFont>

namespace olvane::pages {

// Paints one page of the library: its symbol, the title with the kind badge and, for a pinned
// page, a pin, and the path beneath. The row open in the detail panel gets the selection fill, a
// blue outline, an ink symbol and a medium title. The title and the path wrap over as many lines
// as they need, so rows differ in height.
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
    // Where one row's texts go at the row's width.
    struct Layout {
        qreal textWidth = 0;
        qreal titleRoom = 0;  // what the badge and pin leave the title
        qreal titleWidth = 0; // what the title takes of it
        qreal titleHeight = 0;
        qreal titleBlock = 0; // the title's lines, or the badge or pin when taller
        qreal badgeWidth = 0;
        qreal pathHeight = 0;
        int height = 0;
    };
    Layout layOut(const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

} // namespace olvane::pages
