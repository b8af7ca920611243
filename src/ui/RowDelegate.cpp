#include "ui/RowDelegate.h"

#include "ui/Painting.h"
#include "ui/ZelLabel.h"

#include <QFontMetricsF>
#include <QListView>
#include <QPainter>

#include <cmath>

namespace olvane::ui {

RowDelegate::RowDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowHeight(rowHeight)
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
    m_wrapped.clear();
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

const QTextLayout &RowDelegate::wrappedLayout(qreal width, const QString &text, const QFont &font) const
{
    width = std::max<qreal>(width, 1);
    const QString key = font.key() + QChar(0x1F) + QString::number(qRound(width)) + QChar(0x1F) + text;
    if (const QTextLayout *kept = m_wrapped.object(key))
        return *kept;
    QTextLayout *layout = layOutWrapped(labelText(text), font, width).release();
    m_wrapped.insert(key, layout);
    ++m_layoutsBuilt;
    return *layout;
}

qreal RowDelegate::heightOf(const QTextLayout &layout, const QFont &font)
{
    return std::max(std::ceil(layout.boundingRect().height()), std::ceil(QFontMetricsF(font).height()));
}

qreal RowDelegate::wrappedTextHeight(qreal width, const QString &text, const QFont &font) const
{
    return heightOf(wrappedLayout(width, text, font), font);
}

qreal RowDelegate::drawWrappedText(QPainter &painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                                   const QColor &colour) const
{
    const QTextLayout &layout = wrappedLayout(width, text, font);
    painter.setPen(colour);
    layout.draw(&painter, topLeft);
    return heightOf(layout, font);
}

} // namespace olvane::ui
