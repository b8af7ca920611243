#pragma once

#include "ui/RowDelegate.h"

namespace olvane::pages {

// Paints one hit of the search preview: the rank in a narrow column, the memory's text in at most
// two lines, and below it the score and the retrieval stage; a soft rule closes every row.
class SearchPreviewDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit SearchPreviewDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The lines (1 or 2) the text takes at that width.
    static int contentLines(const QString &content, qreal width);
    // The text cut into at most two lines, the second elided.
    static QStringList twoLines(const QString &content, qreal width);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static qreal textWidth(qreal rowWidth);
};

} // namespace olvane::pages
