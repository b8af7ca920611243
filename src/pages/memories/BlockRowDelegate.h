#pragma once

#include "ui/RowDelegate.h"

namespace olvane::pages {

// Paints one block of the blocks list (the page's BlockRow): its symbol, its title with the
// "disabled" tag and the green evergreen mark, and one line of its content or the invitation to
// add some; the block open in the editor is tinted and outlined.
class BlockRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit BlockRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The preview line of a block's content.
    static QString previewText(const QString &content);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_height;
};

} // namespace olvane::pages
