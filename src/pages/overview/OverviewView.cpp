/*
 * Builds the overview page's widgets once, in one scrolling column, and keeps them in step with
 * OverviewState. Every changed signal of the state runs refresh, which pushes the state's server
 * status, configuration problems, health figures and lists into the sections in place. The sync
 * banner follows the outbox on its own connection instead. The page's message banner is added to
 * the column by this view itself, not placed by PageView.
 */
#include "pages/overview/OverviewView.h"

#include "pages/overview/OverviewSections.h"
#include "ui/MessageBanner.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

OverviewView::OverviewView(const PageEnvironment &environment, QWidget *parent)
    : OverviewView(environment, OverviewState::Timings{}, parent)
{
}

// The state is handed to PageView, and m_state casts pageState() back; the cast holds because this
// constructor is what created that state.
OverviewView::OverviewView(const PageEnvironment &environment, OverviewState::Timings timings, QWidget *parent)
    : PageView(new OverviewState(environment, timings), parent)
    , m_state(static_cast<OverviewState *>(pageState()))
{
    namespace Spacing = ui::Spacing;
    setObjectName(QStringLiteral("overviewPage"));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The sections wrap down to a narrow window; anything that still cannot shrink scrolls sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area itself never takes keyboard focus, so tabbing goes straight to the sections'
    // controls.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The page's own background shows through the scroll area.
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget(m_scroll);
    auto *column = ui::column(content, Spacing::xxl, Spacing::sides(Spacing::page, Spacing::xxl));
    column->addWidget(ui::label(ui::TextRole::title, QStringLiteral("Overview"), ui::ZEL::ink, content));
    column->addWidget(quickActions(*m_state, content));
    m_server = new ServerBanner(*m_state, content);
    column->addWidget(m_server);
    // Why the engine may refuse the page's requests, in the look of the page's own failure.
    m_configuration = new ui::MessageBanner(content);
    m_configuration->setObjectName(QStringLiteral("configurationBanner"));
    column->addWidget(m_configuration);
    m_sync = new SyncBanner(environment.outbox, content);
    column->addWidget(m_sync);
    column->addWidget(banner());
    m_hero = new HeroCard(content);
    column->addWidget(m_hero);
    m_metrics = new MetricsGrid(content);
    column->addWidget(m_metrics);
    // The breakdown and recent cards share the row's width equally, each with stretch 1.
    auto *cards = ui::row(nullptr, Spacing::m);
    m_breakdown = new BreakdownCard(content);
    cards->addWidget(m_breakdown, 1);
    m_recent = new RecentCard(*m_state, content);
    cards->addWidget(m_recent, 1);
    column->addLayout(cards);
    column->addWidget(pipelineStrip(content));
    column->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    setContent(m_scroll, BannerPlacement::placedByPage);

    connect(m_state, &OverviewState::changed, this, &OverviewView::refresh);
    if (Outbox *outbox = environment.outbox)
        connect(outbox, &Outbox::changed, m_sync, &SyncBanner::refresh);
    // Fills every section once, so the page shows the state as it is before its first change.
    refresh();
}

void OverviewView::refresh()
{
    m_server->refresh();
    const QStringList problems = m_state->configurationProblems();
    // All problems show in one banner, one per line; an empty list passes no message at all.
    m_configuration->setMessage(problems.isEmpty() ? std::nullopt : std::optional(problems.join(QLatin1Char('\n'))));
    const auto &health = m_state->health();
    // The hero card appears only once a health answer exists, and its figures are marked current
    // only while they are not stale.
    m_hero->setVisible(health.has_value());
    if (health)
        m_hero->setHealth(*health, !m_state->figuresStale());
    m_metrics->refresh(*m_state);
    const auto status = [this](bool known) {
        // A list the engine has not answered shows as loading while a load runs, and as unknown
        // otherwise.
        return known ? ListStatus::known : m_state->isLoading() ? ListStatus::loading : ListStatus::unknown;
    };
    m_breakdown->setSample(m_state->breakdownSample(), status(m_state->sampleKnown()));
    m_recent->setMemories(m_state->recentMemories(), status(m_state->recentKnown()));
}

} // namespace olvane::pages
