/*
 * Builds the overview page's sections and keeps them current from OverviewState and the offline
 * outbox. Each card's constructor lays out every widget it will ever need, some hidden or empty,
 * then calls its own refresh or setter once so it starts in a defined state; later updates only
 * change text, colour and visibility. Buttons reach the state or outbox through QPointer captures,
 * so a click after that object is destroyed does nothing. The breakdown and recent cards take a
 * ListStatus alongside their list so an empty answer can be told apart from a pending or failed
 * one.
 */
#include "pages/overview/OverviewSections.h"

#include "pages/environment/PageEnvironment.h"
#include "pages/overview/OverviewFormat.h"
#include "pages/overview/OverviewState.h"
#include "pages/overview/OverviewWidgets.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/Flow.h"
#include "ui/LoadState.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {

using ui::ZelToken;
using ui::Spacing::all;
using ui::Spacing::sides;
namespace Spacing = ui::Spacing;
namespace TextRole = ui::TextRole;
namespace SymbolSize = ui::SymbolSize;
namespace ZEL = ui::ZEL;

// The one stage colour the palette lacks.
constexpr ZelToken stageGold = ZEL::fixed(0xC2A455);

// Sizes of this page's own pieces.
constexpr qreal statusDot = 7;
constexpr qreal legendKey = 6;
constexpr qreal recentKey = 5;
// Fixed width of the hero card's right-hand column that holds the three counters.
constexpr int counterColumnWidth = 200;
constexpr int metricMinimumWidth = 200;
constexpr int counterGap = 9;         // a counter's symbol to its figure
constexpr int stageHeadGap = 5;       // a stage's symbol to its number
constexpr int serverBannerInset = 11; // the server banner's top and bottom

// Forwards to ZelButton's constructor, giving the three banner buttons one construction point.
ui::ZelButton *bannerButton(const QString &title, const QString &icon, const ui::ButtonStyle &style, QWidget *parent)
{
    return new ui::ZelButton(title, icon, style, parent);
}

// value is an out-parameter: the figure label is written into the caller's slot so the caller can
// update it later. The figure starts as "0".
QWidget *counter(const QString &label, const QString &icon, const ZelToken &colour, ui::ZelLabel *&value, QWidget *parent)
{
    auto *stat = new QWidget(parent);
    auto *layout = ui::row(stat, counterGap, sides(Spacing::ml, Spacing::sm));
    auto *symbol = new ui::SymbolImage(icon, SymbolSize::small, colour, stat);
    symbol->setFixedWidth(Spacing::ml);
    layout->addWidget(symbol);
    // The inner column has no parent widget; addLayout below places it inside the counter's row.
    auto *lines = ui::column(nullptr, Spacing::hair);
    value = ui::label(TextRole::figureSmall, QStringLiteral("0"), ZEL::ink, stat);
    lines->addWidget(value);
    lines->addWidget(ui::label(TextRole::monoSmall, label, ZEL::inkMid, stat));
    layout->addLayout(lines);
    // The stretch keeps the symbol and figure pressed to the left of the column.
    layout->addStretch(1);
    return stat;
}

// value and symbol are out-parameters filled with the card's figure label and icon; the figure
// starts as the em dash from metricText(std::nullopt), so a card shows no number until it is
// refreshed.
ui::Card *metricCard(const QString &title, const QString &icon, const ZelToken &colour, const QString &detail, ui::ZelLabel *&value,
                     ui::SymbolImage *&symbol, QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setObjectName(QStringLiteral("metricCard"));
    auto *layout = ui::column(card, Spacing::sm, all(Spacing::l));
    auto *header = ui::row(nullptr, Spacing::s);
    symbol = new ui::SymbolImage(icon, SymbolSize::large, colour, card);
    header->addWidget(symbol);
    header->addStretch(1);
    header->addWidget(ui::label(TextRole::monoSmall, detail, ZEL::inkGhost, card));
    layout->addLayout(header);
    value = ui::label(TextRole::figure, metricText(std::nullopt), ZEL::ink, card);
    value->setObjectName(QStringLiteral("metricValue"));
    layout->addWidget(value);
    layout->addWidget(ui::label(TextRole::callout, title, ZEL::inkMid, card));
    layout->addStretch(1);
    return card;
}

} // namespace

// Negative counts also stay green, since only a value of at least 1 selects warnYellow.
ZelToken queueColour(std::optional<qint64> pending)
{
    return pending && *pending >= 1 ? ZEL::warnYellow : ZEL::okGreen;
}

QWidget *quickActions(OverviewState &state, QWidget *parent)
{
    struct Action {
        QString title;
        QString icon;
        QString page;
    };
    // Built once per process; each page string is passed unchanged to OverviewState::navigate when
    // its button is clicked.
    static const Action actions[] = {
        {QStringLiteral("Ask assistant"), QStringLiteral("sparkles"), QStringLiteral("Assistant")},
        {QStringLiteral("Explore graph"), QStringLiteral("circle.hexagongrid"), QStringLiteral("Knowledge Graph")},
        {QStringLiteral("New memory"), QStringLiteral("plus"), QStringLiteral("Memories")},
        {QStringLiteral("Connect an app"), QStringLiteral("app.connected.to.app.below.fill"), QStringLiteral("Connections")},
    };
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("quickActions"));
    // Wraps onto a second line rather than pushing a narrow window's page wider.
    auto *layout = new ui::FlowWrap(Spacing::s, Spacing::s, bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The QPointer lets each lambda detect a destroyed state; bar is the connection context, so
    // the connections end when the bar is destroyed.
    QPointer<OverviewState> target(&state);
    for (const Action &action : actions) {
        auto *button = new ui::ZelButton(action.title, action.icon, ui::ZELSecondary{}, bar);
        // The page is captured by value per button, so each click navigates to its own action's
        // page.
        QObject::connect(button, &QAbstractButton::clicked, bar, [target, page = action.page] {
            if (target)
                target->navigate(page);
        });
        layout->addWidget(button);
    }
    return bar;
}

ServerBanner::ServerBanner(OverviewState &state, QWidget *parent)
    : ui::Card(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("serverBanner"));
    auto *layout = ui::row(this, Spacing::m, sides(Spacing::ml, serverBannerInset));
    auto *status = ui::row(nullptr, Spacing::xs);
    m_dot = new ui::Swatch(statusDot, ZEL::errorRed, ui::Swatch::Shape::circle, this);
    status->addWidget(m_dot);
    // The label starts empty; the refresh at the end of the constructor fills it.
    m_label = ui::label(TextRole::headline, QString(), ZEL::ink, this);
    status->addWidget(m_label);
    layout->addLayout(status);
    layout->addStretch(1);

    // The controls sit in a box as tall as the buttons, so the banner keeps one height whether it
    // shows buttons, the wait or the check.
    auto *controls = new QWidget(this);
    auto *controlRow = ui::row(controls, Spacing::m);
    m_spinner = new ui::ZelSpinner(SymbolSize::small, controls);
    m_wait = ui::label(TextRole::monoCaption, QStringLiteral("Please wait\u2026"), ZEL::inkMid, controls);
    m_restart = bannerButton(QStringLiteral("Restart"), QStringLiteral("arrow.clockwise"), ui::ZELSecondary{ui::ZELControlSize::small},
                             controls);
    m_stop = bannerButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"), ui::ZELDanger{ui::ZELControlSize::small}, controls);
    m_start = bannerButton(QStringLiteral("Start Server"), QStringLiteral("play.fill"), ui::ZELPrimary{ui::ZELControlSize::small},
                           controls);
    for (QWidget *control : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_wait), static_cast<QWidget *>(m_restart),
                             static_cast<QWidget *>(m_stop), static_cast<QWidget *>(m_start)})
        controlRow->addWidget(control);
    // Only the three buttons are measured, once at construction: their tallest sizeHint height
    // becomes the box's fixed height, ignoring the spinner and the wait text.
    int controlHeight = 0;
    for (QWidget *button : {static_cast<QWidget *>(m_restart), static_cast<QWidget *>(m_stop), static_cast<QWidget *>(m_start)})
        controlHeight = std::max(controlHeight, button->sizeHint().height());
    controls->setFixedHeight(controlHeight);
    layout->addWidget(controls);
    QPointer<OverviewState> target(&state);
    connect(m_restart, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->restartServer();
    });
    connect(m_stop, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->stopServer();
    });
    connect(m_start, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->startServer();
    });
    // The first refresh replaces the construction defaults (red dot, empty label, all controls
    // visible) with the state's actual look.
    refresh();
}

void ServerBanner::refresh()
{
    // m_state is a QPointer; once the state is destroyed refresh returns early and the banner
    // stays as last drawn.
    if (!m_state)
        return;
    using State = OverviewState::ServerState;
    const State state = m_state->serverState();
    const bool waiting = m_state->serverActionInProgress();
    // Until health answers nothing is known: neither running nor stopped is shown.
    const bool checking = !waiting && state == State::checking;
    // Our own engine is alive but silent: no second start, but it can be stopped.
    const bool alive = state == State::starting || state == State::notAnswering;
    // Branches in priority order: checking, then starting or notAnswering, then running against
    // everything else, which is drawn as stopped. When an action is in progress while the state is
    // checking, checking is false, so the banner shows red "Server stopped" colours behind the
    // wait text.
    if (checking) {
        setFill(ZEL::inkMid, 0.05);
        setStroke(ZEL::inkMid, 0.22, 0.7);
        m_dot->setColour(ZEL::inkGhost);
        m_dot->setBlinking(0.8);
        m_label->setText(QStringLiteral("Checking server\u2026"));
    } else if (alive) {
        setFill(ZEL::warnAmber, 0.06);
        setStroke(ZEL::warnAmber, 0.22, 0.7);
        m_dot->setColour(ZEL::warnAmber);
        m_dot->setBlinking(0.8);
        m_label->setText(state == State::starting ? QStringLiteral("Server starting\u2026") : QStringLiteral("Server not answering"));
    } else {
        const bool running = state == State::running;
        setFill(running ? ZEL::okGreenBg : ZEL::errorRed, running ? 0.4 : 0.06);
        setStroke(running ? ZEL::okGreen : ZEL::errorRed, 0.22, 0.7);
        m_dot->setColour(running ? ZEL::okGreenDot : ZEL::errorRed);
        m_dot->setBlinking(running ? 1.6 : 0.8);
        m_label->setText(running ? QStringLiteral("Server running") : QStringLiteral("Server stopped"));
    }
    // Resulting controls: waiting shows the spinner and "Please wait…" only; checking shows only
    // the spinner; starting shows the spinner and Stop; notAnswering shows Stop; running shows
    // Restart and Stop; stopped shows Start.
    const bool running = state == State::running;
    m_spinner->setVisible(waiting || checking || (state == State::starting));
    m_wait->setVisible(waiting);
    m_restart->setVisible(!waiting && !checking && running);
    m_stop->setVisible(!waiting && !checking && (running || alive));
    m_start->setVisible(!waiting && !checking && state == State::stopped);
}

SyncBanner::SyncBanner(Outbox *outbox, QWidget *parent)
    : ui::Card(parent)
    , m_outbox(outbox)
{
    setObjectName(QStringLiteral("syncBanner"));
    auto *layout = ui::row(this, Spacing::s, all(Spacing::sm));
    // Default symbol; refresh swaps it for an amber warning triangle when the last send failed and
    // back again when it did not.
    m_icon = new ui::SymbolImage(QStringLiteral("arrow.triangle.2.circlepath"), SymbolSize::regular, ZEL::inkMid, this);
    layout->addWidget(m_icon);
    m_sentence = ui::label(TextRole::body, QString(), ZEL::inkSoft, this);
    m_sentence->setWordWrap(true);
    layout->addWidget(m_sentence, 1);
    m_retry = new QPushButton(QStringLiteral("Retry now"), this);
    m_retry->setObjectName(QStringLiteral("retryNow"));
    // Guards the click against an outbox destroyed after construction; a null outbox leaves the
    // button with no effect.
    QPointer<Outbox> queue(outbox);
    connect(m_retry, &QAbstractButton::clicked, this, [queue] {
        if (queue)
            queue->flush();
    });
    layout->addWidget(m_retry);
    refresh();
}

void SyncBanner::refresh()
{
    // A null or destroyed outbox counts as zero pending, which hides the banner; the early return
    // keeps the calls below from using it.
    const int pending = m_outbox ? m_outbox->pendingCount() : 0;
    setVisible(pending > 0);
    if (pending == 0)
        return;
    const bool failed = m_outbox->lastFailed();
    m_icon->setSymbol(failed ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("arrow.triangle.2.circlepath"),
                      failed ? ZEL::warnAmber : ZEL::inkMid);
    m_sentence->setText(syncBannerText(pending, failed, m_outbox->heldInMemoryOnly(), m_outbox->mayResendAfterRestart()));
    // Retry is disabled while the outbox reports a flush in progress, and re-enabled on the next
    // refresh after it ends.
    m_retry->setEnabled(!m_outbox->flushing());
}

HeroCard::HeroCard(QWidget *parent)
    : ui::Card(parent)
{
    setObjectName(QStringLiteral("heroCard"));
    // Zero spacing: the stretching left column, a vertical rule, then the fixed-width counter
    // column sit flush.
    auto *layout = ui::row(this, 0);

    auto *left = new QWidget(this);
    auto *leftColumn = ui::column(left, Spacing::s, all(Spacing::xl));
    auto *status = ui::row(nullptr, Spacing::xs);
    m_dot = new ui::Swatch(statusDot, ZEL::okGreenDot, ui::Swatch::Shape::circle, left);
    status->addWidget(m_dot);
    m_status = ui::label(TextRole::status, QString(), ZEL::okGreen, left);
    m_status->setObjectName(QStringLiteral("statusWord"));
    status->addWidget(m_status);
    status->addStretch(1);
    leftColumn->addLayout(status);
    m_version = ui::label(TextRole::display, QString(), ZEL::ink, left);
    m_version->setObjectName(QStringLiteral("version"));
    leftColumn->addWidget(m_version);
    m_uptime = ui::label(TextRole::body, QString(), ZEL::inkMid, left);
    m_uptime->setObjectName(QStringLiteral("uptime"));
    leftColumn->addWidget(m_uptime);
    m_staleNote = ui::label(TextRole::caption, QStringLiteral("Last known figures \u2014 the server is not answering."), ZEL::warnAmber, left);
    m_staleNote->setObjectName(QStringLiteral("staleNote"));
    m_staleNote->setWordWrap(true);
    // Hidden until setHealth is called with current false.
    m_staleNote->hide();
    leftColumn->addWidget(m_staleNote);
    layout->addWidget(left, 1);
    layout->addWidget(new ui::Rule(Qt::Vertical, ZEL::hairlineSoft, this));

    auto *right = new QWidget(this);
    right->setFixedWidth(counterColumnWidth);
    auto *rightColumn = ui::column(right, 0);
    // Counter slots 0, 1 and 2 hold memories, entities and events; setHealth writes them in the
    // same order.
    rightColumn->addWidget(counter(QStringLiteral("Memories"), QStringLiteral("brain"), ZEL::vizBlue, m_counters[0], right));
    rightColumn->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, right));
    rightColumn->addWidget(
        counter(QStringLiteral("Entities"), QStringLiteral("point.3.connected.trianglepath.dotted"), ZEL::vizGreen, m_counters[1], right));
    rightColumn->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, right));
    rightColumn->addWidget(counter(QStringLiteral("Events"), QStringLiteral("bolt.fill"), ZEL::vizPurple, m_counters[2], right));
    layout->addWidget(right);
}

void HeroCard::setHealth(const model::HealthResponse &health, bool current)
{
    // Only the exact status "ok" counts as healthy; any other word is shown upper-cased in red.
    // When current is false the dot is ghost and the word mid-ink whatever the status, and the
    // stale note appears.
    const bool ok = health.status == QLatin1String("ok");
    m_dot->setColour(!current ? ZEL::inkGhost : ok ? ZEL::okGreenDot : ZEL::errorRed);
    m_status->setText(health.status.toUpper());
    m_status->setColour(!current ? ZEL::inkMid : ok ? ZEL::okGreen : ZEL::errorRed);
    m_staleNote->setVisible(!current);
    m_version->setText(u'v' + health.version);
    // Example: 3725 seconds gives "Uptime: 1h 2m".
    m_uptime->setText(QStringLiteral("Uptime: ") + formatUptime(health.uptimeSecs));
    m_counters[0]->setText(QString::number(health.storage.memoriesCount));
    m_counters[1]->setText(QString::number(health.storage.entitiesCount));
    m_counters[2]->setText(QString::number(health.storage.eventsCount));
}

MetricsGrid::MetricsGrid(QWidget *parent)
    : ui::AdaptiveGrid(metricMinimumWidth, Spacing::m, parent)
{
    setObjectName(QStringLiteral("metricsGrid"));
    // Only the queue card's icon is kept; the other three cards write theirs into this throwaway
    // pointer, each overwriting the last.
    ui::SymbolImage *unused = nullptr;
    addWidget(metricCard(QStringLiteral("Total Memories"), QStringLiteral("brain"), ZEL::vizBlue,
                         QStringLiteral("episodic \u00B7 semantic \u00B7 fact"), m_values[0], unused, this));
    addWidget(metricCard(QStringLiteral("Knowledge Graph"), QStringLiteral("point.3.connected.trianglepath.dotted"), ZEL::vizGreen,
                         QStringLiteral("extracted entities"), m_values[1], unused, this));
    addWidget(metricCard(QStringLiteral("Events"), QStringLiteral("bolt.fill"), ZEL::vizPurple, QStringLiteral("registered events"),
                         m_values[2], unused, this));
    // Starts with the colour for an unknown queue, which is green, until refresh recolours it.
    addWidget(metricCard(QStringLiteral("Queue Pending"), QStringLiteral("list.bullet.rectangle"), queueColour(std::nullopt),
                         QStringLiteral("conversations pending"), m_values[3], m_queueIcon, this));
}

void MetricsGrid::refresh(const OverviewState &state)
{
    const auto &health = state.health();
    // Reads one storage field through a pointer-to-member, returning nullopt when there is no
    // health answer, so those cards show an em dash instead of a number.
    const auto count = [&health](qint64 model::HealthResponse::StorageCounts::*field) -> std::optional<qint64> {
        if (!health)
            return std::nullopt;
        return health->storage.*field;
    };
    using Counts = model::HealthResponse::StorageCounts;
    m_values[0]->setText(metricText(count(&Counts::memoriesCount)));
    m_values[1]->setText(metricText(count(&Counts::entitiesCount)));
    m_values[2]->setText(metricText(count(&Counts::eventsCount)));
    m_values[3]->setText(metricText(state.pending()));
    // Keeps the current symbol and only recolours it, e.g. a pending count of 2 turns it
    // warnYellow and 0 back to green.
    m_queueIcon->setSymbol(m_queueIcon->symbol(), queueColour(state.pending()));
}

BreakdownCard::BreakdownCard(QWidget *parent)
    : ui::Card(parent)
{
    setObjectName(QStringLiteral("breakdownCard"));
    auto *layout = ui::column(this, Spacing::m, all(Spacing::l));
    layout->addWidget(new ui::SectionLabel(QStringLiteral("Memory breakdown"), ZEL::inkMid, ZEL::ink, this));
    m_empty = ui::label(TextRole::callout, QStringLiteral("No memories yet."), ZEL::inkGhost, this);
    layout->addWidget(m_empty);
    m_loading = new ui::ZelSpinner(SymbolSize::regular, this);
    layout->addWidget(m_loading, 0, Qt::AlignLeft);
    // Rows are fixed in the order type, space, lifecycle; setSample indexes its key and palette
    // table with the same positions.
    m_rows = {makeRow(QStringLiteral("By type")), makeRow(QStringLiteral("By space")), makeRow(QStringLiteral("By lifecycle"))};
    for (const Row &row : m_rows)
        layout->addWidget(row.box);
    layout->addStretch(1);
    // Starts with status unknown: no empty text, no spinner, and every row hidden.
    setSample({}, ListStatus::unknown);
}

BreakdownCard::Row BreakdownCard::makeRow(const QString &caption)
{
    Row row{};
    row.box = new QWidget(this);
    auto *layout = ui::column(row.box, Spacing::xs);
    layout->addWidget(ui::label(TextRole::overline, caption.toUpper(), ZEL::inkGhost, row.box));
    row.bar = new BreakdownBar(row.box);
    layout->addWidget(row.bar);
    // The legend wraps in a narrow window rather than widening the page.
    auto *legendBox = new QWidget(row.box);
    auto *legend = new ui::FlowWrap(Spacing::sm, Spacing::xxs, legendBox);
    // Each row has exactly four legend entries, built once; setSample hides those beyond the
    // number of distinct keys.
    for (std::size_t i = 0; i < row.entries.size(); ++i) {
        row.entries[i] = new QWidget(legendBox);
        auto *entry = ui::row(row.entries[i], Spacing::xxs);
        row.keys[i] = new ui::Swatch(legendKey, ZEL::inkMid, ui::Swatch::Shape::square, row.entries[i]);
        entry->addWidget(row.keys[i]);
        row.legends[i] = ui::label(TextRole::caption, QString(), ZEL::inkMid, row.entries[i]);
        row.legends[i]->setObjectName(QStringLiteral("legendEntry"));
        entry->addWidget(row.legends[i]);
        legend->addWidget(row.entries[i]);
    }
    layout->addWidget(legendBox);
    return row;
}

void BreakdownCard::setSample(const QList<model::MemoryUnit> &sample, ListStatus status)
{
    // "No memories yet." is said only after the engine answered with none.
    m_empty->setVisible(status == ListStatus::known && sample.isEmpty());
    m_loading->setVisible(status == ListStatus::loading);
    using Key = QString (*)(const model::MemoryUnit &);
    using Palette = ZelToken (*)(const QString &);
    // One key and palette per row, in row order; lambdas without captures convert to the
    // function-pointer types. Lifecycle has no palette of its own, so all its segments and keys
    // are drawn inkMid.
    static const std::array<std::pair<Key, Palette>, 3> fields{{
        {[](const model::MemoryUnit &m) { return m.memoryType; }, ZEL::memoryTypeColor},
        {[](const model::MemoryUnit &m) { return m.space; }, ZEL::spaceColor},
        {[](const model::MemoryUnit &m) { return m.lifecycle; }, [](const QString &) { return ZEL::inkMid; }},
    }};
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        Row &row = m_rows[r];
        // Rows show only for a known, non-empty sample; with unknown, loading or empty input every
        // row is hidden and skipped.
        const bool shown = status == ListStatus::known && !sample.isEmpty();
        row.box->setVisible(shown);
        if (!shown)
            continue;
        const auto &[key, palette] = fields[r];
        const CountList counts = countBy(sample, key);
        int total = 0;
        for (const auto &pair : counts)
            total += pair.second;
        // Clamped to at least 1 so the division below cannot be by zero; for a non-empty sample
        // the total already equals its size. Counts 3 and 1 give segment fractions 0.75 and 0.25.
        total = std::max(total, 1);
        QList<BreakdownBar::Segment> segments;
        for (const auto &[name, count] : counts)
            segments.append({palette(name), qreal(count) / total});
        row.bar->setSegments(std::move(segments));
        // Only the first four keys, the largest counts, get a legend entry; any further keys still
        // get bar segments. A key of fact counted 3 times reads "fact (3)".
        for (std::size_t i = 0; i < row.entries.size(); ++i) {
            const bool used = qsizetype(i) < counts.size();
            row.entries[i]->setVisible(used);
            if (!used)
                continue;
            const auto &[name, count] = counts[qsizetype(i)];
            row.keys[i]->setColour(palette(name));
            row.legends[i]->setText(name + QStringLiteral(" (") + QString::number(count) + u')');
        }
    }
}

RecentCard::RecentCard(OverviewState &state, QWidget *parent)
    : ui::Card(parent)
{
    setObjectName(QStringLiteral("recentCard"));
    auto *layout = ui::column(this, Spacing::sm, all(Spacing::l));
    auto *header = ui::row(nullptr, Spacing::s);
    header->addWidget(new ui::SectionLabel(QStringLiteral("Recent memories"), ZEL::inkMid, ZEL::ink, this));
    header->addStretch(1);
    auto *viewAll = new ui::ZelButton(QStringLiteral("View all"), ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, this);
    viewAll->setObjectName(QStringLiteral("viewAll"));
    QPointer<OverviewState> target(&state);
    connect(viewAll, &QAbstractButton::clicked, this, [target] {
        if (target)
            target->navigate(QStringLiteral("Memories"));
    });
    header->addWidget(viewAll);
    layout->addLayout(header);
    m_empty = ui::label(TextRole::callout, QStringLiteral("Nothing recorded yet."), ZEL::inkGhost, this);
    layout->addWidget(m_empty);
    m_loading = new ui::ZelSpinner(SymbolSize::regular, this);
    layout->addWidget(m_loading, 0, Qt::AlignLeft);

    auto *list = ui::column(nullptr, 0);
    // One Line per slot in m_lines (RecentCard::shown of them), each a rule above a row, built
    // once and toggled by setMemories.
    for (Line &line : m_lines) {
        line.rule = new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, this);
        list->addWidget(line.rule);
        line.row = new QWidget(this);
        line.row->setObjectName(QStringLiteral("recentRow"));
        auto *rowLayout = ui::row(line.row, Spacing::s, sides(0, Spacing::xs));
        line.type = new ui::Swatch(recentKey, ZEL::inkMid, ui::Swatch::Shape::square, line.row);
        rowLayout->addWidget(line.type);
        // The content label takes the callout font directly and elides its text to the width it is
        // given.
        line.content = new ui::ElidedLabel(QString(), TextRole::callout.font(), ZEL::inkSoft, line.row);
        line.content->setObjectName(QStringLiteral("recentContent"));
        rowLayout->addWidget(line.content, 1);
        rowLayout->addSpacing(Spacing::s);
        line.space = ui::label(TextRole::monoSmall, QString(), ZEL::inkGhost, line.row);
        rowLayout->addWidget(line.space);
        list->addWidget(line.row);
    }
    layout->addLayout(list);
    layout->addStretch(1);
    // Starts unknown: no empty text, no spinner and no rows.
    setMemories({}, ListStatus::unknown);
}

void RecentCard::setMemories(const QList<model::MemoryUnit> &memories, ListStatus status)
{
    const bool known = status == ListStatus::known;
    m_empty->setVisible(known && memories.isEmpty());
    m_loading->setVisible(status == ListStatus::loading);
    // Only the first RecentCard::shown memories are drawn; extras are ignored. The rule above a
    // line shows only from the second used line on, so the first row has no divider above it.
    for (qsizetype i = 0; i < shown; ++i) {
        Line &line = m_lines[std::size_t(i)];
        const bool used = known && i < memories.size();
        line.rule->setVisible(used && i > 0);
        line.row->setVisible(used);
        if (!used)
            continue;
        const model::MemoryUnit &memory = memories[i];
        line.type->setColour(ZEL::memoryTypeColor(memory.memoryType));
        // One line: line breaks in the memory become spaces, and the end is cut to fit.
        line.content->setFullText(memory.content.simplified());
        line.space->setText(memory.space);
    }
}

QWidget *pipelineStrip(QWidget *parent)
{
    struct Stage {
        int num;
        QString name;
        QString latency;
        QString icon;
        ZelToken colour;
    };
    // Every stage's number, name, latency and colour is a fixed literal; nothing updates this
    // strip after it is built.
    static const Stage stages[] = {
        {1, QStringLiteral("FTS / BM25"), QStringLiteral("< 5ms"), QStringLiteral("text.magnifyingglass"), ZEL::vizBlue},
        {2, QStringLiteral("HNSW Vector"), QStringLiteral("< 20ms"), QStringLiteral("waveform"), ZEL::vizPurple},
        {3, QStringLiteral("Graph BFS"), QStringLiteral("< 30ms"), QStringLiteral("point.3.connected.trianglepath.dotted"), ZEL::vizGreen},
        {4, QStringLiteral("MMR Rerank"), QStringLiteral("< 5ms"), QStringLiteral("arrow.up.arrow.down"), stageGold},
    };
    auto *strip = new QWidget(parent);
    auto *layout = ui::column(strip, Spacing::sm);
    auto *caption = ui::row(nullptr, Spacing::xs);
    caption->addWidget(new ui::SectionLabel(QStringLiteral("Retrieval Pipeline"), ZEL::inkMid, ZEL::ink, strip));
    caption->addStretch(1);
    caption->addWidget(ui::label(TextRole::monoCaption, QStringLiteral("FTS \u2192 Vector \u2192 Graph \u2192 MMR"), ZEL::inkGhost, strip));
    layout->addLayout(caption);
    auto *cards = ui::row(nullptr, Spacing::s);
    // Each stage card gets stretch 1, so the four share the row's width equally.
    for (const Stage &stage : stages) {
        auto *card = new ui::Card(strip);
        auto *cardLayout = ui::column(card, Spacing::xs, all(Spacing::m));
        auto *head = ui::row(nullptr, stageHeadGap);
        head->addWidget(new ui::SymbolImage(stage.icon, SymbolSize::small, stage.colour, card));
        head->addWidget(ui::label(TextRole::monoSmall, QStringLiteral("Stage ") + QString::number(stage.num), ZEL::inkGhost, card));
        head->addStretch(1);
        cardLayout->addLayout(head);
        cardLayout->addWidget(ui::label(TextRole::headline, stage.name, ZEL::ink, card));
        cardLayout->addWidget(ui::label(TextRole::monoCaption, stage.latency, ZEL::inkMid, card));
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    return strip;
}

} // namespace olvane::pages
