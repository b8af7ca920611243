#include "pages/settings/AccountSettingsSection.h"

#include "api/ApiClient.h"
#include "api/GatewayApi.h"
#include "ui/SmallViews.h"
#include "ui/ZelLabel.h"
#include "ui/Zel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {

struct Tile {
    QString title;
    qint64 value;
    QString icon;
};

void fillRow(QHBoxLayout *row, QWidget *owner, const QList<Tile> &tiles)
{
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const Tile &tile : tiles)
        row->addWidget(new ui::StatsCard(tile.title, QString::number(tile.value), ui::ZEL::runBlue, tile.icon, owner), 1);
}

} // namespace

UsageState::UsageState(const PageEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
{
}

QCoro::Task<> UsageState::load()
{
    QPointer<UsageState> self(this);
    QPointer<api::ApiClient> api = m_environment.api;
    if (!api)
        co_return;
    const api::RequestContext requests(api, this);
    const auto health = co_await requests.get<model::HealthResponse>(QStringLiteral("/health"));
    if (!self || !api)
        co_return;
    m_health = health ? std::optional(*health) : std::nullopt;
    Q_EMIT changed();

    const auto usage = co_await api::GatewayApi(requests).proxyUsage(7);
    if (!self)
        co_return;
    m_proxyUsage = usage ? std::optional(*usage) : std::nullopt;
    Q_EMIT changed();
}

AccountSettingsSection::AccountSettingsSection(const PageEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_state(new UsageState(environment, this))
{
    setObjectName(QStringLiteral("usageCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *caption = new ui::ZelLabel(QStringLiteral("Everything below is computed locally."), ui::systemFont(12), ui::ZEL::inkMid, this);
    caption->setWordWrap(true);
    column->addWidget(caption);
    m_storageRow = new QHBoxLayout;
    m_storageRow->setSpacing(12);
    column->addLayout(m_storageRow);
    m_gateway = new QWidget(this);
    m_gatewayRow = new QHBoxLayout(m_gateway);
    m_gatewayRow->setContentsMargins(0, 0, 0, 0);
    m_gatewayRow->setSpacing(12);
    column->addWidget(m_gateway);
    connect(m_state, &UsageState::changed, this, &AccountSettingsSection::refresh);
    refresh();
}

void AccountSettingsSection::refresh()
{
    const auto &health = m_state->health();
    const model::HealthResponse::StorageCounts counts = health ? health->storage : model::HealthResponse::StorageCounts{};
    fillRow(m_storageRow, this,
            {{QStringLiteral("Memories"), counts.memoriesCount, QStringLiteral("brain")},
             {QStringLiteral("Entities"), counts.entitiesCount, QStringLiteral("point.3.connected.trianglepath.dotted")},
             {QStringLiteral("Events"), counts.eventsCount, QStringLiteral("bolt")}});
    const auto &usage = m_state->proxyUsage();
    m_gateway->setVisible(usage.has_value());
    if (usage) {
        fillRow(m_gatewayRow, m_gateway,
                {{QStringLiteral("LLM calls (7d)"), usage->calls, QStringLiteral("bubble.left.and.text.bubble.right")},
                 {QStringLiteral("Prompt tokens"), usage->promptTokens, QStringLiteral("arrow.up.circle")},
                 {QStringLiteral("Completion tokens"), usage->completionTokens, QStringLiteral("arrow.down.circle")}});
    }
}

void AccountSettingsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_state->load();
}

} // namespace olvane::pages
