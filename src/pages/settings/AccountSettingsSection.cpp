/*
 * Builds the settings page's usage card: a caption, a row of three storage counts and a row of
 * three gateway figures, each tile a StatsCard. refresh runs once at construction and again on
 * every change of UsageState. It writes the health answer's storage counts into the first row and
 * the proxy usage into the second, which stays hidden while no usage is known.
 */
#include "pages/settings/AccountSettingsSection.h"

#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {

// One tile's caption and the icon name that is passed to its StatsCard.
struct Tile {
    QString title;
    QString icon;
};

// A row of three tiles reading 0 until the state says otherwise.
QWidget *tileRow(const std::array<Tile, 3> &tiles, std::array<ui::StatsCard *, 3> &cards, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, ui::Spacing::m);
    // Fills cards in the same order as tiles, so index 0 of the array is the first tile shown;
    // refresh relies on that order.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        cards[i] = new ui::StatsCard(tiles[i].title, QStringLiteral("0"), ui::ZEL::runBlue, tiles[i].icon, box);
        row->addWidget(cards[i], 1);
    }
    return box;
}

} // namespace

AccountSettingsSection::AccountSettingsSection(const PageEnvironment &environment, QWidget *parent)
    : PageView(new UsageState(environment), parent)
    , m_state(static_cast<UsageState *>(pageState()))
{
    setObjectName(QStringLiteral("usageCard"));
    auto *content = new QWidget;
    auto *column = ui::column(content, ui::Spacing::ml);
    auto *caption = ui::label(ui::TextRole::body, QStringLiteral("Everything below is computed locally."), ui::ZEL::inkMid, content);
    caption->setWordWrap(true);
    column->addWidget(caption);
    column->addWidget(tileRow({{{QStringLiteral("Memories"), QStringLiteral("brain")},
                                {QStringLiteral("Entities"), QStringLiteral("point.3.connected.trianglepath.dotted")},
                                {QStringLiteral("Events"), QStringLiteral("bolt")}}},
                              m_storage, content));
    // The gateway row is kept as one widget so that refresh can hide it as a whole.
    m_gateway = tileRow({{{QStringLiteral("LLM calls (7d)"), QStringLiteral("bubble.left.and.text.bubble.right")},
                          {QStringLiteral("Prompt tokens"), QStringLiteral("arrow.up.circle")},
                          {QStringLiteral("Completion tokens"), QStringLiteral("arrow.down.circle")}}},
                        m_usage, content);
    column->addWidget(m_gateway);
    column->addStretch(1);
    setContent(content);

    connect(m_state, &UsageState::changed, this, &AccountSettingsSection::refresh);
    refresh();
}

void AccountSettingsSection::refresh()
{
    const auto &health = m_state->health();
    // Without a health answer, the storage tiles show the values of a default-constructed
    // StorageCounts.
    const model::HealthResponse::StorageCounts counts = health ? health->storage : model::HealthResponse::StorageCounts{};
    m_storage[0]->setValue(QString::number(counts.memoriesCount));
    m_storage[1]->setValue(QString::number(counts.entitiesCount));
    m_storage[2]->setValue(QString::number(counts.eventsCount));
    const auto &usage = m_state->proxyUsage();
    // The gateway figures are written only when usage is known; while the row is hidden it keeps
    // its last values.
    m_gateway->setVisible(usage.has_value());
    if (usage) {
        m_usage[0]->setValue(QString::number(usage->calls));
        m_usage[1]->setValue(QString::number(usage->promptTokens));
        m_usage[2]->setValue(QString::number(usage->completionTokens));
    }
}

} // namespace olvane::pages
