#pragma once

#include "model/PageProposalRecords.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QVBoxLayout;

namespace olvane::pages {

class ProposalReviewCard;

// The review queue: one card per proposal, in the engine's order. Cards are made as they scroll
// into view, a batch at a time, and kept by proposal id across reloads (a proposal that comes back
// changed updates its card in place), so a card being edited keeps its draft while another card's
// decision reloads the queue.
class ReviewQueueView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int batchSize = 10;
    using CardFactory = std::function<ProposalReviewCard *(const model::PageProposal &)>;

    explicit ReviewQueueView(CardFactory makeCard, QWidget *parent = nullptr);

    void setProposals(const QList<model::PageProposal> &proposals);
    // The cards made so far, in queue order.
    QList<ProposalReviewCard *> cards() const;

private:
    void buildMoreIfNear();
    void layOut(qsizetype count);

    CardFactory m_makeCard;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QList<model::PageProposal> m_proposals;
    QHash<QString, QPointer<ProposalReviewCard>> m_cards;
    qsizetype m_built = 0;
};

} // namespace olvane::pages
