/*
 * Paints list rows around a subclass's paintRow, with a selection or hover fill under it, a focus
 * ring over it, and two kinds of text. A one-line text is elided to its width and kept as a
 * prepared static text, looked up by font, width and text. A wrapped text is measured once per row
 * key and slot, cut into pieces, and each piece is laid out and kept at a cost of its characters;
 * drawing reuses those layouts and rebuilds any that were given up. Rows are keyed by the value of
 * m_rowKeyRole when there is one, else by position, and the delegate follows the painted model's
 * signals to drop what a change leaves out of date.
 */
#include "ui/RowDelegate.h"

#include "ui/FocusRing.h"
#include "ui/Painting.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace olvane::ui {

namespace {

// Characters' worth of wrapped layouts kept for painting (a laid-out character holds some tens of
// bytes of glyphs): the rows on screen and a good many more, however long one text is.
constexpr qsizetype keptLayoutCharacters = 1 << 19;

// A text longer than this is laid out in pieces of about this length.
constexpr qsizetype pieceLength = 4000;

// The pieces of a long text: cut at a line break or after a space in the second half of each
// pieceLength, else between two characters; a line break cut at is in neither piece.
QList<std::pair<qsizetype, qsizetype>> piecesOf(const QString &text)
{
    // Each piece is a (start, length) pair. For 10000 characters without spaces or line breaks the
    // pieces are (0, 4000), (4000, 4000) and (8000, 2000); with a line break at 3500, the first
    // piece is (0, 3500) and the next starts at 3501.
    QList<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype start = 0;
    // A text of pieceLength characters or fewer, including an empty one, is a single piece.
    while (text.size() - start > pieceLength) {
        const qsizetype from = start + pieceLength / 2;
        const QStringView window = QStringView(text).sliced(from, pieceLength / 2);
        // The last line break in the window wins over any space, so a piece ends where a line
        // already does.
        if (const qsizetype lineBreak = window.lastIndexOf(u'\n'); lineBreak >= 0) {
            pieces.append({start, from + lineBreak - start});
            start = from + lineBreak + 1;
            continue;
        }
        qsizetype end = start + pieceLength;
        // Cutting after the space leaves it at the end of the earlier piece. With no space,
        // stepping back past low surrogates and marks keeps a surrogate pair, or a character with
        // its marks, in one piece, going back no further than the window's start.
        if (const qsizetype space = window.lastIndexOf(u' '); space >= 0)
            end = from + space + 1;
        else
            while (end > from && (text.at(end).isLowSurrogate() || text.at(end).isMark()))
                --end;
        pieces.append({start, end - start});
        start = end;
    }
    pieces.append({start, text.size() - start});
    return pieces;
}

} // namespace

// The kept wrapped layouts cost at most keptLayoutCharacters in all, each counted by its
// characters.
RowDelegate::RowDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowHeight(rowHeight)
    , m_rowLayouts(keptLayoutCharacters)
{
}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    // Fills go under the row's own painting; hover is painted only when enabled, and never over a
    // selected row.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, selectionFill.resolve(view));
    else if (m_paintsHover && (option.state & QStyle::State_MouseOver))
        painter->fillRect(option.rect, hoverFill.resolve(view));
    // Saving and restoring stops whatever paintRow sets on the painter from reaching the focus
    // ring.
    painter->save();
    paintRow(*painter, option, index);
    painter->restore();
    // The ring shows only while the view itself has focus, not merely while the row is current.
    if (m_paintsFocusRing && (option.state & QStyle::State_HasFocus) && view && view->hasFocus())
        paintFocusRing(*painter, option.rect, view);
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row is m_rowHeight tall, and its width is whatever the view offers.
    return {option.rect.width(), m_rowHeight};
}

qreal RowDelegate::listRowWidth(const QStyleOptionViewItem &option)
{
    // QListView's spacing surrounds each row, so a row gets the viewport less twice the spacing: a
    // 400-pixel viewport with spacing 4 leaves 392.
    if (const auto *view = qobject_cast<const QListView *>(option.widget))
        return view->viewport()->width() - 2 * view->spacing();
    return option.rect.width();
}

void RowDelegate::clearTextCache()
{
    m_layouts.clear();
    forgetAll();
    // The count of built layouts also starts again from zero.
    m_layoutsBuilt = 0;
}

void RowDelegate::drawText(QPainter &painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                           const QColor &colour) const
{
    // The separator keeps font key, rounded width and text apart, so two different combinations
    // never make one key; widths that round alike share a layout.
    const QString key = font.key() + QChar(0x1F) + QString::number(qRound(width)) + QChar(0x1F) + text;
    QStaticText *layout = m_layouts.object(key);
    if (!layout) {
        // The text is elided before layout, so the kept layout already ends in an ellipsis where
        // the text does not fit.
        const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
        layout = new QStaticText(shown);
        layout->setTextFormat(Qt::PlainText);
        layout->setPerformanceHint(QStaticText::AggressiveCaching);
        layout->prepare(painter.transform(), font);
        m_layouts.insert(key, layout);
        ++m_layoutsBuilt;
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawStaticText(topLeft, *layout);
}

void RowDelegate::follow(const QAbstractItemModel *model) const
{
    // This runs on every rowKey, so only the first index from a new model reconnects and forgets
    // what the old model measured.
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    forgetAll();
    m_model = model;
    if (!model)
        return;
    // Measured texts are checked against the text they were made for, so a change of a row's data
    // drops only its kept size. These free what rows that went left behind, and what rows known by
    // position kept once the positions move.
    m_modelConnections = {
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) { forgetSizes(from.row(), to.row()); }),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    // Rows are still readable before they go, so their record keys can be read and
                    // forgotten; rows under a parent are not this list's.
                    if (!parent.isValid())
                        forgetRecords(first, last);
                }),
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) { forgetPositionsFrom(first); }),
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first) { forgetPositionsFrom(first); }),
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int, const QModelIndex &, int to) { forgetPositionsFrom(std::min(first, to)); }),
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this] {
                    // A layout change can reorder any rows, so every position-keyed text and every
                    // size is dropped.
                    forgetPositionsFrom(0);
                    m_rowSizes.clear();
                }),
        // A reset may bring the same records back: what was measured waits one reset to be taken back.
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] {
                    // Texts kept from before the previous reset and not taken back since are
                    // dropped with their layouts, and the texts measured since then take their
                    // place.
                    for (auto entry = m_earlierRowTexts.cbegin(); entry != m_earlierRowTexts.cend(); ++entry)
                        dropLayouts(entry.key(), 0, entry->pieces.size());
                    m_earlierRowTexts = std::exchange(m_rowTexts, {});
                    m_rowSizes.clear();
                }),
    };
}

RowDelegate::RowKey RowDelegate::rowKey(const QModelIndex &index) const
{
    // Attaching here means the delegate follows whatever model it is first asked about, with no
    // set-up call.
    follow(index.model());
    // A valid record value gives a key with row -1, so the entry follows its record when rows
    // move; otherwise the key is the position, with a null record.
    if (m_rowKeyRole >= 0) {
        const QVariant record = index.data(m_rowKeyRole);
        if (record.isValid())
            return {record.toString(), -1};
    }
    return {QString(), index.row()};
}

void RowDelegate::forget(const TextKey &key) const
{
    // Both the current texts and those kept over a reset are searched, and each entry found loses
    // its piece layouts.
    for (RowTexts *texts : {&m_rowTexts, &m_earlierRowTexts}) {
        if (const auto entry = texts->constFind(key); entry != texts->cend()) {
            dropLayouts(key, 0, entry->pieces.size());
            texts->erase(entry);
        }
    }
}

void RowDelegate::forgetRecords(int first, int last) const
{
    // Position-keyed rows are left to forgetPositionsFrom, which runs once the rows are gone.
    if (m_rowKeyRole < 0 || !m_model)
        return;
    for (int row = first; row <= last; ++row) {
        const RowKey key = rowKey(m_model->index(row, 0));
        if (key.record.isNull())
            continue;
        m_rowSizes.remove(key);
        // Every slot up to the highest ever measured is tried, since the slots a row used are not
        // recorded.
        for (int slot = 0; slot <= m_lastSlot; ++slot)
            forget({key, slot});
    }
}

void RowDelegate::forgetPositionsFrom(int first) const
{
    for (RowTexts *texts : {&m_rowTexts, &m_earlierRowTexts}) {
        texts->removeIf([&](RowTexts::iterator entry) {
            // Record-keyed entries carry row -1, so they are never dropped here; position keys at
            // or after first no longer name the same row.
            if (entry.key().row.row < first)
                return false;
            dropLayouts(entry.key(), 0, entry->pieces.size());
            return true;
        });
    }
    m_rowSizes.removeIf([&](QHash<RowKey, RowSize>::iterator entry) { return entry.key().row >= first; });
}

void RowDelegate::forgetSizes(int first, int last) const
{
    // A range covering every row, or no model, clears all sizes at once. Texts stay, since
    // measured compares the text anyway.
    if (!m_model || (first <= 0 && last >= m_model->rowCount() - 1)) {
        m_rowSizes.clear();
        return;
    }
    for (int row = first; row <= last; ++row)
        m_rowSizes.remove(rowKey(m_model->index(row, 0)));
}

void RowDelegate::forgetAll() const
{
    m_rowTexts.clear();
    m_earlierRowTexts.clear();
    m_rowLayouts.clear();
    m_rowSizes.clear();
}

void RowDelegate::dropLayouts(const TextKey &key, qsizetype fromPiece, qsizetype pieces) const
{
    // Removes the layouts of pieces from fromPiece up to, but not including, pieces.
    for (qsizetype piece = fromPiece; piece < pieces; ++piece)
        m_rowLayouts.remove({key, int(piece)});
}

void RowDelegate::keepLayout(const LayoutKey &key, std::unique_ptr<QTextLayout> layout, qsizetype characters) const
{
    // An empty piece still costs 1, and no piece costs more than the whole allowance.
    m_rowLayouts.insert(key, layout.release(), std::clamp<qsizetype>(characters, 1, keptLayoutCharacters));
    ++m_layoutsBuilt;
}

RowDelegate::RowText RowDelegate::measured(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const
{
    // Remembered so that forgetRecords reaches every slot in use.
    m_lastSlot = std::max(m_lastSlot, slot);
    // Widths are whole pixels, at least 1, so a change of a fraction of a pixel reuses the
    // measure.
    const int lineWidth = std::max(1, qRound(width));
    const TextKey key{rowKey(index), slot};
    auto kept = m_rowTexts.find(key);
    if (kept == m_rowTexts.end()) {
        // A text kept over a reset moves back among the current texts when its key is asked for
        // again.
        if (const auto earlier = m_earlierRowTexts.constFind(key); earlier != m_earlierRowTexts.cend()) {
            kept = m_rowTexts.insert(key, *earlier);
            m_earlierRowTexts.erase(earlier);
        }
    }
    // The measure is reused only when width, font and text all match; any other change lays out
    // every piece again.
    if (kept != m_rowTexts.end() && kept->width == lineWidth && kept->font == font && kept->text == text)
        return *kept;
    const qsizetype piecesBefore = kept != m_rowTexts.end() ? kept->pieces.size() : 0;
    RowText entry{text, font, lineWidth, {}, {}};
    qreal top = 0;
    // Pieces stack downwards, each layout kept under its piece index, while the line count adds up
    // and the widest line is taken over all pieces.
    for (const auto &[start, length] : piecesOf(text)) {
        std::unique_ptr<QTextLayout> layout = layOutWrapped(text.sliced(start, length), font, lineWidth);
        const qreal height = layout->boundingRect().height();
        entry.size.lines += layout->lineCount();
        for (int i = 0; i < layout->lineCount(); ++i)
            entry.size.widestLine = std::max(entry.size.widestLine, layout->lineAt(i).naturalTextWidth());
        keepLayout({key, int(entry.pieces.size())}, std::move(layout), length);
        entry.pieces.append({start, length, top, height});
        top += height;
    }
    // A longer text measured before left layouts of pieces this one does not have.
    dropLayouts(key, entry.pieces.size(), piecesBefore);
    // The height is at least one line of the font, so an empty text still takes a line, and it
    // rounds up: pieces of 100.4 and 50.3 give 151.
    entry.size.height = std::max(std::ceil(top), std::ceil(QFontMetricsF(font).height()));
    m_rowTexts.insert(key, entry);
    return entry;
}

RowDelegate::WrappedSize RowDelegate::wrappedText(const QModelIndex &index, int slot, qreal width, const QString &text,
                                                  const QFont &font) const
{
    return measured(index, slot, width, text, font).size;
}

qreal RowDelegate::drawWrappedText(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index, int slot,
                                   const QPointF &topLeft, qreal width, const QString &text, const QFont &font, const QColor &colour) const
{
    // Measuring first, usually from what is kept, gives the pieces and their offsets before
    // anything is drawn.
    const RowText entry = measured(index, slot, width, text, font);
    // A text taller than the view lays out and draws only the pieces and lines that show.
    QRectF visible = option.rect;
    // The visible part is clipped to the viewport, so a row taller than the view draws only what
    // shows.
    if (const auto *view = qobject_cast<const QAbstractScrollArea *>(option.widget))
        visible &= QRectF(view->viewport()->rect());
    painter.setPen(colour);
    for (int i = 0; i < entry.pieces.size(); ++i) {
        const Piece &piece = entry.pieces.at(i);
        const QPointF at = topLeft + QPointF(0, piece.top);
        // Pieces wholly above or below the visible part are skipped without touching their
        // layouts.
        if (at.y() > visible.bottom() || at.y() + piece.height < visible.top())
            continue;
        const LayoutKey key{{rowKey(index), slot}, i};
        QTextLayout *layout = m_rowLayouts.object(key);
        if (!layout) {
            // Measured earlier, its layout since given up for others.
            keepLayout(key, layOutWrapped(text.sliced(piece.start, piece.length), font, entry.width), piece.length);
            layout = m_rowLayouts.object(key);
        }
        // The clip rectangle limits drawing to lines inside the visible part, and the text takes
        // the pen set above.
        layout->draw(&painter, at, {}, visible);
    }
    // The measured height is returned so the caller can place what comes below.
    return entry.size.height;
}

} // namespace olvane::ui
