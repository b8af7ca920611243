/*
 * Holds the library's pages and pending proposals and derives what the content area shows from
 * them, the filter and the load state. load fetches the pages, announces them, then fetches the
 * pending proposals; after each await it stops if the object is gone, and a cancelled request
 * changes nothing. Library actions, followed by their "library/" key prefix, end in a reload. A
 * decision or sync awaits reloadAfter, which marks its key so actionEnded skips a second reload.
 * Decided proposal ids are kept so no later reply brings them back.
 */
#include "pages/library/PagesState.h"

#include "api/LibraryApi.h"
#include "model/TextOrder.h"
#include "pages/library/ProposalReviewState.h"
#include "ui/LoadState.h"

#include <QPointer>

#include <algorithm>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using model::Page;

namespace {

bool isCancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

} // namespace

const QString PagesState::syncAction = u"library/sync"_s;

PagesState::PagesState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
{
    followActions(u"library/"_s);
}

void PagesState::setFilter(LibraryFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

QList<Page> PagesState::visiblePages() const
{
    // Derived and authored keep the pages whose kind string matches. All and review return the
    // whole list.
    QString kind;
    switch (m_filter) {
    case LibraryFilter::derived: kind = u"derived"_s; break;
    case LibraryFilter::authored: kind = u"authored"_s; break;
    case LibraryFilter::all:
    case LibraryFilter::review: return m_pages;
    }
    QList<Page> visible;
    std::copy_if(m_pages.cbegin(), m_pages.cend(), std::back_inserter(visible),
                 [&kind](const Page &page) { return page.kind == kind; });
    return visible;
}

QString PagesState::label(LibraryFilter option) const
{
    switch (option) {
    case LibraryFilter::all: return tr("All");
    case LibraryFilter::derived: return tr("Derived");
    case LibraryFilter::authored: return tr("Authored");
    case LibraryFilter::review:
        // For example, three pending proposals give "Review (3)".
        return m_proposals.isEmpty() ? tr("Review") : tr("Review (%1)").arg(m_proposals.size());
    }
    return tr("All");
}

void PagesState::setSelected(const std::optional<Page> &page)
{
    if (page == m_selected)
        return;
    m_selected = page;
    Q_EMIT changed();
}

PagesState::Content PagesState::content() const
{
    // Loading and error apply only while no page is listed, so a reload over a shown list keeps
    // showing it. Review mode then decides from the proposals alone.
    if (isLoading() && m_pages.isEmpty())
        return Content::loading;
    if (m_error && m_pages.isEmpty())
        return Content::error;
    if (m_filter == LibraryFilter::review) {
        if (m_proposalsError && m_proposals.isEmpty())
            return Content::reviewFailed;
        return m_proposals.isEmpty() ? Content::nothingToReview : Content::reviewQueue;
    }
    return visiblePages().isEmpty() ? Content::emptyLibrary : Content::list;
}

QList<Page> PagesState::sorted(QList<Page> pages)
{
    // With a stable sort, pages equal in both position and path keep the reply's order. For
    // example, positions 2, 1, 1 with paths b and a come out as 1/a, 1/b, 2.
    std::stable_sort(pages.begin(), pages.end(), [](const Page &a, const Page &b) {
        if (a.position != b.position)
            return a.position < b.position;
        return model::normalizedCodePointLess(a.path, b.path);
    });
    return pages;
}

QCoro::Task<> PagesState::load()
{
    // The object may be destroyed while a request is awaited. Each check after an await returns
    // before any member is touched.
    QPointer<PagesState> self(this);
    // Both requests of this load use the context taken here, before the first await.
    const api::RequestContext requests = this->requests();
    // The previous failure's wording is dropped as the load begins, and views are told at once.
    m_error.reset();
    Q_EMIT changed();

    const api::ApiResult<QList<Page>> listed = co_await api::LibraryApi(requests).pages();
    if (!self)
        co_return;
    if (!listed) {
        if (!isCancelled(listed.error())) {
            m_error = ui::humanMessage(listed.error());
            Q_EMIT changed();
        }
        co_return;
    }
    m_pages = sorted(*listed);
    // The revision bump is what makes the view refill its page model.
    ++m_pagesRevision;
    // The list redraws now, before the proposals arrive.
    Q_EMIT changed();

    const api::ApiResult<QList<model::PageProposal>> pending =
        co_await api::LibraryApi(requests).pageProposals(u"pending"_s);
    if (!self)
        co_return;
    if (!pending) {
        if (isCancelled(pending.error()))
            co_return;
        // The cards stay, with whatever is typed in them.
        m_proposalsError = ui::humanMessage(pending.error());
        // With cards still queued, the failure goes to the page's banner above them. With none
        // queued, no failure is set and content() shows reviewFailed.
        setFailure(m_proposals.isEmpty() ? std::nullopt : m_proposalsError);
        co_return;
    }
    m_proposals = *pending;
    // A load that started before a decision may still list its proposal.
    m_proposals.removeIf([this](const model::PageProposal &proposal) { return m_decided.contains(proposal.id); });
    m_proposalsError.reset();
    ++m_proposalsRevision;
    Q_EMIT changed();
}

QCoro::Task<api::ApiResult<void>> PagesState::sync()
{
    const QPointer<PagesState> self(this);
    const api::RequestContext requests = actionRequests();
    // The button's alert needs the error itself.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    const ActionContext::Work work = [self, requests, failure]() -> QCoro::Task<ActionOutcome> {
        const api::ApiResult<model::PageSyncResponse> synced = co_await api::LibraryApi(requests).syncPages();
        if (!synced) {
            *failure = synced.error();
            co_return ActionOutcome::failure(tr("Could not rebuild the pages: ") + ui::humanMessage(synced.error()));
        }
        // The reload runs only while the state still exists. reloadAfter marks the key so
        // actionEnded does not reload again.
        if (self)
            co_await self->reloadAfter(syncAction);
        co_return ActionOutcome::success();
    };
    co_await performAction(syncAction, work);
    // Stays empty when the work succeeded or never ran, and both cases report success.
    if (*failure)
        co_return **failure;
    co_return api::success();
}

bool PagesState::isSyncing() const
{
    return isActionRunning(syncAction);
}

QCoro::Task<> PagesState::reloadAfter(QString action)
{
    m_reloadedAfter.insert(action);
    forgetDecided(action);
    co_await reload();
}

void PagesState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // remove is true for a key that reloadAfter marked. A failed action reloads nothing.
    if (m_reloadedAfter.remove(key) || outcome.failed)
        return;
    forgetDecided(key);
    reload();
}

void PagesState::forgetDecided(const QString &action)
{
    // The approve and reject keys built with an empty id serve as prefixes. If approveAction({})
    // is P, then the key P + "42" yields the id "42".
    for (const QString &prefix : {ProposalReviewState::approveAction({}), ProposalReviewState::rejectAction({})}) {
        if (!action.startsWith(prefix))
            continue;
        const QString id = action.mid(prefix.size());
        m_decided.insert(id);
        // The revision moves and views are told only when a proposal was actually taken out.
        if (m_proposals.removeIf([&id](const model::PageProposal &proposal) { return proposal.id == id; }) > 0) {
            ++m_proposalsRevision;
            Q_EMIT changed();
        }
        return;
    }
}

} // namespace olvane::pages
