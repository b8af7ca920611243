#pragma once

#include "model/PageProposalRecords.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/Drafts.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvane::pages {

// A proposal's edited text whose "Save & approve" failed, or had not ended when its card went.
struct ProposalDraft {
    QString content;

    bool operator==(const ProposalDraft &) const = default;
};
using ProposalDrafts = Drafts<ProposalDraft>;

// One pending proposal under review, without pixels: viewing or editing its proposed text, and
// approving (as proposed or as edited) or rejecting it. A failed decision keeps the card as it
// was (the editor with its draft included) and holds the failure's wording; a successful one
// tells the host, which reloads the queue.
//
// A decision is an action of the application: it finishes when the card or its page goes; a card
// made again on the proposal meanwhile shows its failure, and one nobody sees any more becomes a
// tray notification. A proposal takes one decision at a time: while its approval or rejection
// runs, from this card or one gone since, another is refused.
//
// An edited text that went into "Save & approve" is never lost: when the approval fails, or the
// card goes before it ended, the text stays in `drafts` and the next card on the proposal opens
// editing it. Cancel gives the edit up; a decision taken clears it.
class ProposalReviewState : public QObject
{
    Q_OBJECT
public:
    // Awaited after a successful approval or rejection, with the decision's action key, while
    // the card exists.
    using Reviewed = std::function<QCoro::Task<>(QString action)>;

    static QString approveAction(const QString &proposalId) { return QStringLiteral("library/approve/") + proposalId; }
    static QString rejectAction(const QString &proposalId) { return QStringLiteral("library/reject/") + proposalId; }

    ProposalReviewState(model::PageProposal proposal, ActionContext *actions, Reviewed onReviewed, ProposalDrafts *drafts,
                        QObject *parent = nullptr);
    ~ProposalReviewState() override;

    const model::PageProposal &proposal() const { return m_proposal; }
    // The engine sent the proposal again, changed: it is shown from now on, and an edit in
    // progress goes on with the text typed so far, even when the proposed text changed under it.
    void setProposal(model::PageProposal proposal);
    // The card leaves the queue: text that went into an approval is kept for the next card on the
    // proposal now, before that card is made, not when this object is deleted later.
    void release();

    bool editing() const { return m_editing; }
    // Editing the proposed text: the editor shows, and "Save & approve" sends the draft.
    bool editsText() const { return m_editing && m_editedFrom.has_value(); }
    // The proposed text is no longer the one the edit started from (the engine revised the
    // proposal, or it no longer changes the page's text); the edit goes on regardless.
    bool proposedTextChanged() const;
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    const std::optional<QString> &error() const { return m_error; }
    // A decision on this proposal runs, from this card or from one of a page closed since.
    bool isApproving() const;
    bool isRejecting() const;
    bool isDeciding() const { return isApproving() || isRejecting(); }

    // "Edit": the draft starts again from the text kept from a failed approval, or else from the
    // proposed text.
    void edit();
    // "Cancel": back to the proposed text, giving the edit up.
    void cancelEditing();

    // Sends the draft while editing a proposal that changes the page's text, nothing otherwise:
    // an empty content would blank the page. Refused, as a rejection is, while a decision runs.
    QCoro::Task<> approve();
    QCoro::Task<> reject();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::optional<ActionOutcome>> decide(bool approving);

    model::PageProposal m_proposal;
    QPointer<ActionContext> m_actions;
    Reviewed m_onReviewed;
    ProposalDrafts *m_drafts;
    bool m_editing = false;
    // The proposed text when the edit of it started.
    std::optional<QString> m_editedFrom;
    QString m_draft;
    std::optional<QString> m_error;
    bool m_released = false;
};

} // namespace olvane::pages
