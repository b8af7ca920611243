/*
 * Lays out, paints, hit-tests and triggers the trailing controls of each row, all from the list
 * that actions() returns for an index. actionRects is the single layout source: paintActions,
 * actionAt, actionsLeft and editorEvent each recompute it from the row rectangle, so painting and
 * hit-testing agree. A click emits actionTriggered with the control's rectangle; the context menu
 * emits it with an empty rectangle.
 */
#include "ui/ActionRowDelegate.h"

#include "ui/Painting.h"
#include "ui/Symbols.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace olvane::ui {

namespace {

constexpr qreal disabledOpacity = 0.35;

// Symbols are sized for a point size one above the action text.
qreal symbolSide()
{
    return Symbols::sideForPointSize(ActionRowDelegate::actionStyle.points + 1);
}

} // namespace

ActionRowDelegate::ActionRowDelegate(int rowHeight, qreal trailingInset, QObject *parent)
    : RowDelegate(rowHeight, parent)
    , m_trailingInset(trailingInset)
{
    setPaintsHover(false);
    setPaintsFocusRing(true);
}

qreal ActionRowDelegate::widthOf(const RowAction &action) const
{
    qreal width = 0;
    if (!action.symbol.isEmpty())
        width += symbolSide();
    if (!action.label.isEmpty())
        width += (width > 0 ? 4 : 0) + QFontMetricsF(actionStyle.font()).horizontalAdvance(action.label);
    return width;
}

QList<QRectF> ActionRowDelegate::actionRects(const QRectF &row, const QModelIndex &index) const
{
    const QList<RowAction> list = actions(index);
    QList<QRectF> rects(list.size());
    qreal right = row.right() - m_trailingInset;
    // Every control shares one height, the taller of the symbol and the text line, plus 4.
    const qreal height = std::max(symbolSide(), QFontMetricsF(actionStyle.font()).height()) + 4;
    // Laid out from the trailing edge leftward, while the rects keep the order of actions(). With
    // row right 300, inset 10 and widths 40 then 20, the second control spans 270–290 and the
    // first spans 220–260 after the gap of 10.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const qreal width = widthOf(list.at(i));
        rects[i] = QRectF(right - width, row.center().y() - height / 2, width, height);
        right -= width + actionGap;
    }
    return rects;
}

qreal ActionRowDelegate::actionsLeft(const QRectF &row, const QModelIndex &index) const
{
    const QList<QRectF> rects = actionRects(row, index);
    // With no controls, the content may run up to the inset.
    return rects.isEmpty() ? row.right() - m_trailingInset : rects.first().left();
}

std::optional<RowAction> ActionRowDelegate::actionAt(const QRectF &row, const QModelIndex &index, const QPointF &point) const
{
    const QList<RowAction> list = actions(index);
    const QList<QRectF> rects = actionRects(row, index);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Each target grows by 3 pixels on every side, and the leftmost match wins.
        if (rects.at(i).adjusted(-3, -3, 3, 3).contains(point))
            return list.at(i);
    }
    return std::nullopt;
}

QMenu *ActionRowDelegate::actionMenu(const QModelIndex &index, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The row number, not the index, is captured, and the signal carries that number when the
    // entry is chosen.
    const int row = index.row();
    for (const RowAction &action : actions(index)) {
        const QString text = action.menuLabel.isEmpty() ? action.label : action.menuLabel;
        // Disabled controls get no entry, and neither do symbol-only controls without a menuLabel.
        if (!action.enabled || text.isEmpty())
            continue;
        QAction *entry = menu->addAction(text);
        connect(entry, &QAction::triggered, this, [this, row, id = action.id] { Q_EMIT actionTriggered(row, id, QRect()); });
    }
    return menu;
}

void ActionRowDelegate::attachActionMenu(QAbstractItemView *view)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &position) {
        QModelIndex index = view->indexAt(position);
        if (!index.isValid())
            index = view->currentIndex();
        if (!index.isValid())
            return;
        QMenu *menu = actionMenu(index, view);
        // An empty menu is deleted at once, because WA_DeleteOnClose frees only a menu that was
        // shown and then closed.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(view->viewport()->mapToGlobal(view->visualRect(index).center()));
    });
}

void ActionRowDelegate::paintActions(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const QList<RowAction> list = actions(index);
    const QList<QRectF> rects = actionRects(option.rect, index);
    const QFont font = actionStyle.font();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const RowAction &action = list.at(i);
        const QColor colour = action.colour.resolve(view, action.enabled ? 1.0 : disabledOpacity);
        QRectF rect = rects.at(i);
        if (!action.symbol.isEmpty()) {
            const qreal side = symbolSide();
            Symbols::paint(&painter, QRectF(rect.left(), rect.center().y() - side / 2, side, side), action.symbol, colour);
            rect.setLeft(rect.left() + side + 4);
        }
        if (!action.label.isEmpty()) {
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, action.label);
        }
    }
    if (m_dividers && index.row() < index.model()->rowCount(index.parent()) - 1)
        fillBottomRule(painter, option.rect, ZEL::hairlineSoft.resolve(view), 1.0);
}

bool ActionRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const auto action = actionAt(option.rect, index, mouse->position());
            // A click on a disabled control goes on to the base delegate.
            if (action && action->enabled) {
                const QList<RowAction> list = actions(index);
                const QList<QRectF> rects = actionRects(option.rect, index);
                QRect rect;
                // The rectangle is found by id; if ids repeat, the last matching control's
                // rectangle is sent.
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (list.at(i).id == action->id)
                        rect = rects.at(i).toAlignedRect();
                }
                Q_EMIT actionTriggered(index.row(), action->id, rect);
                // The release is consumed, so the view does not also handle it as a plain row
                // click.
                return true;
            }
        }
    }
    return RowDelegate::editorEvent(event, model, option, index);
}

} // namespace olvane::ui
