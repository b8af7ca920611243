#pragma once

#include "model/MemoryRecords.h"
#include "ui/AdaptiveGrid.h"
#include "ui/Card.h"

#include <QList>
#include <QPointer>

#include <array>
#include <optional>

class QPushButton;

namespace olvane::ui {
class ElidedLabel;
class SymbolImage;
class Swatch;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

namespace olvane::pages {

class BreakdownBar;
class OverviewState;
class Outbox;

// The sections of the overview page. Each is built once and updated in place from the state it
// shows, so a reload keeps the page's widgets, its focus and its scroll position.

// What a list section knows of its list: the engine's answer, an answer on its way, or neither
// (the request failed or was never answered).
enum class ListStatus { known, loading, unknown };

// The four buttons that open other pages, and the strip of retrieval stages: neither changes.
QWidget *quickActions(OverviewState &state, QWidget *parent);
QWidget *pipelineStrip(QWidget *parent);

// The queue card's icon colour: green while nothing (or nothing known) is queued.
ui::ZelToken queueColour(std::optional<qint64> pending);

// Whether the engine runs, with the controls to start, restart or stop it.
class ServerBanner : public ui::Card
{
    Q_OBJECT
public:
    ServerBanner(OverviewState &state, QWidget *parent);
    void refresh();

private:
    QPointer<OverviewState> m_state;
    ui::Swatch *m_dot;
    ui::ZelLabel *m_label;
    ui::ZelSpinner *m_spinner;
    ui::ZelLabel *m_wait;
    ui::ZelButton *m_restart;
    ui::ZelButton *m_stop;
    ui::ZelButton *m_start;
};

// The conversations waiting in the offline outbox, with "Retry now"; hidden while none wait.
class SyncBanner : public ui::Card
{
    Q_OBJECT
public:
    SyncBanner(Outbox *outbox, QWidget *parent);
    void refresh();

private:
    QPointer<Outbox> m_outbox;
    ui::SymbolImage *m_icon;
    ui::ZelLabel *m_sentence;
    QPushButton *m_retry;
};

// The engine's status word, version and uptime, with its three storage counters.
class HeroCard : public ui::Card
{
    Q_OBJECT
public:
    explicit HeroCard(QWidget *parent);
    // current false: the figures are from an earlier answer and are marked so.
    void setHealth(const model::HealthResponse &health, bool current);

private:
    ui::Swatch *m_dot;
    ui::ZelLabel *m_status;
    ui::ZelLabel *m_version;
    ui::ZelLabel *m_uptime;
    ui::ZelLabel *m_staleNote;
    std::array<ui::ZelLabel *, 3> m_counters{};
};

// The four metric cards: memories, entities, events and the engine's queue.
class MetricsGrid : public ui::AdaptiveGrid
{
    Q_OBJECT
public:
    explicit MetricsGrid(QWidget *parent);
    void refresh(const OverviewState &state);

private:
    std::array<ui::ZelLabel *, 4> m_values{};
    ui::SymbolImage *m_queueIcon = nullptr;
};

// How a sample of memories divides by type, space and lifecycle.
class BreakdownCard : public ui::Card
{
    Q_OBJECT
public:
    explicit BreakdownCard(QWidget *parent);
    void setSample(const QList<model::MemoryUnit> &sample, ListStatus status);

private:
    struct Row {
        QWidget *box;
        BreakdownBar *bar;
        std::array<QWidget *, 4> entries;
        std::array<ui::Swatch *, 4> keys;
        std::array<ui::ZelLabel *, 4> legends;
    };
    Row makeRow(const QString &caption);

    ui::ZelLabel *m_empty;
    ui::ZelSpinner *m_loading;
    std::array<Row, 3> m_rows;
};

// The newest memories, one line each, and "View all".
class RecentCard : public ui::Card
{
    Q_OBJECT
public:
    static constexpr int shown = 5;

    RecentCard(OverviewState &state, QWidget *parent);
    void setMemories(const QList<model::MemoryUnit> &memories, ListStatus status);

private:
    struct Line {
        QWidget *rule;
        QWidget *row;
        ui::Swatch *type;
        ui::ElidedLabel *content;
        ui::ZelLabel *space;
    };
    ui::ZelLabel *m_empty;
    ui::ZelSpinner *m_loading;
    std::array<Line, shown> m_lines{};
};

} // namespace olvane::pages
