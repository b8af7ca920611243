#include "pages/overview/OverviewSections.h"

#include "pages/environment/Card.h"
#include "pages/overview/OverviewFormat.h"
#include "pages/overview/OverviewState.h"
#include "pages/overview/OverviewWidgets.h"
#include "ui/Buttons.h"
#include "ui/Flow.h"
#include "ui/LoadState.h"
#include "ui/SmallViews.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace olvane::pages::OverviewSections {

namespace {

using ui::ZelToken;
namespace ZEL = ui::ZEL;

ui::ZelLabel *text(const QString &content, qreal points, QFont::Weight weight, bool mono, const ZelToken &colour,
                   QWidget *parent, qreal tracking = 0)
{
    QFont font = ui::systemFont(points, weight, mono);
    if (tracking != 0)
        font = ui::withTracking(font, tracking);
    return new ui::ZelLabel(content, font, colour, parent);
}

QHBoxLayout *row(QWidget *owner, int spacing, QMargins margins = {})
{
    auto *layout = new QHBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins = {})
{
    auto *layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

// The fixed colours of the overview's counters and stages.
constexpr ZelToken statBlue = ZEL::fixed(0x6B87B8);
constexpr ZelToken statGreen = ZEL::fixed(0x6FA37C);
constexpr ZelToken statPurple = ZEL::fixed(0x9B84BC);
constexpr ZelToken stageGold = ZEL::fixed(0xC2A455);

struct ActionSpec {
    QString title;
    QString icon;
    QString page;
};

enum class BannerStyle { primary, secondary, danger };

ui::ZelButton *bannerButton(const QString &title, const QString &icon, BannerStyle style, QWidget *parent)
{
    ui::ButtonStyle look;
    switch (style) {
    case BannerStyle::primary:
        look = ui::ZELPrimary{ui::ZELControlSize::small};
        break;
    case BannerStyle::secondary:
        look = ui::ZELSecondary{ui::ZELControlSize::small};
        break;
    case BannerStyle::danger:
        look = ui::ZELDanger{ui::ZELControlSize::small};
        break;
    }
    return new ui::ZelButton(title, icon, look, parent);
}

QWidget *quickStat(const QString &label, qint64 value, const QString &icon, const ZelToken &colour, QWidget *parent)
{
    auto *stat = new QWidget(parent);
    auto *layout = row(stat, 9, {14, 10, 14, 10});
    auto *symbol = new ui::SymbolImage(icon, 11, colour, stat);
    symbol->setFixedWidth(14);
    layout->addWidget(symbol);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addWidget(text(QString::number(value), 15, QFont::DemiBold, false, ZEL::ink, stat));
    lines->addWidget(text(label, 9, QFont::Normal, true, ZEL::inkMid, stat));
    layout->addLayout(lines);
    layout->addStretch(1);
    return stat;
}

QWidget *metricCard(const QString &title, const QString &value, const QString &icon, const ZelToken &colour,
                    const QString &detail, QWidget *parent)
{
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("metricCard"));
    auto *layout = column(card, 10, {16, 16, 16, 16});
    auto *header = new QHBoxLayout;
    header->addWidget(new ui::SymbolImage(icon, 13, colour, card));
    header->addStretch(1);
    header->addWidget(text(detail, 9, QFont::Normal, true, ZEL::inkGhost, card));
    layout->addLayout(header);
    auto *figure = text(value, 30, QFont::DemiBold, false, ZEL::ink, card, -0.5);
    figure->setObjectName(QStringLiteral("metricValue"));
    layout->addWidget(figure);
    layout->addWidget(text(title, 11, QFont::Normal, false, ZEL::inkMid, card));
    layout->addStretch(1);
    return card;
}

QWidget *breakdownRow(const QString &caption, const CountList &counts, const std::function<ZelToken(const QString &)> &palette,
                      QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = column(box, 6);
    layout->addWidget(text(caption.toUpper(), 9, QFont::Normal, true, ZEL::inkGhost, box, 0.6));
    int total = 0;
    for (const auto &pair : counts)
        total += pair.second;
    total = std::max(total, 1);
    QList<BreakdownBar::Segment> segments;
    for (const auto &[key, count] : counts)
        segments.append({palette(key), qreal(count) / total});
    layout->addWidget(new BreakdownBar(segments, box));
    auto *legend = new QHBoxLayout;
    legend->setSpacing(10);
    for (qsizetype i = 0; i < std::min<qsizetype>(4, counts.size()); ++i) {
        auto *entry = new QHBoxLayout;
        entry->setSpacing(4);
        entry->addWidget(new Swatch(6, palette(counts[i].first), false, box));
        auto *label = text(counts[i].first + QStringLiteral(" (") + QString::number(counts[i].second) + u')', 10,
                           QFont::Normal, false, ZEL::inkMid, box);
        label->setObjectName(QStringLiteral("legendEntry"));
        entry->addWidget(label);
        legend->addLayout(entry);
    }
    legend->addStretch(1);
    layout->addLayout(legend);
    return box;
}

Card *sectionCard(const QString &name, int spacing, QWidget *parent)
{
    auto *card = new Card(parent);
    card->setObjectName(name);
    column(card, spacing, {16, 16, 16, 16});
    return card;
}

} // namespace

ZelToken queueColour(std::optional<qint64> pending)
{
    return pending && *pending >= 1 ? ZEL::warnYellow : ZEL::okGreen;
}

QWidget *quickActions(OverviewState &state, QWidget *parent)
{
    static const ActionSpec actions[] = {
        {QStringLiteral("Ask assistant"), QStringLiteral("sparkles"), QStringLiteral("Assistant")},
        {QStringLiteral("Explore graph"), QStringLiteral("circle.hexagongrid"), QStringLiteral("Knowledge Graph")},
        {QStringLiteral("New memory"), QStringLiteral("plus"), QStringLiteral("Memories")},
        {QStringLiteral("Connect an app"), QStringLiteral("app.connected.to.app.below.fill"), QStringLiteral("Connections")},
    };
    auto *bar = new QWidget(parent);
    auto *layout = row(bar, 8);
    QPointer<OverviewState> target(&state);
    for (const ActionSpec &action : actions) {
        auto *button = new ui::ZelButton(action.title, action.icon, ui::ZELSecondary{}, bar);
        QObject::connect(button, &QAbstractButton::clicked, bar, [target, page = action.page] {
            if (target)
                target->navigate(page);
        });
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return bar;
}

QWidget *serverBanner(OverviewState &state, QWidget *parent)
{
    const bool running = state.engineRunning();
    auto *banner = new Panel(running ? ZEL::okGreenBg : ZEL::errorRed, running ? 0.4 : 0.06, parent);
    banner->setObjectName(QStringLiteral("serverBanner"));
    banner->setBorder(running ? ZEL::okGreen : ZEL::errorRed, 0.22, 0.7);
    auto *layout = row(banner, 12, {14, 11, 14, 11});
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new BlinkingDot(7, running ? ZEL::okGreenDot : ZEL::errorRed, running ? 1.6 : 0.8, banner));
    status->addWidget(text(running ? QStringLiteral("Server running") : QStringLiteral("Server stopped"), 12, QFont::Medium,
                           false, ZEL::ink, banner));
    layout->addLayout(status);
    layout->addStretch(1);

    QPointer<OverviewState> target(&state);
    if (state.serverActionInProgress()) {
        layout->addWidget(new ui::ZelSpinner(11, banner));
        layout->addWidget(text(QStringLiteral("Please wait\u2026"), 10, QFont::Normal, true, ZEL::inkMid, banner));
    } else if (running) {
        auto *restart = bannerButton(QStringLiteral("Restart"), QStringLiteral("arrow.clockwise"), BannerStyle::secondary, banner);
        auto *stop = bannerButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"), BannerStyle::danger, banner);
        QObject::connect(restart, &QAbstractButton::clicked, banner, [target] {
            if (target)
                target->restartServer();
        });
        QObject::connect(stop, &QAbstractButton::clicked, banner, [target] {
            if (target)
                target->stopServer();
        });
        layout->addWidget(restart);
        layout->addWidget(stop);
    } else {
        auto *start = bannerButton(QStringLiteral("Start Server"), QStringLiteral("play.fill"), BannerStyle::primary, banner);
        QObject::connect(start, &QAbstractButton::clicked, banner, [target] {
            if (target)
                target->startServer();
        });
        layout->addWidget(start);
    }
    return banner;
}

QWidget *syncBanner(Outbox *outbox, QWidget *parent)
{
    if (!outbox || outbox->pendingCount() == 0)
        return nullptr;
    auto *banner = new Card(parent);
    banner->setObjectName(QStringLiteral("syncBanner"));
    auto *layout = row(banner, 8, {10, 10, 10, 10});
    const bool failed = outbox->lastFailed();
    layout->addWidget(new ui::SymbolImage(failed ? QStringLiteral("exclamationmark.triangle.fill")
                                                 : QStringLiteral("arrow.triangle.2.circlepath"),
                                          12, failed ? ZEL::warnAmber : ZEL::inkMid, banner));
    auto *sentence = text(syncBannerText(outbox->pendingCount(), failed), 12, QFont::Normal, false, ZEL::inkSoft, banner);
    sentence->setWordWrap(true);
    layout->addWidget(sentence, 1);
    auto *retry = new QPushButton(QStringLiteral("Retry now"), banner);
    retry->setObjectName(QStringLiteral("retryNow"));
    retry->setEnabled(!outbox->flushing());
    QPointer<Outbox> queue(outbox);
    QObject::connect(retry, &QAbstractButton::clicked, banner, [queue] {
        if (queue)
            queue->flush();
    });
    layout->addWidget(retry);
    return banner;
}

QWidget *errorBanner(const QString &message, QWidget *parent)
{
    auto *banner = new Panel(ZEL::errorRed, 0.06, parent);
    banner->setObjectName(QStringLiteral("errorBanner"));
    auto *layout = row(banner, 8, {10, 10, 10, 10});
    layout->addWidget(new ui::SymbolImage(QStringLiteral("exclamationmark.triangle.fill"), 12, ZEL::errorRed, banner));
    auto *sentence = text(message, 12, QFont::Normal, false, ZEL::errorRed, banner);
    sentence->setObjectName(QStringLiteral("errorMessage"));
    sentence->setWordWrap(true);
    layout->addWidget(sentence, 1);
    return banner;
}

QWidget *heroCard(const model::HealthResponse &health, QWidget *parent)
{
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("heroCard"));
    auto *layout = row(card, 0);

    auto *left = new QWidget(card);
    auto *leftColumn = column(left, 8, {20, 20, 20, 20});
    const bool ok = health.status == QLatin1String("ok");
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(new Swatch(7, ok ? ZEL::okGreenDot : ZEL::errorRed, true, left));
    auto *word = text(health.status.toUpper(), 10, QFont::Medium, true, ok ? ZEL::okGreen : ZEL::errorRed, left, 0.6);
    word->setObjectName(QStringLiteral("statusWord"));
    status->addWidget(word);
    status->addStretch(1);
    leftColumn->addLayout(status);
    auto *version = text(u'v' + health.version, 36, QFont::Normal, false, ZEL::ink, left, -0.5);
    version->setObjectName(QStringLiteral("version"));
    leftColumn->addWidget(version);
    auto *uptime = text(QStringLiteral("Uptime: ") + formatUptime(health.uptimeSecs), 12, QFont::Normal, false, ZEL::inkMid, left);
    uptime->setObjectName(QStringLiteral("uptime"));
    leftColumn->addWidget(uptime);
    layout->addWidget(left, 1);
    layout->addWidget(new Rule(Qt::Vertical, ZEL::hairlineSoft, card));

    auto *right = new QWidget(card);
    right->setFixedWidth(200);
    auto *rightColumn = column(right, 0);
    rightColumn->addWidget(quickStat(QStringLiteral("Memories"), health.storage.memoriesCount, QStringLiteral("brain"), statBlue, right));
    rightColumn->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, right));
    rightColumn->addWidget(quickStat(QStringLiteral("Entities"), health.storage.entitiesCount,
                                     QStringLiteral("point.3.connected.trianglepath.dotted"), statGreen, right));
    rightColumn->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, right));
    rightColumn->addWidget(quickStat(QStringLiteral("Events"), health.storage.eventsCount, QStringLiteral("bolt.fill"), statPurple, right));
    layout->addWidget(right);
    return card;
}

QWidget *metricsGrid(const OverviewState &state, QWidget *parent)
{
    auto *grid = new AdaptiveGrid(200, 12, parent);
    grid->setObjectName(QStringLiteral("metricsGrid"));
    const auto &health = state.health();
    const auto count = [&health](qint64 model::HealthResponse::StorageCounts::*field) -> std::optional<qint64> {
        if (!health)
            return std::nullopt;
        return health->storage.*field;
    };
    using Counts = model::HealthResponse::StorageCounts;
    grid->addWidget(metricCard(QStringLiteral("Total Memories"), metricText(count(&Counts::memoriesCount)), QStringLiteral("brain"),
                               statBlue, QStringLiteral("episodic \u00B7 semantic \u00B7 fact"), grid));
    grid->addWidget(metricCard(QStringLiteral("Knowledge Graph"), metricText(count(&Counts::entitiesCount)),
                               QStringLiteral("point.3.connected.trianglepath.dotted"), statGreen, QStringLiteral("extracted entities"), grid));
    grid->addWidget(metricCard(QStringLiteral("Events"), metricText(count(&Counts::eventsCount)), QStringLiteral("bolt.fill"), statPurple,
                               QStringLiteral("registered events"), grid));
    grid->addWidget(metricCard(QStringLiteral("Queue Pending"), metricText(state.pending()), QStringLiteral("list.bullet.rectangle"),
                               queueColour(state.pending()), QStringLiteral("conversations pending"), grid));
    return grid;
}

QWidget *breakdownCard(const QList<model::MemoryUnit> &sample, QWidget *parent)
{
    Card *card = sectionCard(QStringLiteral("breakdownCard"), 12, parent);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(new ui::SectionLabel(QStringLiteral("Memory breakdown"), ZEL::inkMid, ZEL::ink, card));
    if (sample.isEmpty()) {
        layout->addWidget(text(QStringLiteral("No memories yet."), 11, QFont::Normal, false, ZEL::inkGhost, card));
    } else {
        layout->addWidget(breakdownRow(QStringLiteral("By type"), countBy(sample, [](const model::MemoryUnit &m) { return m.memoryType; }),
                                       ZEL::memoryTypeColor, card));
        layout->addWidget(breakdownRow(QStringLiteral("By space"), countBy(sample, [](const model::MemoryUnit &m) { return m.space; }),
                                       ZEL::spaceColor, card));
        layout->addWidget(breakdownRow(QStringLiteral("By lifecycle"),
                                       countBy(sample, [](const model::MemoryUnit &m) { return m.lifecycle; }),
                                       [](const QString &) { return ZEL::inkMid; }, card));
    }
    layout->addStretch(1);
    return card;
}

QWidget *recentCard(OverviewState &state, QWidget *parent)
{
    Card *card = sectionCard(QStringLiteral("recentCard"), 10, parent);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    auto *header = new QHBoxLayout;
    header->addWidget(new ui::SectionLabel(QStringLiteral("Recent memories"), ZEL::inkMid, ZEL::ink, card));
    header->addStretch(1);
    auto *viewAll = new ui::ZelButton(QStringLiteral("View all"), ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, card);
    viewAll->setObjectName(QStringLiteral("viewAll"));
    QPointer<OverviewState> target(&state);
    QObject::connect(viewAll, &QAbstractButton::clicked, card, [target] {
        if (target)
            target->navigate(QStringLiteral("Memories"));
    });
    header->addWidget(viewAll);
    layout->addLayout(header);

    const QList<model::MemoryUnit> &memories = state.recentMemories();
    if (memories.isEmpty()) {
        layout->addWidget(text(QStringLiteral("Nothing recorded yet."), 11, QFont::Normal, false, ZEL::inkGhost, card));
    } else {
        auto *list = new QVBoxLayout;
        list->setSpacing(0);
        for (qsizetype i = 0; i < std::min<qsizetype>(5, memories.size()); ++i) {
            const model::MemoryUnit &memory = memories[i];
            if (i > 0)
                list->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, card));
            auto *line = new QWidget(card);
            line->setObjectName(QStringLiteral("recentRow"));
            auto *lineLayout = row(line, 8, {0, 6, 0, 6});
            lineLayout->addWidget(new Swatch(5, ZEL::memoryTypeColor(memory.memoryType), false, line));
            // One line: line breaks in the memory become spaces, and the end is cut to fit.
            auto *content = new ElidedLabel(memory.content.simplified(), ui::systemFont(11), ZEL::inkSoft, line);
            content->setObjectName(QStringLiteral("recentContent"));
            lineLayout->addWidget(content, 1);
            lineLayout->addSpacing(8);
            lineLayout->addWidget(text(memory.space, 9, QFont::Normal, true, ZEL::inkGhost, line));
            list->addWidget(line);
        }
        layout->addLayout(list);
    }
    layout->addStretch(1);
    return card;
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
    static const Stage stages[] = {
        {1, QStringLiteral("FTS / BM25"), QStringLiteral("< 5ms"), QStringLiteral("text.magnifyingglass"), statBlue},
        {2, QStringLiteral("HNSW Vector"), QStringLiteral("< 20ms"), QStringLiteral("waveform"), statPurple},
        {3, QStringLiteral("Graph BFS"), QStringLiteral("< 30ms"), QStringLiteral("point.3.connected.trianglepath.dotted"), statGreen},
        {4, QStringLiteral("MMR Rerank"), QStringLiteral("< 5ms"), QStringLiteral("arrow.up.arrow.down"), stageGold},
    };
    auto *strip = new QWidget(parent);
    auto *layout = column(strip, 10);
    auto *caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(new ui::SectionLabel(QStringLiteral("Retrieval Pipeline"), ZEL::inkMid, ZEL::ink, strip));
    caption->addStretch(1);
    caption->addWidget(text(QStringLiteral("FTS \u2192 Vector \u2192 Graph \u2192 MMR"), 10, QFont::Normal, true, ZEL::inkGhost, strip));
    layout->addLayout(caption);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(8);
    for (const Stage &stage : stages) {
        auto *card = new Card(strip);
        auto *cardLayout = column(card, 6, {12, 12, 12, 12});
        auto *head = new QHBoxLayout;
        head->setSpacing(5);
        head->addWidget(new ui::SymbolImage(stage.icon, 11, stage.colour, card));
        head->addWidget(text(QStringLiteral("Stage ") + QString::number(stage.num), 9, QFont::Normal, true, ZEL::inkGhost, card));
        head->addStretch(1);
        cardLayout->addLayout(head);
        cardLayout->addWidget(text(stage.name, 12, QFont::Medium, false, ZEL::ink, card));
        cardLayout->addWidget(text(stage.latency, 10, QFont::Normal, true, ZEL::inkMid, card));
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    return strip;
}

} // namespace olvane::pages::OverviewSections
