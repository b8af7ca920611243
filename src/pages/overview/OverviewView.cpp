#include "pages/overview/OverviewView.h"

#include "pages/overview/OverviewSections.h"
#include "ui/ZelFonts.h"
#include "ui/ZelLabel.h"
#include "ui/Zel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

OverviewView::OverviewView(const PageEnvironment &environment, QWidget *parent)
    : OverviewView(environment, OverviewState::Timings{}, parent)
{
}

OverviewView::OverviewView(const PageEnvironment &environment, OverviewState::Timings timings, QWidget *parent)
    : QWidget(parent)
    , m_state(new OverviewState(environment, timings, this))
{
    setObjectName(QStringLiteral("overviewPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(32, 28, 32, 28);
    m_column->setSpacing(28);
    m_column->addWidget(new ui::ZelLabel(QStringLiteral("Overview"), ui::ZELFonts::brand(34), ui::ZEL::ink, content));
    m_column->addWidget(OverviewSections::quickActions(*m_state, content));
    // Sections that follow the state sit in one box rebuilt on every change (index 2).
    m_column->addWidget(OverviewSections::pipelineStrip(content));
    m_column->addStretch(1);
    scroll->setWidget(content);
    // The page paints its own background under the scroll area, in either appearance.
    content->setAutoFillBackground(false);

    connect(m_state, &OverviewState::changed, this, &OverviewView::rebuild);
    if (Outbox *outbox = environment.outbox)
        connect(outbox, &Outbox::changed, this, &OverviewView::rebuild);
    rebuild();
}

void OverviewView::rebuild()
{
    QWidget *content = m_column->parentWidget();
    auto *box = new QWidget(content);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    layout->addWidget(OverviewSections::serverBanner(*m_state, box));
    if (QWidget *sync = OverviewSections::syncBanner(m_state->environment().outbox, box))
        layout->addWidget(sync);
    if (m_state->error())
        layout->addWidget(OverviewSections::errorBanner(*m_state->error(), box));
    if (m_state->health())
        layout->addWidget(OverviewSections::heroCard(*m_state->health(), box));
    layout->addWidget(OverviewSections::metricsGrid(*m_state, box));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(OverviewSections::breakdownCard(m_state->breakdownSample(), box), 1);
    cards->addWidget(OverviewSections::recentCard(*m_state, box), 1);
    layout->addLayout(cards);

    // The old box may hold the button whose click led here: it goes once the click is over.
    if (m_dynamic) {
        m_column->removeWidget(m_dynamic);
        m_dynamic->hide();
        m_dynamic->deleteLater();
    }
    m_column->insertWidget(2, box);
    if (isVisible())
        box->show();
    m_dynamic = box;
}

void OverviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    m_state->watchReachability();
    m_state->reload();
}

void OverviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::ZEL::bgPage.resolve(this));
}

} // namespace olvane::pages
