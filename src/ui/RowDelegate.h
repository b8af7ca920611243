#pragma once

#include "ui/Zel.h"

#include <QCache>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>
#include <utility>

namespace olvane::ui {

// The base of every painter of list rows: it fills a hovered row with the kit's hover fill and a
// selected one with the selection fill, then lets the subclass paint the row. Texts drawn through
// drawText and drawWrappedText keep their layout between paints, so scrolling a long list lays
// out each visible text once; a wrapped text is kept per row, since a row's height is measured
// from it for every row of the list, and a refresh of the list measures again only the texts it
// changed.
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
    // The role whose value names a row's record (its id, no two rows alike). A measured text then
    // stays with its record when rows are inserted, removed or moved, or the model is reset;
    // without one a row is known by its position, and the rows after an insertion or removal are
    // measured again.
    void setRowKeyRole(int role) { m_rowKeyRole = role; }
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
    // laid out once and kept for its row until the text, its font or the width changes, so
    // sizeHint measures it and paintRow only draws it.
    WrappedSize wrappedText(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const;
    qreal wrappedTextHeight(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const
    {
        return wrappedText(index, slot, width, text, font).height;
    }
    // Draws that text from topLeft, the lines inside the row's visible part only, and returns
    // its height.
    qreal drawWrappedText(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index, int slot, const QPointF &topLeft,
                          qreal width, const QString &text, const QFont &font, const QColor &colour) const;

    // The size measure() gives index's row, kept for the row until the model changes its data or
    // resets, or the row's width changes, so laying out a long list again after a refresh asks
    // only the rows the refresh changed. For a sizeHint whose measure reads nothing but the row's
    // data and its width.
    template <typename Measure>
    QSize keptSize(const QStyleOptionViewItem &option, const QModelIndex &index, Measure &&measure) const
    {
        const RowKey key = rowKey(index);
        const int width = qRound(listRowWidth(option));
        if (const auto kept = m_rowSizes.constFind(key); kept != m_rowSizes.cend() && kept->width == width)
            return kept->size;
        const QSize size = measure();
        m_rowSizes.insert(key, {width, size});
        return size;
    }

private:
    // Which row: its record's key, or its position while the model names none.
    struct RowKey {
        QString record;
        int row = -1;
        friend bool operator==(const RowKey &, const RowKey &) = default;
        friend size_t qHash(const RowKey &key, size_t seed = 0) { return qHashMulti(seed, key.record, key.row); }
    };
    // Which text of which row.
    struct TextKey {
        RowKey row;
        int slot = 0;
        friend bool operator==(const TextKey &, const TextKey &) = default;
        friend size_t qHash(const TextKey &key, size_t seed = 0) { return qHashMulti(seed, key.row, key.slot); }
    };
    struct RowSize {
        int width = 0;
        QSize size;
    };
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
        TextKey text;
        int piece = 0;
        friend bool operator==(const LayoutKey &, const LayoutKey &) = default;
        friend size_t qHash(const LayoutKey &key, size_t seed = 0) { return qHashMulti(seed, key.text, key.piece); }
    };
    using RowTexts = QHash<TextKey, RowText>;
    // Follows index's model too.
    RowKey rowKey(const QModelIndex &index) const;
    RowText measured(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const;
    void keepLayout(const LayoutKey &key, std::unique_ptr<QTextLayout> layout, qsizetype characters) const;
    void dropLayouts(const TextKey &key, qsizetype fromPiece, qsizetype pieces) const;
    void follow(const QAbstractItemModel *model) const;
    void forget(const TextKey &key) const;
    // The entries of the records in those rows, which are about to go.
    void forgetRecords(int first, int last) const;
    // The entries and kept sizes of rows known by position from that row on.
    void forgetPositionsFrom(int first) const;
    // The kept sizes of those rows, whose data changed.
    void forgetSizes(int first, int last) const;
    void forgetAll() const;

    int m_rowHeight;
    bool m_paintsHover = true;
    bool m_paintsFocusRing = false;
    mutable QCache<QString, QStaticText> m_layouts{2000};
    int m_rowKeyRole = -1;
    mutable RowTexts m_rowTexts;
    // What was measured before the model's last reset, taken back by key as rows are measured and
    // dropped at the next reset.
    mutable RowTexts m_earlierRowTexts;
    // The layouts of the pieces of m_rowTexts, as many characters' worth as the budget allows.
    mutable QCache<LayoutKey, QTextLayout> m_rowLayouts;
    mutable QHash<RowKey, RowSize> m_rowSizes;
    mutable QPointer<const QAbstractItemModel> m_model;
    mutable QList<QMetaObject::Connection> m_modelConnections;
    mutable int m_layoutsBuilt = 0;
    mutable int m_lastSlot = 0;
};

} // namespace olvane::ui
