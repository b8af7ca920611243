/*
 * Builds the library page: a header with the filter, Sync and Refresh, and a stacked area with one
 * pane per Content value. refresh runs on every changed signal of PagesState. It refills the page
 * model only when the pages revision or filter moved, and the review queue only when the proposals
 * revision moved. It then updates the open row, the sync buttons, the error texts and the shown
 * pane, and notifies bindings. The filter control and the detail modal read and write the state
 * through bindings tied to m_notifier. Closures hold the state through QPointer and do nothing
 * once it is gone.
 */
#include "pages/library/PagesView.h"

#include "api/ApiClient.h"
#include "pages/library/PageDetailView.h"
#include "pages/library/PageListModel.h"
#include "pages/library/PageListView.h"
#include "pages/library/ProposalReviewCard.h"
#include "pages/library/ReviewQueueView.h"
#include "ui/AsyncButton.h"
#include "ui/ErrorPane.h"
#include "ui/Headers.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;
using Content = PagesState::Content;

namespace {

constexpr qreal detailMaxWidth = 720;
constexpr int emptyLibraryGap = 14;
constexpr int emptyLibraryTextWidth = 320;
constexpr int nothingToReviewTextWidth = 360;

ui::ZelLabel *explanation(const QString &text, int maxWidth, QWidget *parent)
{
    auto *label = ui::label(ui::TextRole::callout, text, ZEL::inkMid, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    // Lines are centred within the column, so a fixed width reads as "at most" and wraps properly.
    label->setFixedWidth(maxWidth);
    return label;
}

// What a card's successful decision runs: the library's reload, to its end.
QCoro::Task<> reloadLibrary(QPointer<PagesState> state, QString action)
{
    // Once the state is gone, nothing is reloaded and the card's action ends at once.
    if (state)
        co_await state->reloadAfter(action);
}

// The sync buttons' action: a failure goes to the button's "Error" alert.
ui::AsyncButton::Action syncAction(QPointer<PagesState> state)
{
    return [state]() -> QCoro::Task<> {
        if (!state)
            co_return;
        const api::ApiResult<void> synced = co_await state->sync();
        // Thrown so the AsyncButton sees the failure. A missing state or a success returns
        // normally.
        if (!synced)
            throw synced.error();
    };
}

} // namespace

// Uses the shared drafts store, which the review cards are handed.
PagesView::PagesView(const PageEnvironment &environment, QWidget *parent)
    : PagesView(environment, &ProposalDrafts::shared(), parent)
{ }

PagesView::PagesView(const PageEnvironment &environment, ProposalDrafts *drafts, QWidget *parent)
    : PageView(new PagesState(environment), parent)
    , m_state(static_cast<PagesState *>(pageState()))
{
    setObjectName(u"libraryPage"_s);
    setWindowTitle(tr("Library"));

    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    column->addWidget(buildHeader());

    m_area = new QStackedWidget(content);
    // Each of the seven Content values gets exactly one pane below, so refresh can pick the pane
    // from content().
    auto addPane = [this](Content kind, QWidget *pane) {
        m_panes.insert(kind, pane);
        m_area->addWidget(pane);
    };
    auto *loading = new QWidget(m_area);
    ui::column(loading, 0)->addWidget(new ui::ZelSpinner(16, loading), 0, Qt::AlignCenter);
    addPane(Content::loading, loading);
    m_errorPane = new ui::ErrorPane(m_area);
    addPane(Content::error, m_errorPane);
    m_reviewErrorPane = new ui::ErrorPane(m_area);
    m_reviewErrorPane->setObjectName(u"reviewError"_s);
    addPane(Content::reviewFailed, m_reviewErrorPane);
    addPane(Content::nothingToReview, buildNothingToReview());

    QPointer<PagesState> state(m_state);
    // Builds one card per proposal. When the state is gone, the card gets no actions, and a
    // decision's reload goes through reloadLibrary.
    m_queue = new ReviewQueueView(
        [state, drafts](const model::PageProposal &proposal) {
            return new ProposalReviewCard(
                proposal, state ? state->actions() : nullptr, [state](QString action) { return reloadLibrary(state, std::move(action)); },
                drafts);
        },
        m_area);
    // A reload whose proposals failed keeps the cards: the page's banner says so above them.
    auto *review = new QWidget(m_area);
    auto *reviewColumn = ui::column(review, 0);
    // The page's banner sits only in the review pane, above the queue, which goes with
    // placedByPage in setContent.
    reviewColumn->addWidget(banner());
    reviewColumn->addWidget(m_queue, 1);
    addPane(Content::reviewQueue, review);
    addPane(Content::emptyLibrary, buildEmptyLibrary());
    m_model = new PageListModel(this);
    m_list = new PageListView(m_model, m_area);
    addPane(Content::list, m_list);
    column->addWidget(m_area, 1);
    setContent(content, BannerPlacement::placedByPage);

    // Tapping a row selects the page at that row of the model, which is the filtered list.
    connect(m_list, &PageListView::rowTapped, this, [this](int row) { m_state->setSelected(m_model->pageAt(row)); });
    // The detail modal is set up before the first refresh, which notifies its binding.
    presentDetail();
    connect(m_state, &PagesState::changed, this, &PagesView::refresh);
    // Shows whatever the state holds at construction, since changed may not fire before the first
    // load.
    refresh();
}

QWidget *PagesView::buildHeader()
{
    QPointer<PagesState> state(m_state);
    // Four options. The getter falls back to all and labels come back empty once the state is
    // gone, and each label is read from the state.
    auto *filter = new ui::ZELSegmented<LibraryFilter>(
        {LibraryFilter::all, LibraryFilter::derived, LibraryFilter::authored, LibraryFilter::review},
        ui::Binding<LibraryFilter>([state] { return state ? state->filter() : LibraryFilter::all; },
                                   [state](const LibraryFilter &value) {
                                       if (state)
                                           state->setFilter(value);
                                   },
                                   &m_notifier),
        [state](const LibraryFilter &option) { return state ? state->label(option) : QString(); });
    filter->setAccessibleName(tr("Show"));
    m_filter = filter;

    m_sync = new ui::AsyncButton(
        syncAction(state),
        tr("Sync"), u"wand.and.stars"_s, ui::ZELSecondary{ui::ZELControlSize::small});
    m_sync->setToolTip(tr("Rebuild pages from the entity observations"));

    m_refresh = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->reload();
        },
        QString(), u"arrow.clockwise"_s, ui::ZELSecondary{ui::ZELControlSize::small});
    m_refresh->setAccessibleName(tr("Refresh"));

    return new ui::ZELPageHeader(tr("Library"), {m_filter, m_sync, m_refresh});
}

QWidget *PagesView::buildEmptyLibrary()
{
    auto *pane = new QWidget(m_area);
    pane->setObjectName(u"emptyLibrary"_s);
    auto *column = ui::column(pane, emptyLibraryGap);
    column->addStretch(1);
    auto *empty = new ui::EmptyStateView(tr("No pages yet"), u"books.vertical"_s, pane);
    column->addWidget(empty);
    QPointer<PagesState> state(m_state);
    // Runs the same sync action as the header's Sync, and refresh disables both while a sync runs.
    m_build = new ui::AsyncButton(syncAction(state), tr("Build from observations"), u"wand.and.stars"_s,
                                  ui::ZELPrimary{ui::ZELControlSize::small}, pane);
    column->addWidget(m_build, 0, Qt::AlignHCenter);
    column->addWidget(explanation(tr("Pages are written for you from the entities the workers find in your memories."),
                                  emptyLibraryTextWidth, pane),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
    return pane;
}

QWidget *PagesView::buildNothingToReview()
{
    auto *pane = new QWidget(m_area);
    pane->setObjectName(u"nothingToReview"_s);
    auto *column = ui::column(pane, Spacing::sm);
    column->addStretch(1);
    column->addWidget(new ui::EmptyStateView(tr("Nothing to review"), u"checkmark.seal"_s, pane));
    column->addWidget(explanation(tr("When the workers learn something that changes a page, the proposed edit shows up "
                                     "here first. Your pages never change behind your back."),
                                  nothingToReviewTextWidth, pane),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
    return pane;
}

void PagesView::presentDetail()
{
    QPointer<PagesState> state(m_state);
    QPointer<api::ApiClient> api = m_state->environment().api;
    // Bound to the selection: the getter yields the selected page and the setter writes through
    // setSelected. Each page gets a PageDetailView up to 720 wide.
    ui::zelModal<model::Page>(
        this,
        ui::Binding<std::optional<model::Page>>([state] { return state ? state->selected() : std::nullopt; },
                                                [state](const std::optional<model::Page> &page) {
                                                    if (state)
                                                        state->setSelected(page);
                                                },
                                                &m_notifier),
        detailMaxWidth, [api](const model::Page &page) -> QWidget * { return new PageDetailView(page, api); });
}

QWidget *PagesView::contentPane() const
{
    return m_area->currentWidget();
}

QWidget *PagesView::paneFor(Content content) const
{
    return m_panes.value(content);
}

void PagesView::refresh()
{
    // The filter is compared too, because visiblePages changes with it while the revision stays.
    // For example, switching from all to derived at revision 4 refills the model.
    if (m_state->pagesRevision() != m_shownPagesRevision || m_state->filter() != m_shownFilter) {
        m_shownPagesRevision = m_state->pagesRevision();
        m_shownFilter = m_state->filter();
        m_model->setPages(m_state->visiblePages());
    }
    // Cards are rebuilt only when the proposals themselves changed, not on a filter or selection
    // change.
    if (m_state->proposalsRevision() != m_shownProposalsRevision) {
        m_shownProposalsRevision = m_state->proposalsRevision();
        m_queue->setProposals(m_state->proposals());
    }
    // A sync that a page closed since started shows here as running.
    m_sync->setAllowed(!m_state->isSyncing());
    m_build->setAllowed(!m_state->isSyncing());
    const auto &selected = m_state->selected();
    // Set on every refresh; setOpenId returns early when the id is unchanged.
    m_model->setOpenId(selected ? std::optional<QString>(selected->id) : std::nullopt);

    QPointer<PagesState> state(m_state);
    const auto retry = [state] {
        if (state)
            state->reload();
    };
    const Content content = m_state->content();
    // Each error pane's message is set only while that pane is the one shown.
    if (content == Content::error)
        m_errorPane->setMessage(m_state->error().value_or(QString()), retry);
    if (content == Content::reviewFailed)
        m_reviewErrorPane->setMessage(m_state->proposalsError().value_or(QString()), retry);
    m_area->setCurrentWidget(m_panes.value(content));
    // Lets the bindings re-read the filter and the selection after every state change.
    m_notifier.notify();
}

} // namespace olvane::pages
