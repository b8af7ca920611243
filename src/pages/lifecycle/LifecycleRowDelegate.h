#pragma once

#include "ui/RowDelegate.h"

#include <QCache>
#include <QFont>
#include <QRectF>
#include <QStringList>

namespace olvane::pages {

// Paints one memory of the lifecycle list: the lifecycle badge, the content in at most two
// lines over a line of type, importance, "evergreen" and age, the move-menu glyph at the right
// end, and a soft rule under the row.
class LifecycleRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit LifecycleRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the move menu's glyph sits in a row; a click there opens the menu.
    static QRectF menuRect(const QRectF &row);
    // The content as shown: one or two lines for that width, the second cut with an ellipsis.
    QStringList contentLines(const QString &content, qreal width) const;
    static qreal textWidth(qreal rowWidth);

    static QFont contentFont();
    static QFont metaFont();

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int rowHeight(int contentLines) const;

    qreal m_lineHeight;
    qreal m_metaHeight;
    mutable QCache<QString, QStringList> m_lines{400};
};

} // namespace olvane::pages
