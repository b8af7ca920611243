#pragma once

#include "ui/Zel.h"

#include <QCache>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <limits>
#include <memory>
#include <utility>

namespace olvane::ui {

// The base of every painter of list rows: it fills a hovered row with the kit's hover fill and a
// selected one with the selection fill, then lets the subclass paint the row. Texts drawn through
// drawText and drawWrappedText keep their layout between paints, so scrolling a long list lays
// out each visible text once; a wrapped text is kept per row, since a row's height is measured
// from it for every row of the list.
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
    // Whether the row the keyboard is on gets the kit's focus ring over its content, for rows that
    // do not mark it themselves.
    void setPaintsFocusRing(bool paints) { m_paintsFocusRing = paints; }

    // The width a row takes in the list the option comes from (a list view's viewport less its
    // spacing on both sides), or the option's own width elsewhere.
    static qreal listRowWidth(const QStyleOptionViewItem &option);

protected:
    // Paints one row's content over its fill; option.rect is the row.
    virtual void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;

    // One line of plain text from topLeft, cut with an ellipsis to width.
    void drawText(QPainter &painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                  const QColor &colour) const;

    // What a wrapped text takes: its height, its widest line and how many lines it has.
    struct WrappedSize {
        qreal height = 0;
        qreal widestLine = 0;
        int lines = 0;
    };
    // One of the texts of index's row (told apart by slot: 0, 1, …), whole, in as many lines of
    // at most width as it needs, broken between words (inside a word longer than a line). It is
    // laid out once and kept for its row until the row's data or the width changes, so sizeHint
    // measures it and paintRow only draws it.
    WrappedSize wrappedText(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const;
    qreal wrappedTextHeight(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const
    {
        return wrappedText(index, slot, width, text, font).height;
    }
    // Draws that text from topLeft, the lines inside the row's visible part only, and returns
    // its height.
    qreal drawWrappedText(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index, int slot, const QPointF &topLeft,
                          qreal width, const QString &text, const QFont &font, const QColor &colour) const;

private:
    using TextKey = std::pair<int, int>; // row, slot
    // A stretch of a text laid out on its own: a long text is laid out in pieces, each starting on
    // a line of its own, so that painting lays out again only the pieces that show.
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        qreal top = 0;
        qreal height = 0;
    };
    // A measured text of a row, and what it was measured for.
    struct RowText {
        QString text;
        QFont font;
        int width = 0;
        WrappedSize size;
        QList<Piece> pieces;
    };
    struct LayoutKey {
        int row = 0;
        int slot = 0;
        int piece = 0;
        friend bool operator==(const LayoutKey &, const LayoutKey &) = default;
        friend size_t qHash(const LayoutKey &key, size_t seed = 0) { return qHashMulti(seed, key.row, key.slot, key.piece); }
    };
    RowText measured(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const;
    void keepLayout(const LayoutKey &key, std::unique_ptr<QTextLayout> layout, qsizetype characters) const;
    void follow(const QAbstractItemModel *model) const;
    void forgetRowsFrom(int first, int last = std::numeric_limits<int>::max()) const;

    int m_rowHeight;
    bool m_paintsHover = true;
    bool m_paintsFocusRing = false;
    mutable QCache<QString, QStaticText> m_layouts{2000};
    mutable QHash<TextKey, RowText> m_rowTexts;
    // The layouts of the pieces of m_rowTexts, as many characters' worth as the budget allows.
    mutable QCache<LayoutKey, QTextLayout> m_rowLayouts;
    mutable QPointer<const QAbstractItemModel> m_model;
    mutable QList<QMetaObject::Connection> m_modelConnections;
    mutable int m_layoutsBuilt = 0;
};

} // namespace olvane::ui
