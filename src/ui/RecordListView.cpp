/*
 * Sets up the record list's look, and turns a click, or Return, Enter or Space on the current row,
 * into rowActivated with that row's number.
 */
#include "ui/RecordListView.h"

#include <QKeyEvent>

namespace olvane::ui {

RecordListView::RecordListView(int spacing, QMargins padding, QWidget *parent)
    : QListView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    // QListView puts its spacing around every row: half of it on each side makes `spacing` between rows.
    setSpacing(spacing / 2);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // This takes back the half spacing that also sits outside the first and last rows, so rows
    // start at `padding`: padding 16 and spacing 8 give margins of 12, plus 4 of spacing.
    setViewportMargins(padding - QMargins(spacing / 2, spacing / 2, spacing / 2, spacing / 2));
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The delegate sees hover states only while mouse tracking is on.
    setMouseTracking(true);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { Q_EMIT rowActivated(index.row()); });
}

void RecordListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no current row, the key goes on to QListView as usual.
        if (currentIndex().isValid()) {
            Q_EMIT rowActivated(currentIndex().row());
            return;
        }
        break;
    default: break;
    }
    QListView::keyPressEvent(event);
}

} // namespace olvane::ui
