#pragma once

#include "ui/Zel.h"

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace olvane::ui {

// The base of every painter of list rows: it fills a hovered row with the kit's hover fill and a
// selected one with the selection fill, then lets the subclass paint the row. Texts drawn through
// drawText and drawWrappedText keep their layout between paints, so scrolling a long list lays
// out each visible text once.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static inline constexpr ZelToken hoverFill = ZEL::bgPill;
    static inline constexpr ZelToken selectionFill = ZEL::selectedRowBg;

    explicit RowDelegate(int rowHeight, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Layouts made since the cache was last cleared.
    int layoutsBuilt() const { return m_layoutsBuilt; }
    // Forgets the kept layouts (after a font or appearance change).
    void clearTextCache();
    // Whether a hovered row gets the hover fill (on unless a list's design has no hover effect).
    void setPaintsHover(bool paints) { m_paintsHover = paints; }

    // The width a row takes in the list the option comes from (a list view's viewport less its
    // spacing on both sides), or the option's own width elsewhere.
    static qreal listRowWidth(const QStyleOptionViewItem &option);

protected:
    // Paints one row's content over its fill; option.rect is the row.
    virtual void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;

    // One line of plain text from topLeft, cut with an ellipsis to width.
    void drawText(QPainter &painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                  const QColor &colour) const;
    // Plain text from topLeft in as many lines of at most width as it needs, broken between words
    // (inside a word longer than a line); like a label, it is cut at the kit's limit first. Returns
    // its height, which wrappedTextHeight gives beforehand for a row's size.
    qreal drawWrappedText(QPainter &painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                          const QColor &colour) const;
    qreal wrappedTextHeight(qreal width, const QString &text, const QFont &font) const;

private:
    const QTextLayout &wrappedLayout(qreal width, const QString &text, const QFont &font) const;
    static qreal heightOf(const QTextLayout &layout, const QFont &font);

    int m_rowHeight;
    bool m_paintsHover = true;
    mutable QCache<QString, QStaticText> m_layouts{2000};
    mutable QCache<QString, QTextLayout> m_wrapped{2000};
    mutable int m_layoutsBuilt = 0;
};

} // namespace olvane::ui
