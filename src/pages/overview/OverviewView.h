#pragma once

#include "pages/environment/PageView.h"
#include "pages/overview/OverviewState.h"

class QScrollArea;

namespace olvane::ui {
class MessageBanner;
}

namespace olvane::pages {

class BreakdownCard;
class HeroCard;
class MetricsGrid;
class RecentCard;
class ServerBanner;
class SyncBanner;

// The dashboard's home page: whether the engine runs and what it holds. Its sections are built
// once and follow OverviewState in place.
class OverviewView : public PageView
{
    Q_OBJECT
public:
    explicit OverviewView(const PageEnvironment &environment, QWidget *parent = nullptr);
    OverviewView(const PageEnvironment &environment, OverviewState::Timings timings, QWidget *parent = nullptr);

    OverviewState *state() const { return m_state; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void refresh();

    OverviewState *m_state;
    QScrollArea *m_scroll;
    ServerBanner *m_server;
    ui::MessageBanner *m_configuration;
    SyncBanner *m_sync;
    HeroCard *m_hero;
    MetricsGrid *m_metrics;
    BreakdownCard *m_breakdown;
    RecentCard *m_recent;
};

} // namespace olvane::pages
