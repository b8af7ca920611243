#pragma once

#include "api/RequestContext.h"
#include "model/PageProposalRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace olvane::pages {

// One pending proposal under review, without pixels: viewing or editing its proposed text, and
// approving (as proposed or as edited) or rejecting it. A failed decision keeps the card as it
// was (the editor with its draft included) and holds the failure's wording; a successful one
// tells the host, which reloads the queue.
class ProposalReviewState : public QObject
{
    Q_OBJECT
public:
    // Awaited after a successful approval or rejection.
    using Reviewed = std::function<QCoro::Task<>()>;

    ProposalReviewState(model::PageProposal proposal, api::RequestContext requests, Reviewed onReviewed,
                        QObject *parent = nullptr);

    const model::PageProposal &proposal() const { return m_proposal; }

    bool editing() const { return m_editing; }
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &draft);
    const std::optional<QString> &error() const { return m_error; }

    // "Edit": the draft starts again from the proposed text.
    void edit();
    // "Cancel": back to the proposed text; the draft is kept until the next Edit.
    void cancelEditing();

    // Sends the draft while editing a proposal that changes the page's text, nothing otherwise:
    // an empty content would blank the page.
    QCoro::Task<> approve();
    QCoro::Task<> reject();

Q_SIGNALS:
    void changed();

private:
    void clearError();
    QCoro::Task<> conclude(api::ApiResult<void> done, bool closeEditor);

    model::PageProposal m_proposal;
    api::RequestContext m_requests;
    Reviewed m_onReviewed;
    bool m_editing = false;
    QString m_draft;
    std::optional<QString> m_error;
};

} // namespace olvane::pages
