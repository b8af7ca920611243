#include "ui/RowDelegate.h"

#include "ui/FocusRing.h"
#include "ui/Painting.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
    QList<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype start = 0;
    while (text.size() - start > pieceLength) {
        const qsizetype from = start + pieceLength / 2;
        const QStringView window = QStringView(text).sliced(from, pieceLength / 2);
        if (const qsizetype lineBreak = window.lastIndexOf(u'\n'); lineBreak >= 0) {
            pieces.append({start, from + lineBreak - start});
            start = from + lineBreak + 1;
            continue;
        }
        qsizetype end = start + pieceLength;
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

RowDelegate::RowDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowHeight(rowHeight)
    , m_rowLayouts(keptLayoutCharacters)
{
}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, selectionFill.resolve(view));
    else if (m_paintsHover && (option.state & QStyle::State_MouseOver))
        painter->fillRect(option.rect, hoverFill.resolve(view));
    painter->save();
    paintRow(*painter, option, index);
    painter->restore();
    if (m_paintsFocusRing && (option.state & QStyle::State_HasFocus) && view && view->hasFocus())
        paintFocusRing(*painter, option.rect, view);
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), m_rowHeight};
}

qreal RowDelegate::listRowWidth(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QListView *>(option.widget))
        return view->viewport()->width() - 2 * view->spacing();
    return option.rect.width();
}

void RowDelegate::clearTextCache()
{
    m_layouts.clear();
    forgetRowsFrom(0);
    m_layoutsBuilt = 0;
}

void RowDelegate::drawText(QPainter &painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                           const QColor &colour) const
{
    const QString key = font.key() + QChar(0x1F) + QString::number(qRound(width)) + QChar(0x1F) + text;
    QStaticText *layout = m_layouts.object(key);
    if (!layout) {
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
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    forgetRowsFrom(0);
    m_model = model;
    if (!model)
        return;
    // Entries are checked against the text they were made for anyway; these free what a change
    // left behind.
    m_modelConnections = {
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) { forgetRowsFrom(from.row(), to.row()); }),
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) { forgetRowsFrom(first); }),
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first) { forgetRowsFrom(first); }),
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int, const QModelIndex &, int to) { forgetRowsFrom(std::min(first, to)); }),
        connect(model, &QAbstractItemModel::modelReset, this, [this] { forgetRowsFrom(0); }),
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { forgetRowsFrom(0); }),
    };
}

void RowDelegate::forgetRowsFrom(int first, int last) const
{
    if (first <= 0 && last == std::numeric_limits<int>::max()) {
        m_rowTexts.clear();
        m_rowLayouts.clear();
        return;
    }
    const auto inRange = [&](int row) { return row >= first && row <= last; };
    m_rowTexts.removeIf([&](QHash<TextKey, RowText>::iterator entry) { return inRange(entry.key().first); });
    for (const LayoutKey &key : m_rowLayouts.keys()) {
        if (inRange(key.row))
            m_rowLayouts.remove(key);
    }
}

void RowDelegate::keepLayout(const LayoutKey &key, std::unique_ptr<QTextLayout> layout, qsizetype characters) const
{
    m_rowLayouts.insert(key, layout.release(), std::clamp<qsizetype>(characters, 1, keptLayoutCharacters));
    ++m_layoutsBuilt;
}

RowDelegate::RowText RowDelegate::measured(const QModelIndex &index, int slot, qreal width, const QString &text, const QFont &font) const
{
    follow(index.model());
    const int lineWidth = std::max(1, qRound(width));
    const TextKey key{index.row(), slot};
    const auto kept = m_rowTexts.constFind(key);
    if (kept != m_rowTexts.cend() && kept->width == lineWidth && kept->font == font && kept->text == text)
        return *kept;
    RowText entry{text, font, lineWidth, {}, {}};
    qreal top = 0;
    for (const auto &[start, length] : piecesOf(text)) {
        std::unique_ptr<QTextLayout> layout = layOutWrapped(text.sliced(start, length), font, lineWidth);
        const qreal height = layout->boundingRect().height();
        entry.size.lines += layout->lineCount();
        for (int i = 0; i < layout->lineCount(); ++i)
            entry.size.widestLine = std::max(entry.size.widestLine, layout->lineAt(i).naturalTextWidth());
        keepLayout({key.first, slot, int(entry.pieces.size())}, std::move(layout), length);
        entry.pieces.append({start, length, top, height});
        top += height;
    }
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
    const RowText entry = measured(index, slot, width, text, font);
    // A text taller than the view lays out and draws only the pieces and lines that show.
    QRectF visible = option.rect;
    if (const auto *view = qobject_cast<const QAbstractScrollArea *>(option.widget))
        visible &= QRectF(view->viewport()->rect());
    painter.setPen(colour);
    for (int i = 0; i < entry.pieces.size(); ++i) {
        const Piece &piece = entry.pieces.at(i);
        const QPointF at = topLeft + QPointF(0, piece.top);
        if (at.y() > visible.bottom() || at.y() + piece.height < visible.top())
            continue;
        const LayoutKey key{index.row(), slot, i};
        QTextLayout *layout = m_rowLayouts.object(key);
        if (!layout) {
            // Measured earlier, its layout since given up for others.
            keepLayout(key, layOutWrapped(text.sliced(piece.start, piece.length), font, entry.width), piece.length);
            layout = m_rowLayouts.object(key);
        }
        layout->draw(&painter, at, {}, visible);
    }
    return entry.size.height;
}

} // namespace olvane::ui
