/*
 * Builds the settings page: a title followed by one card per section in a fixed order, inside a
 * scrolling column. The sectionOrder table gives that order and each card's caption.
 * sectionContent makes each section's widget from the shared SettingsState or from the page
 * environment, and the constructor wraps each widget in a sectionCard. sectionTitles reads the
 * captions back from the cards that were actually added.
 */
#include "pages/settings/SettingsPages.h"

#include "pages/settings/AccountSettingsSection.h"
#include "pages/settings/EngineSections.h"
#include "pages/settings/SettingsKit.h"
#include "pages/settings/SettingsSections.h"
#include "pages/settings/SettingsState.h"
#include "ui/PlainScroll.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace olvane::pages {

namespace {

constexpr ui::TextStyle pageTitle{28, QFont::Normal, false, 0, true};

// The page's sections in their fixed order; the LAN card belongs to the enterprise build alone.
enum class Section { account, connection, assistant, webAccess, cloudSync, lan, mcpTools, projectFiles, gateway, embedder, files,
                     dangerZone, about };

struct SectionSlot {
    Section section;
    const char *title;
};

// The array order is the order on the page. Its size must equal the number of entries, and each
// Section needs a case in sectionContent.
constexpr std::array<SectionSlot, 13> sectionOrder{{
    {Section::account, "Account & usage"},
    {Section::connection, "Connection"},
    {Section::assistant, "Assistant LLM"},
    {Section::webAccess, "Web access (remote assistants)"},
    {Section::cloudSync, "Cloud sync"},
    {Section::lan, "Team access over LAN (Enterprise)"},
    {Section::mcpTools, "MCP tools"},
    {Section::projectFiles, "Native project files"},
    {Section::gateway, "Gateway (drop-in proxy)"},
    {Section::embedder, "Embedder"},
    {Section::files, "Files"},
    {Section::dangerZone, "Danger zone"},
    {Section::about, "About"},
}};

// Most sections take their part of the shared SettingsState; the account, files and about sections
// work from the page environment instead.
QWidget *sectionContent(Section section, SettingsState &state, const PageEnvironment &environment)
{
    switch (section) {
    case Section::account: return new AccountSettingsSection(environment);
    case Section::connection: return new ConnectionSection(state.connection());
    case Section::assistant: return new AssistantLlmSection(state.assistant());
    case Section::webAccess: return new WebAccessSection(state.webAccess(), environment.api);
    case Section::files: return new FilesSection(environment.desktop);
    case Section::dangerZone: return new DangerZoneSection(state.dangerZone());
    case Section::about: return new AboutSection(environment.actions);
    case Section::cloudSync: return new CloudSyncSection(state.cloudSync());
    case Section::lan: return new LanAccessSection(state.lanAccess(), environment.api);
    case Section::mcpTools: return new McpToolsSection(state.mcpTools());
    case Section::projectFiles: return new ProjectFilesSection(state.projectFiles(), ProjectFilesSection::dialogChooser());
    case Section::gateway: return new GatewaySection(state.gateway(), &state, environment.api);
    case Section::embedder: return new EmbedderSection(state.embedder());
    }
    // Reached only for a value outside the enum; the constructor skips a null content.
    return nullptr;
}

} // namespace

SettingsView::SettingsView(const PageEnvironment &environment, QWidget *parent)
    : SettingsView(environment, mainLoopScheduler(), parent)
{
}

SettingsView::SettingsView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent)
    : PageView(new SettingsState(environment, std::move(scheduler)), parent)
    , m_state(static_cast<SettingsState *>(pageState()))
{
    m_column = new QWidget;
    auto *column = ui::column(m_column, ui::Spacing::xxl, ui::Spacing::sides(ui::Spacing::xxl, 24));
    column->addWidget(ui::label(pageTitle, QStringLiteral("Settings"), ui::ZEL::ink, m_column));
    for (const SectionSlot &slot : sectionOrder) {
        // The LAN card appears only when showsLanSection allows it, so the page has 12 or 13
        // cards.
        if (slot.section == Section::lan && !SettingsState::showsLanSection())
            continue;
        if (QWidget *content = sectionContent(slot.section, *m_state, environment))
            column->addWidget(sectionCard(QString::fromUtf8(slot.title), content));
    }
    // The stretch keeps the cards at the top when the page is taller than they are.
    column->addStretch(1);
    auto *scroll = ui::plainScroll(m_column);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    setContent(scroll, BannerPlacement::none);
}

QStringList SettingsView::sectionTitles() const
{
    QStringList titles;
    // Cards are made without a parent and reparented to m_column by its layout. They are therefore
    // its direct children, returned in the order they were added, which is the order shown.
    for (QWidget *section : m_column->findChildren<QWidget *>(QStringLiteral("settingsSection"), Qt::FindDirectChildrenOnly))
        titles.append(section->accessibleName());
    return titles;
}

} // namespace olvane::pages
