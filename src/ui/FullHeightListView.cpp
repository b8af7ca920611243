/*
 * A QListView for a scrolling page that asks for the height of all its rows, with scroll bars,
 * frame, selection and fill turned off. It asks its layout for a new size whenever the model's
 * rows or data change.
 */
#include "ui/FullHeightListView.h"

#include <QResizeEvent>

namespace olvane::ui {

FullHeightListView::FullHeightListView(QWidget *parent)
    : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed vertically, so the layout gives it exactly the height from sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void FullHeightListView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    if (!model)
        return;
    const auto resize = [this] { updateGeometry(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, resize);
    connect(model, &QAbstractItemModel::rowsRemoved, this, resize);
    connect(model, &QAbstractItemModel::modelReset, this, resize);
    connect(model, &QAbstractItemModel::layoutChanged, this, resize);
    connect(model, &QAbstractItemModel::dataChanged, this, resize);
}

int FullHeightListView::contentHeight() const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return 0;
    const int rows = m->rowCount(rootIndex());
    if (rows == 0)
        return 0;
    if (uniformItemSizes())
        return rows * sizeHintForRow(0);
    int height = 0;
    for (int row = 0; row < rows; ++row)
        height += sizeHintForRow(row);
    return height;
}

void FullHeightListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Rows whose text wraps change height with the width.
    if (!uniformItemSizes() && event->size().width() != event->oldSize().width()) {
        // Rows are laid out again at the new width before the layout reads the new height.
        scheduleDelayedItemsLayout();
        updateGeometry();
    }
}

QSize FullHeightListView::sizeHint() const
{
    return {QListView::sizeHint().width(), contentHeight()};
}

QSize FullHeightListView::minimumSizeHint() const
{
    // Width may shrink freely, but the height never goes below all rows.
    return {0, contentHeight()};
}

} // namespace olvane::ui
