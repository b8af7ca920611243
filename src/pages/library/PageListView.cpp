#include "pages/library/PageListView.h"

#include "pages/library/PageListModel.h"
#include "pages/library/PageRowDelegate.h"

#include <QKeyEvent>

namespace olvane::pages {

namespace {
// With the 2 pt row spacing: the list's 12 pt side and 10 pt top and bottom padding.
constexpr int listPaddingH = 10;
constexpr int listPaddingV = 8;
} // namespace

PageListView::PageListView(PageListModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("pageList"));
    setAccessibleName(tr("Pages"));
    setModel(model);
    setItemDelegate(new PageRowDelegate(this));
    // The open page is marked by the model; the view's own selection would paint a second fill.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Long titles and paths wrap, so rows differ in height.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setSpacing(PageRowDelegate::listSpacing);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(listPaddingH, listPaddingV, listPaddingH, listPaddingV);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { Q_EMIT rowTapped(index.row()); });
    // A renamed page, or the open one's heavier title, may wrap over another number of lines.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { scheduleDelayedItemsLayout(); });
}

void PageListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            Q_EMIT rowTapped(currentIndex().row());
            return;
        }
        break;
    default: break;
    }
    QListView::keyPressEvent(event);
}

} // namespace olvane::pages
