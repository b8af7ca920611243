#pragma once

#include "pages/environment/PageView.h"
#include "pages/library/PagesState.h"
#include "pages/library/ProposalReviewState.h"
#include "ui/Binding.h"

class QStackedWidget;

namespace olvane::ui {
class AsyncButton;
class ErrorPane;
class SegmentedBase;
} // namespace olvane::ui

namespace olvane::pages {

class PageListModel;
class PageListView;
class ReviewQueueView;

// The pages library: the header with the kind filter and review option, Sync and refresh, then
// the page list, the review queue, an empty state, the spinner or the error with Retry; a tapped
// page opens its detail with provenance in a panel.
class PagesView : public PageView
{
    Q_OBJECT
public:
    explicit PagesView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Review cards keep the edits of failed approvals in drafts (the application's set above).
    PagesView(const PageEnvironment &environment, ProposalDrafts *drafts, QWidget *parent = nullptr);

    PagesState *state() const { return m_state; }
    ui::SegmentedBase *filterControl() const { return m_filter; }
    ui::AsyncButton *syncButton() const { return m_sync; }
    ui::AsyncButton *refreshButton() const { return m_refresh; }
    PageListView *list() const { return m_list; }
    PageListModel *listModel() const { return m_model; }
    ReviewQueueView *reviewQueue() const { return m_queue; }
    // The pane the content area shows now.
    QWidget *contentPane() const;
    QWidget *paneFor(PagesState::Content content) const;

private:
    QWidget *buildHeader();
    QWidget *buildEmptyLibrary();
    QWidget *buildNothingToReview();
    void presentDetail();
    void refresh();

    PagesState *m_state;
    ui::Notifier m_notifier;
    ui::SegmentedBase *m_filter = nullptr;
    ui::AsyncButton *m_sync = nullptr;
    ui::AsyncButton *m_build = nullptr;
    ui::AsyncButton *m_refresh = nullptr;
    QStackedWidget *m_area = nullptr;
    QHash<PagesState::Content, QWidget *> m_panes;
    ui::ErrorPane *m_errorPane = nullptr;
    ui::ErrorPane *m_reviewErrorPane = nullptr;
    PageListModel *m_model = nullptr;
    PageListView *m_list = nullptr;
    ReviewQueueView *m_queue = nullptr;
    quint64 m_shownPagesRevision = 0;
    quint64 m_shownProposalsRevision = 0;
    std::optional<LibraryFilter> m_shownFilter;
};

} // namespace olvane::pages
