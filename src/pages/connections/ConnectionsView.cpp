/*
 * Builds the connections page on top of ConnectionsState: a scrollable column with a header and
 * Refresh, the change banner, an MCP intro card, the client card grid, hook cards, the web
 * assistants section, a manual snippet, sessions and activity. Every changed signal runs refresh,
 * and so do base URL and token changes of the API client. refresh rewrites the banner, the client
 * cards, the lists and the manual snippet from the state. Client cards are created on demand per
 * appId and reused afterwards. The modal panels are bound once in presentPanels; the alert's
 * binding is re-read whenever refresh notifies m_stateNotifier.
 */
#include "pages/connections/ConnectionsView.h"

#include "api/ApiClient.h"
#include "engine/EngineHome.h"
#include "connectors/McpLocalInstaller.h"
#include "pages/connections/ClientSetupCard.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "pages/connections/HooksSetupCard.h"
#include "pages/connections/SessionsActivity.h"
#include "pages/connections/SetupSheets.h"
#include "pages/connections/TunnelViews.h"
#include "pages/connections/WebAssistantsSetupSheet.h"
#include "ui/AdaptiveGrid.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/LoadState.h"
#include "ui/MessageBanner.h"
#include "ui/Modal.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using namespace connections;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Margin around the whole page column.
constexpr int pageInset = 24;
// Narrowest column a card grid allows; cardColumnMax below is the widest. Both are shared by every
// grid on the page.
constexpr int cardColumnMin = 260;
constexpr int cardColumnMax = 340;
// Caps on the total width of the client grid and the hooks grid.
constexpr int clientGridMaxWidth = 1748;
constexpr int hooksGridMaxWidth = 1044;
// Upper widths of the modal panels. The setup sheets are further capped by their own fixed width.
constexpr qreal setupSheetMaxWidth = 640;
constexpr qreal webAssistantsMaxWidth = 680;
constexpr qreal moreConnectorsMaxWidth = 460;
constexpr qreal alertMaxWidth = 380;

// A section heading, with an optional trailing widget pushed to the right edge by a stretch.
QWidget *sectionTitleRow(const QString &title, QWidget *trailing, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, Spacing::s);
    row->addWidget(ui::label(sectionTitle, title, ZEL::ink, box));
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing);
    return box;
}

} // namespace

// Uses the default setup.
ConnectionsView::ConnectionsView(const PageEnvironment &environment, QWidget *parent)
    : ConnectionsView(environment, ConnectionsSetup{}, parent)
{
}

// The state is created here and owned through PageView. m_state is the same object, cast back to
// its concrete type.
ConnectionsView::ConnectionsView(const PageEnvironment &environment, ConnectionsSetup setup, QWidget *parent)
    : PageView(new ConnectionsState(environment, std::move(setup)), parent)
    , m_state(static_cast<ConnectionsState *>(pageState()))
{
    setObjectName(u"connectionsPage"_s);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Transparent viewport, and later transparent content, so the page background shows through
    // the scroll area.
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget(m_scroll);
    auto *column = ui::column(content, Spacing::xxl, Spacing::all(pageInset));
    column->addWidget(buildHeader(content));
    column->addWidget(buildBanner(content));
    // The page places PageView's banner itself under its own banner, which setContent is told with
    // placedByPage.
    column->addWidget(banner());

    auto *intro = new ui::Card(content);
    auto *introRow = ui::row(intro, Spacing::l, Spacing::all(Spacing::l));
    auto *puzzle = new ui::SymbolImage(u"puzzlepiece.extension.fill"_s, sectionTitle.points * 1.6, ZEL::ink, intro);
    puzzle->setFixedWidth(44);
    introRow->addWidget(puzzle);
    auto *introText = ui::column(nullptr, Spacing::xxs);
    introText->addWidget(ui::label(cardTitle, u"What is MCP?"_s, ZEL::ink, intro));
    introText->addWidget(plainText(u"MCP (Model Context Protocol) is the standard that lets AI assistants read and write your Olvane memory "
                                   "during conversations. Once configured, your assistant will automatically remember what you share."_s,
                                   ui::TextRole::caption, ZEL::inkMid, intro));
    introRow->addLayout(introText, 1);
    intro->setStroke(ZEL::hairline, 1.0, 0.5);
    column->addWidget(intro);

    column->addWidget(buildClientsSection(content));
    column->addWidget(buildHooksSection(content));
    column->addWidget(buildWebAssistantsSection(content));
    column->addWidget(buildManualSection(content));
    m_sessions = new SessionsSection(content);
    column->addWidget(m_sessions);
    m_activity = new ActivitySection(content);
    // The section only reports clicks. The state flips its flag, emits changed, and refresh
    // applies the expanded state.
    connect(m_activity, &ActivitySection::toggled, this, [this] { m_state->setExpandedActivity(!m_state->expandedActivity()); });
    column->addWidget(m_activity);
    column->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    setContent(m_scroll, BannerPlacement::placedByPage);

    // Panels are bound before the first refresh, so a pending alert or guide request can open
    // them.
    presentPanels();
    connect(m_state, &ConnectionsState::changed, this, &ConnectionsView::refresh);
    if (api::ApiClient *client = environment.api) {
        connect(client, &api::ApiClient::baseUrlChanged, this, &ConnectionsView::refresh);
        connect(client, &api::ApiClient::adminTokenChanged, this, &ConnectionsView::refresh);
    }
    // First refresh before loading has finished: an empty client list shows the detecting spinner.
    refresh();
}

QUrl ConnectionsView::mcpQuickstartUrl()
{
    return QUrl(u"https://modelcontextprotocol.io/quickstart/user"_s);
}

QWidget *ConnectionsView::buildHeader(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, Spacing::s);
    row->addWidget(ui::label(ui::TextRole::title, u"Connections"_s, ZEL::ink, box), 0, Qt::AlignBottom);
    row->addStretch(1);
    QPointer<ConnectionsState> state = m_state;
    m_refresh = new ui::AsyncButton(
        [state]() -> QCoro::Task<void> {
            if (state)
                co_await state->reload();
        },
        u"Refresh"_s, u"arrow.clockwise"_s, ui::ZELSecondary{}, box);
    row->addWidget(m_refresh, 0, Qt::AlignBottom);
    return box;
}

QWidget *ConnectionsView::buildBanner(QWidget *parent)
{
    // Hidden until the state carries an action message.
    m_banner = new ui::Card(parent);
    m_banner->setEdgeless();
    auto *row = ui::row(m_banner, Spacing::s, Spacing::all(Spacing::m));
    m_bannerIcon = new ui::SymbolImage(u"checkmark.circle.fill"_s, ui::SymbolSize::large, ZEL::okGreen, m_banner);
    row->addWidget(m_bannerIcon, 0, Qt::AlignVCenter);
    m_bannerText = plainText(QString(), ui::TextRole::body, ZEL::ink, m_banner);
    row->addWidget(m_bannerText, 1);
    m_banner->hide();
    return m_banner;
}

QWidget *ConnectionsView::buildClientsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::m);
    auto *more = new ui::ZelButton(u"More connectors"_s, u"ellipsis"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, section);
    connect(more, &QAbstractButton::clicked, this, &ConnectionsView::showMoreConnectors);
    column->addWidget(sectionTitleRow(u"Detected AI assistants"_s, more, section));

    m_detecting = new QWidget(section);
    auto *detectingRow = ui::row(m_detecting, Spacing::s, Spacing::all(Spacing::m));
    detectingRow->addStretch(1);
    detectingRow->addWidget(new ui::ZelSpinner(16, m_detecting));
    detectingRow->addWidget(ui::label(ui::TextRole::caption, u"Detecting installed applications…"_s, ZEL::inkMid, m_detecting));
    detectingRow->addStretch(1);
    column->addWidget(m_detecting);
    m_noApps = new ui::EmptyStateView(u"No apps detected"_s, u"magnifyingglass"_s, section);
    m_noApps->setMinimumHeight(160);
    column->addWidget(m_noApps);
    // Columns fit between cardColumnMin and cardColumnMax, within clientGridMaxWidth.
    m_clientGrid = new ui::AdaptiveGrid(cardColumnMin, Spacing::m, section);
    m_clientGrid->setMaximumColumnWidth(cardColumnMax);
    // An unfolded card grows downwards; its neighbours keep their height at the top of the row.
    m_clientGrid->setItemAlignment(Qt::AlignTop);
    m_clientGrid->setMaximumWidth(clientGridMaxWidth);
    column->addWidget(m_clientGrid);
    return section;
}

QWidget *ConnectionsView::buildHooksSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::m);
    column->addWidget(ui::label(sectionTitle, u"Recall always on (hooks)"_s, ZEL::ink, section));
    column->addWidget(styledText(u"MCP leaves the decision to recall up to the model, and a model has to know it *doesn't* know something "
                                 "before going to look for it. Hooks invert that: the client runs them on every turn, so your context "
                                 "arrives whether or not anyone thought to ask for it. Claude Code and Codex share the same hook format, "
                                 "and Cursor loads Claude Code's hooks directly — one mechanism, three clients."_s,
                                 ui::TextRole::caption, ZEL::inkMid, section));
    auto *grid = new ui::AdaptiveGrid(cardColumnMin, Spacing::m, section);
    grid->setMaximumColumnWidth(cardColumnMax);
    grid->setMaximumWidth(hooksGridMaxWidth);
    grid->setItemAlignment(Qt::AlignTop);
    const ConnectionsSetup &setup = m_state->setup();
    // One card per hook client, followed by a Cursor hint card.
    for (const connectors::HookClient client : connectors::allHookClients()) {
        auto *card = new HooksSetupCard(client, setup.clients, setup.hookPreviewTimeout, m_state->actions(), grid);
        m_hookCards.append(card);
        grid->addWidget(card);
    }
    grid->addWidget(new CursorHooksHintCard(grid));
    column->addWidget(grid);
    return section;
}

QWidget *ConnectionsView::buildWebAssistantsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::m);
    column->addWidget(ui::label(sectionTitle, u"Web assistants"_s, ZEL::ink, section));
    column->addWidget(plainText(u"ChatGPT, Claude web and Perplexity reach this app over a public URL (a tunnel), authenticating with your "
                                "API key or OAuth. They share the same memory store as your local clients — one memory per device, no "
                                "cloud required."_s,
                                ui::TextRole::caption, ZEL::inkMid, section));
    const ConnectionsSetup &setup = m_state->setup();
    // Uses the tunnel from the setup, or the shared one when none is set.
    m_tunnelBanner = new TunnelStatusBanner(setup.tunnelManager(), m_state->actions(), setup.scheduler, section);
    column->addWidget(m_tunnelBanner);
    auto *grid = new ui::AdaptiveGrid(cardColumnMin, Spacing::m, section);
    QPointer<ConnectionsState> state = m_state;
    RemoteConnectorCard::Content content{
        u"Web assistants"_s,
        u"globe"_s,
        ZEL::ink,
        u"Remote · public URL"_s,
        u"ChatGPT, Claude web and Perplexity. Connect from the vendor cloud to this app's /mcp over a tunnel, with an API key or OAuth."_s,
        [state]() -> std::optional<QString> { return state ? state->baseUrl() + u"/mcp"_s : QString(); },
    };
    // The card's main action opens the web assistants sheet.
    m_remoteCard = new RemoteConnectorCard(std::move(content), [this] { showWebAssistants(); }, setup.scheduler, grid);
    grid->addWidget(m_remoteCard);
    column->addWidget(grid);
    return section;
}

QWidget *ConnectionsView::buildManualSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::m);
    column->addWidget(ui::label(sectionTitle, u"Manual setup (any MCP client)"_s, ZEL::ink, section));
    auto *card = new ui::Card(section);
    card->setStroke(ZEL::hairline, 1.0, 0.5);
    auto *cardColumn = ui::column(card, Spacing::s, Spacing::all(cardInset));
    cardColumn->addWidget(ui::label(ui::TextRole::caption, u"Add this to your MCP client config:"_s, ZEL::inkMid, card));
    auto *well = new ui::Card(card);
    well->setFill(ZEL::codeWell, 0.25);
    well->setEdgeless();
    // Unlike the client cards' snippets, this one carries its own copy button.
    m_manualSnippet = new SecretText(snippetFont, SecretText::Copy::button, u"Copy to clipboard"_s, well);
    ui::column(well, 0, Spacing::all(Spacing::m))->addWidget(m_manualSnippet);
    cardColumn->addWidget(well);
    column->addWidget(card);
    return section;
}

void ConnectionsView::presentPanels()
{
    QPointer<ConnectionsState> state = m_state;
    QPointer<ConnectionsView> self = this;
    // A guide has a fixed size: its panel is no wider than the guide.
    ui::zelModal(this, m_showSetupSheet.binding(), std::min<qreal>(setupSheetMaxWidth, ClaudeDesktopSetupSheet::fixedSize.width()), [self]() -> QWidget * {
        return new ClaudeDesktopSetupSheet(mcpQuickstartUrl(), [self](const QUrl &url) {
            if (self)
                self->openUrl(url);
        });
    });
    ui::zelModal(this, m_showWebAssistants.binding(), std::min<qreal>(webAssistantsMaxWidth, WebAssistantsSetupSheet::fixedSize.width()), [state]() -> QWidget * {
        // A blank widget stands in when the state is gone.
        if (!state)
            return new QWidget;
        const ConnectionsSetup &setup = state->setup();
        return new WebAssistantsSetupSheet(state->baseUrl() + u"/mcp"_s, state->adminToken(), state->environment().api,
                                           setup.tunnelManager(), state->actions(), setup.scheduler);
    });
    // The alert is shown while the state holds an alert text. Closing it dismisses the text. The
    // notifier makes the binding re-read after every refresh.
    const ui::Binding<bool> alertShown([state] { return state && state->alertError().has_value(); },
                                       [state](const bool &shown) {
                                           if (state && !shown)
                                               state->dismissAlert();
                                       },
                                       &m_stateNotifier);
    ui::zelModal(this, alertShown, alertMaxWidth, [state, alertShown]() -> QWidget * {
        // The panel takes the alert text, or nothing without a state, and closes through the same
        // binding.
        return ui::alertPanel(u"Configuration Error"_s, state ? state->alertError() : std::nullopt, alertShown);
    });
    // Lists the fixed connector entries; this panel does not depend on the state.
    ui::zelModal(this, m_showMoreConnectors.binding(), moreConnectorsMaxWidth,
                 []() -> QWidget * { return new MoreConnectorsSheet(moreConnectorEntries()); });
}

void ConnectionsView::openUrl(const QUrl &url) const
{
    // Without a desktop opener the URL is not opened.
    if (DesktopOpener *desktop = m_state->environment().desktop)
        desktop->open(url);
}

void ConnectionsView::refresh()
{
    const auto &message = m_state->actionMessage();
    m_banner->setVisible(message.has_value());
    if (message) {
        // The icon, tint and fill are chosen from actionSuccess, which showBanner always sets to
        // true.
        const ui::ZelToken tone = m_state->actionSuccess() ? ZEL::okGreen : ZEL::errorRed;
        m_bannerIcon->setSymbol(m_state->actionSuccess() ? u"checkmark.circle.fill"_s : u"xmark.circle.fill"_s, tone);
        m_banner->setFill(tone, 0.08);
        m_bannerText->setText(*message);
    }
    refreshClients();
    // Sessions and activity are hidden while their lists are empty.
    m_sessions->setVisible(!m_state->connections().isEmpty());
    m_sessions->setSessions(m_state->connections());
    m_activity->setVisible(!m_state->activity().isEmpty());
    m_activity->setCalls(m_state->activity());
    m_activity->setExpanded(m_state->expandedActivity());
    // Rebuilt on every refresh, so a new base URL or token shows at once.
    m_manualSnippet->setText(mcpSnippet(m_state->baseUrl(), m_state->adminToken()), m_state->adminToken());
    if (m_state->setupGuideRequested()) {
        // Cleared before opening, so later refreshes do not open the guide again.
        m_state->clearSetupGuideRequest();
        m_showSetupSheet.set(true);
    }
    // Notified last, so the alert binding sees the state as it stands after everything above.
    m_stateNotifier.notify();
}

void ConnectionsView::refreshClients()
{
    const auto &clients = m_state->clients();
    // With no clients, the spinner shows while loading and the empty view shows afterwards.
    m_detecting->setVisible(clients.isEmpty() && m_state->isLoading());
    m_noApps->setVisible(clients.isEmpty() && !m_state->isLoading());
    m_clientGrid->setVisible(!clients.isEmpty());
    // Built once per refresh. The Codex command comes from the installer, and its config from the
    // engine home, not from serverConfigPath.
    const connectors::McpLocalInstaller installer(m_state->setup().clients);
    const SnippetValues values{m_state->baseUrl(), m_state->adminToken(), installer.mcpBinaryPath(),
                               engine::EngineHome(m_state->setup().clients.home).configPath()};
    QPointer<ConnectionsState> state = m_state;
    for (const model::McpSetupClientStatus &client : clients) {
        // Cards are only added here. A client missing from a later detection keeps its existing
        // card.
        ClientSetupCard *card = m_cards.value(client.appId);
        if (!card) {
            const QString appId = client.appId;
            QPointer<ConnectionsView> self = this;
            // The actions capture a copy of the appId and guarded pointers, so a card that
            // outlives the state or the view does nothing on click.
            ClientSetupCard::Actions actions{
                [state, appId]() -> QCoro::Task<void> {
                    if (state)
                        co_await state->install(appId);
                },
                [state, appId]() -> QCoro::Task<void> {
                    if (state)
                        co_await state->uninstall(appId);
                },
                [self] {
                    if (self)
                        self->showSetupGuide();
                },
            };
            card = new ClientSetupCard(client, std::move(actions), m_clientGrid);
            m_cards.insert(client.appId, card);
            m_cardOrder.append(card);
            m_clientGrid->addWidget(card);
        }
        // Every refresh pushes the status, usage and snippet values to the card. Busy follows
        // isChanging, so a change running from any page disables Configure and Remove.
        card->setClient(client, m_state->usage(client), values);
        card->setBusy(m_state->isChanging(client.appId));
    }
}

} // namespace olvane::pages
