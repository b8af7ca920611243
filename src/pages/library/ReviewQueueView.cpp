#include "pages/library/ReviewQueueView.h"

#include "pages/library/ProposalReviewCard.h"
#include "ui/Spacing.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace olvane::pages {

namespace Spacing = ui::Spacing;

ReviewQueueView::ReviewQueueView(CardFactory makeCard, QWidget *parent)
    : QScrollArea(parent)
    , m_makeCard(std::move(makeCard))
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("reviewQueue"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_column = ui::column(m_content, Spacing::sm, Spacing::sides(Spacing::m, Spacing::sm));
    m_column->addStretch(1);
    setWidget(m_content);
    // setWidget turns the fill on; the page's background shows through.
    m_content->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReviewQueueView::buildMoreIfNear);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ReviewQueueView::buildMoreIfNear);
}

QList<ProposalReviewCard *> ReviewQueueView::cards() const
{
    QList<ProposalReviewCard *> shown;
    for (qsizetype i = 0; i < m_built; ++i) {
        if (ProposalReviewCard *card = m_cards.value(m_proposals.at(i).id))
            shown.append(card);
    }
    return shown;
}

void ReviewQueueView::setProposals(const QList<model::PageProposal> &proposals)
{
    QHash<QString, const model::PageProposal *> incoming;
    for (const model::PageProposal &proposal : proposals)
        incoming.insert(proposal.id, &proposal);
    // A proposal still listed keeps its card, with whatever is typed in it, even when it came back
    // changed. A card whose proposal left goes later, because the reload that led here may have been
    // started by that card's own decision; its text is kept at once, for a card made before then.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const model::PageProposal *now = incoming.value(it.key());
        if (*it && now) {
            (*it)->setProposal(*now);
            ++it;
            continue;
        }
        if (*it) {
            (*it)->state()->release();
            (*it)->hide();
            (*it)->deleteLater();
        }
        it = m_cards.erase(it);
    }
    m_proposals = proposals;
    layOut(std::clamp<qsizetype>(m_built, std::min<qsizetype>(batchSize, proposals.size()), proposals.size()));
}

void ReviewQueueView::layOut(qsizetype count)
{
    // Only the layout's items go; the cards stay and are laid out again in queue order.
    while (m_column->count() > 1)
        delete m_column->takeAt(0);
    for (qsizetype i = 0; i < count; ++i) {
        const model::PageProposal &proposal = m_proposals.at(i);
        QPointer<ProposalReviewCard> &card = m_cards[proposal.id];
        if (!card) {
            card = m_makeCard(proposal);
            card->setParent(m_content);
        }
        m_column->insertWidget(int(i), card);
        card->show();
    }
    m_built = count;
}

void ReviewQueueView::buildMoreIfNear()
{
    if (m_built >= m_proposals.size())
        return;
    const QScrollBar *bar = verticalScrollBar();
    // Within a screen of the end, or nothing to scroll yet: the next batch comes into view.
    if (bar->maximum() - bar->value() > viewport()->height())
        return;
    layOut(std::min<qsizetype>(m_built + batchSize, m_proposals.size()));
}

} // namespace olvane::pages
