/*
 * Builds the audit timeline as a splitter with a stacked commit list on the left and a stacked
 * detail on the right. Changes of TimelineState call refresh, which refills the model once per
 * commits revision, marks the selection, shows the picked commit or a hint, and switches the list
 * area to the page pane() names. While the view is visible a timer repaints the list so the commit
 * ages move on.
 */
#include "pages/audit/TimelineView.h"

#include "pages/audit/AuditListModel.h"
#include "pages/audit/AuditRowDelegates.h"
#include "pages/audit/AuditWidgets.h"
#include "pages/audit/CommitDetailView.h"
#include "ui/ErrorPane.h"
#include "ui/LoadState.h"
#include "ui/PlainScroll.h"
#include "ui/RecordListView.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
using Pane = TimelineState::Pane;

namespace {
constexpr int spinnerSide = 16;
constexpr int listStretch = 0;
constexpr int detailStretch = 1;
} // namespace

TimelineView::TimelineView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new TimelineState(environment), parent)
    , m_state(static_cast<TimelineState *>(pageState()))
{
    setObjectName(u"auditTimeline"_s);
    m_splitter = new QSplitter(Qt::Horizontal);
    // Neither side can be dragged shut, so the list and the detail always stay visible.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(buildListSide());
    m_splitter->addWidget(buildDetailSide());
    // Extra width goes to the detail; the list stays clamped between listMinWidth and
    // listMaxWidth.
    m_splitter->setStretchFactor(0, listStretch);
    m_splitter->setStretchFactor(1, detailStretch);
    // The state reports its failures in the list pane, so the page's banner is not used.
    setContent(m_splitter, BannerPlacement::none);

    connect(m_state, &TimelineState::changed, this, &TimelineView::refresh);
    refresh();
}

QWidget *TimelineView::buildListSide()
{
    m_listArea = new QStackedWidget;
    m_listArea->setObjectName(u"commitListPane"_s);
    m_listArea->setMinimumWidth(listMinWidth);
    m_listArea->setMaximumWidth(listMaxWidth);

    auto *loading = new QWidget(m_listArea);
    // A centred spinner with nothing else, shown only while a load runs and nothing is listed.
    ui::column(loading, 0)->addWidget(new ui::ZelSpinner(spinnerSide, loading), 0, Qt::AlignCenter);
    m_panes.insert(Pane::loading, loading);

    m_errorPane = new ui::ErrorPane(m_listArea);
    m_panes.insert(Pane::error, m_errorPane);

    m_model = new CommitListModel(this);
    m_list = new ui::RecordListView(0, QMargins(), m_listArea);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CommitRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(tr("Commits"));
    // A row outside the model is ignored, so a stale index after a refill selects nothing.
    connect(m_list, &ui::RecordListView::rowActivated, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount())
            m_state->select(m_model->recordAt(row));
    });
    m_panes.insert(Pane::list, m_list);

    m_panes.insert(Pane::empty, new ui::EmptyStateView(tr("No commits yet."), u"clock.arrow.circlepath"_s, m_listArea));
    // Each pane is added to the stack once; refresh finds it again through m_panes.
    for (QWidget *pane : {m_panes.value(Pane::loading), m_panes.value(Pane::error), m_panes.value(Pane::list),
                          m_panes.value(Pane::empty)})
        m_listArea->addWidget(pane);
    return m_listArea;
}

QWidget *TimelineView::buildDetailSide()
{
    m_detailArea = new QStackedWidget;
    m_detailArea->setObjectName(u"commitDetailPane"_s);

    m_hint = new QWidget(m_detailArea);
    auto *hintColumn = ui::column(m_hint, 0);
    hintColumn->addStretch(1);
    hintColumn->addWidget(ui::label(ui::TextRole::body, tr("Select a commit to inspect its changes"), ZEL::inkMid, m_hint),
                          0, Qt::AlignHCenter);
    hintColumn->addStretch(1);
    m_detailArea->addWidget(m_hint);

    m_detail = new CommitDetailView;
    m_detailScroll = ui::plainScroll(m_detail, m_detailArea);
    m_detailArea->addWidget(m_detailScroll);
    return m_detailArea;
}

QWidget *TimelineView::listPane() const
{
    return m_listArea->currentWidget();
}

QWidget *TimelineView::paneFor(Pane pane) const
{
    return m_panes.value(pane);
}

QWidget *TimelineView::detailPane() const
{
    return m_detailArea->currentWidget();
}

void TimelineView::refresh()
{
    // Refilling the model only on a new revision keeps scroll and selection when changed() comes
    // from a selection alone.
    if (m_state->commitsRevision() != m_shownRevision) {
        m_shownRevision = m_state->commitsRevision();
        m_model->setRecords(m_state->commits());
    }
    const std::optional<model::AuditCommit> &selected = m_state->selected();
    // The model gets only the hash, so the picked row is marked even after a reload returns a
    // fresh copy of it.
    m_model->setSelectedHash(selected ? std::optional<QString>(selected->hash) : std::nullopt);
    // Without a selection the detail is left as it was; the hint covers it.
    if (selected)
        m_detail->setCommit(*selected);
    m_detailArea->setCurrentWidget(selected ? m_detailScroll : m_hint);

    const Pane pane = m_state->pane();
    // The message and the Retry action are set only when the error pane is about to show.
    if (pane == Pane::error) {
        QPointer<TimelineState> state(m_state);
        // Retry captures a guarded pointer, so a press after the state is gone does nothing.
        m_errorPane->setMessage(m_state->loadError().value_or(QString()), [state] {
            if (state)
                state->reload();
        });
    }
    m_listArea->setCurrentWidget(m_panes.value(pane));
}

void TimelineView::showEvent(QShowEvent *event)
{
    PageView::showEvent(event);
    // Starts a single timer per showing; a second show while it runs does not add another.
    if (!m_ageTimer)
        m_ageTimer = startTimer(ui::RelativeTimeText::refreshIntervalMs());
}

void TimelineView::hideEvent(QHideEvent *event)
{
    PageView::hideEvent(event);
    // Stopping on hide means a tab that is not visible does no repainting.
    if (m_ageTimer) {
        killTimer(m_ageTimer);
        m_ageTimer = 0;
    }
}

void TimelineView::timerEvent(QTimerEvent *event)
{
    // The ages in the rows move on.
    if (event->timerId() == m_ageTimer) {
        // Only the viewport is repainted, which redraws the rows; the commits are not reloaded.
        m_list->viewport()->update();
        return;
    }
    // Timers other than the age timer go to the base class.
    PageView::timerEvent(event);
}

} // namespace olvane::pages
