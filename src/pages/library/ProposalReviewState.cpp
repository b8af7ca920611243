#include "pages/library/ProposalReviewState.h"

#include "api/LibraryApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

ProposalReviewState::ProposalReviewState(model::PageProposal proposal, api::RequestContext requests, Reviewed onReviewed,
                                         QObject *parent)
    : QObject(parent)
    , m_proposal(std::move(proposal))
    , m_requests(std::move(requests))
    , m_onReviewed(std::move(onReviewed))
{
}

void ProposalReviewState::setDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT changed();
}

void ProposalReviewState::edit()
{
    const auto change = m_proposal.bodyChange();
    m_draft = change ? change->newText : QString();
    m_editing = true;
    Q_EMIT changed();
}

void ProposalReviewState::cancelEditing()
{
    m_editing = false;
    Q_EMIT changed();
}

QCoro::Task<> ProposalReviewState::approve()
{
    QPointer<ProposalReviewState> self(this);
    std::optional<QString> content;
    if (m_editing && m_proposal.bodyChange())
        content = m_draft;
    const api::RequestContext requests = m_requests;
    const QString id = m_proposal.id;
    clearError();
    const api::ApiResult<void> done = co_await api::LibraryApi(requests).approvePageProposal(id, content);
    if (self)
        co_await self->conclude(done, true);
}

QCoro::Task<> ProposalReviewState::reject()
{
    QPointer<ProposalReviewState> self(this);
    const api::RequestContext requests = m_requests;
    const QString id = m_proposal.id;
    clearError();
    const api::ApiResult<void> done = co_await api::LibraryApi(requests).rejectPageProposal(id);
    if (self)
        co_await self->conclude(done, false);
}

void ProposalReviewState::clearError()
{
    m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<> ProposalReviewState::conclude(api::ApiResult<void> done, bool closeEditor)
{
    if (!done) {
        if (done.error().kind() != api::ApiError::Kind::Cancelled) {
            m_error = ui::humanMessage(done.error());
            Q_EMIT changed();
        }
        co_return;
    }
    if (closeEditor) {
        m_editing = false;
        Q_EMIT changed();
    }
    // Copied: the host's reload may remove this card, and this state with it.
    const Reviewed onReviewed = m_onReviewed;
    if (onReviewed)
        co_await onReviewed();
}

} // namespace olvane::pages
