/*
 * A list view over MemoryListModel that draws rows with MemoryRowDelegate and turns clicks, keys
 * and the context menu into signals: rowTapped for a memory row, loadMoreRequested for the footer,
 * and deleteCommand or deleteRequested for deletion. A spinner timer runs only while the footer is
 * loading and the view is visible. Each tick advances the delegate's phase and repaints only the
 * footer row. Model change signals, show events and hide events all check again whether the timer
 * should run.
 */
#include "pages/memories/MemoryListView.h"

#include "pages/memories/MemoryListModel.h"
#include "pages/memories/MemoryRowDelegate.h"
#include "ui/RelativeTimeRefresh.h"

#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimerEvent>

#include <cmath>

namespace olvane::pages {

namespace {
constexpr int listPaddingV = 8; // with the 2 pt row spacing, the list's 10 pt top and bottom padding
constexpr int spinnerFrameMs = 80;
} // namespace

MemoryListView::MemoryListView(MemoryListModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new MemoryRowDelegate(this))
{
    setObjectName(QStringLiteral("memoryList"));
    setAccessibleName(tr("Memories"));
    setModel(model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setSpacing(MemoryRowDelegate::listSpacing);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, listPaddingV, 0, listPaddingV);
    // The page's background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Clicks on the footer row also arrive here; activateRow tells the footer apart from memory
    // rows.
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { activateRow(index.row()); });
    connect(this, &QWidget::customContextMenuRequested, this, &MemoryListView::showRowMenu);
    connect(model, &QAbstractItemModel::dataChanged, this, &MemoryListView::followFooterLoading);
    connect(model, &QAbstractItemModel::rowsInserted, this, &MemoryListView::followFooterLoading);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MemoryListView::followFooterLoading);
    connect(model, &QAbstractItemModel::modelReset, this, &MemoryListView::followFooterLoading);
    new ui::RelativeTimeRefresh(this);
}

void MemoryListView::activateRow(int row)
{
    // Row memoryCount is the footer's row; negative rows and rows past the footer are ignored.
    if (row < 0 || row > m_model->memoryCount())
        return;
    if (m_model->isFooter(row)) {
        // A click while the footer is already loading does nothing, so only one load runs at a
        // time.
        if (!m_model->footerLoading())
            Q_EMIT loadMoreRequested();
        return;
    }
    Q_EMIT rowTapped(row);
}

void MemoryListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no current index these keys fall through to QListView's own handling.
        if (currentIndex().isValid()) {
            activateRow(currentIndex().row());
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // This fires whatever row is current; the receiver decides what to delete.
        Q_EMIT deleteCommand();
        return;
    default: break;
    }
    QListView::keyPressEvent(event);
}

void MemoryListView::showRowMenu(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    // No menu opens over empty space or over the footer.
    if (!index.isValid() || m_model->isFooter(index.row()))
        return;
    // The menu keeps its memory: a reload before "Delete" is chosen may put another in the row.
    const model::MemoryUnit memory = m_model->memoryAt(index.row());
    auto *menu = new QMenu(this);
    // The menu deletes itself once closed; popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(tr("Delete"));
    connect(remove, &QAction::triggered, this, [this, memory] { Q_EMIT deleteRequested(memory); });
    menu->popup(viewport()->mapToGlobal(position));
}

void MemoryListView::followFooterLoading()
{
    // Qt timer ids are never 0, so 0 in m_spinnerTimer means no timer is running.
    const bool spinning = m_model->footerLoading() && isVisible();
    if (spinning && !m_spinnerTimer)
        m_spinnerTimer = startTimer(spinnerFrameMs);
    else if (!spinning && m_spinnerTimer) {
        killTimer(m_spinnerTimer);
        m_spinnerTimer = 0;
    }
}

void MemoryListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    followFooterLoading();
}

void MemoryListView::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    followFooterLoading();
}

void MemoryListView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_spinnerTimer) {
        // The phase moves 1/8 each 80 ms frame and wraps at 1, so one full turn takes 640 ms. For
        // example, 0.875 plus 0.125 becomes 0.
        m_spinnerPhase = std::fmod(m_spinnerPhase + 1.0 / 8, 1.0);
        m_delegate->setSpinnerPhase(m_spinnerPhase);
        // Only the footer row's rectangle is repainted.
        viewport()->update(visualRect(m_model->index(m_model->memoryCount())));
        return;
    }
    QListView::timerEvent(event);
}

} // namespace olvane::pages
