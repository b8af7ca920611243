#include "pages/library/ProposalReviewState.h"

#include "api/LibraryApi.h"
#include "ui/LoadState.h"

#include <QPointer>

#include <utility>

namespace olvane::pages {

ProposalReviewState::ProposalReviewState(model::PageProposal proposal, ActionContext *actions, Reviewed onReviewed, ProposalDrafts *drafts,
                                         QObject *parent)
    : QObject(parent)
    , m_proposal(std::move(proposal))
    , m_actions(actions)
    , m_onReviewed(std::move(onReviewed))
    , m_drafts(drafts)
{
    // Only a proposal that changes the page's text has an editor to open.
    if (const auto kept = m_drafts && m_proposal.bodyChange() ? m_drafts->find(m_proposal.id) : std::nullopt) {
        m_draft = kept->content;
        m_editing = true;
        m_editedFrom = m_proposal.bodyChange()->newText;
    }
    if (!actions)
        return;
    // A card built while a decision on its proposal runs shows it running until it ends, and then
    // its failure, as the card that started it would have.
    const auto mine = [this](const QString &key) {
        if (key == approveAction(m_proposal.id) || key == rejectAction(m_proposal.id))
            Q_EMIT changed();
    };
    connect(actions, &ActionContext::started, this, mine);
    connect(actions, &ActionContext::finished, this, mine);
    const auto showFailure = [this](const ActionOutcome &outcome) {
        if (!outcome.failed)
            return;
        m_error = outcome.shownReason();
        Q_EMIT changed();
    };
    actions->showOutcomeIn(this, approveAction(m_proposal.id), showFailure);
    actions->showOutcomeIn(this, rejectAction(m_proposal.id), showFailure);
}

ProposalReviewState::~ProposalReviewState()
{
    release();
}

void ProposalReviewState::release()
{
    // Once: a card made since on the proposal holds the newer text.
    if (std::exchange(m_released, true))
        return;
    // Only text that went into an approval is kept: one that failed, or one still running.
    if (!m_drafts || (!m_drafts->contains(m_proposal.id) && !isApproving()))
        return;
    if (editsText())
        m_drafts->keep(m_proposal.id, {m_draft});
    else
        m_drafts->drop(m_proposal.id);
}

void ProposalReviewState::setProposal(model::PageProposal proposal)
{
    if (proposal == m_proposal)
        return;
    m_proposal = std::move(proposal);
    Q_EMIT changed();
}

bool ProposalReviewState::proposedTextChanged() const
{
    if (!editsText())
        return false;
    const auto change = m_proposal.bodyChange();
    return !change || change->newText != *m_editedFrom;
}

bool ProposalReviewState::isApproving() const
{
    return m_actions && m_actions->isRunning(approveAction(m_proposal.id));
}

bool ProposalReviewState::isRejecting() const
{
    return m_actions && m_actions->isRunning(rejectAction(m_proposal.id));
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
    const auto kept = m_drafts && change ? m_drafts->find(m_proposal.id) : std::nullopt;
    m_draft = kept ? kept->content : change ? change->newText : QString();
    m_editing = true;
    m_editedFrom = change ? std::optional(change->newText) : std::nullopt;
    Q_EMIT changed();
}

void ProposalReviewState::cancelEditing()
{
    m_editing = false;
    m_editedFrom.reset();
    // An approval still running keeps its text again should it fail.
    if (m_drafts)
        m_drafts->drop(m_proposal.id);
    Q_EMIT changed();
}

QCoro::Task<> ProposalReviewState::approve()
{
    co_await decide(true);
}

QCoro::Task<> ProposalReviewState::reject()
{
    co_await decide(false);
}

QCoro::Task<std::optional<ActionOutcome>> ProposalReviewState::decide(bool approving)
{
    // One decision per proposal: approving and rejecting are two keys, so the context alone would
    // let both go.
    if (!m_actions || isDeciding())
        return []() -> QCoro::Task<std::optional<ActionOutcome>> { co_return std::nullopt; }();
    const QPointer<ProposalReviewState> self(this);
    const api::RequestContext requests = m_actions->requests();
    const QString id = m_proposal.id;
    const QString title = m_proposal.title;
    const QString key = approving ? approveAction(id) : rejectAction(id);
    std::optional<QString> content;
    if (approving && editsText())
        content = m_draft;
    // Copied: the host's reload may remove this card, and this state with it.
    const Reviewed onReviewed = m_onReviewed;
    ProposalDrafts *drafts = m_drafts;
    m_error.reset();
    Q_EMIT changed();

    const ActionContext::Work work = [self, requests, id, title, key, content, approving, onReviewed,
                                      drafts]() -> QCoro::Task<ActionOutcome> {
        api::ApiResult<void> done = api::success();
        if (approving)
            done = co_await api::LibraryApi(requests).approvePageProposal(id, content);
        else
            done = co_await api::LibraryApi(requests).rejectPageProposal(id);
        if (!done) {
            const QString reason = ui::humanMessage(done.error());
            // An edited text sent with the approval is kept now, so closing the card next does not
            // lose it; a card left editing holds what was typed since.
            const bool keepsText = drafts && content;
            // The card on the proposal shows the reason once the action ended.
            if (keepsText && self)
                drafts->keep(id, {self->m_editing ? self->m_draft : *content});
            else if (keepsText)
                drafts->failed(id, {*content});
            const QString failure =
                (approving ? tr("Could not approve the proposal \u201c%1\u201d: ") : tr("Could not reject the proposal \u201c%1\u201d: "))
                    .arg(title)
                + reason;
            co_return ActionOutcome::failure(
                keepsText
                    ? withKeptText(failure, tr("Your edited text is kept: open the proposal in the Library\u2019s review queue to retry."))
                    : failure,
                reason);
        }
        // The proposal is decided: nothing of its edit is pending any more.
        if (drafts)
            drafts->drop(id);
        if (self && approving) {
            self->m_editing = false;
            self->m_editedFrom.reset();
            Q_EMIT self->changed();
        }
        if (self && onReviewed)
            co_await onReviewed(key);
        co_return ActionOutcome::success();
    };
    return m_actions->perform(ActionStart{key, this}, work);
}

} // namespace olvane::pages
