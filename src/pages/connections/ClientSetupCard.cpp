/*
 * Builds one AI client's card for the connections page, along with the helpers it draws from: a
 * fallback symbol, a status label with its dot colour, a weekly recall line and a manual config
 * snippet. The constructor lays out three parts: a header, an action row and a snippet block that
 * starts folded. It then calls setClient once with no usage and empty snippet values, so every
 * child starts in a consistent state. Each later refresh calls setClient again with real usage and
 * values. setBusy only enables or disables Configure and Remove. setSnippetShown toggles the block
 * and also switches the card's height policy.
 */
#include "pages/connections/ClientSetupCard.h"

#include "pages/connections/ConnectionsWidgets.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/Glyphs.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using namespace connections;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Side length of the app glyph tile in the header.
constexpr qreal glyphSide = 32;
// Horizontal gap between the glyph tile and the title column.
constexpr int headerGap = 10;

} // namespace

// Looks the appId up in a table that is built once, on the first call. Any id not in the table,
// including an empty one, falls back to "app.badge". Both codex and vscode map to the same symbol.
QString clientFallbackSymbol(const QString &appId)
{
    static const QHash<QString, QString> symbols{
        {u"claude-desktop"_s, u"bubble.left.and.bubble.right.fill"_s},
        {u"claude-code"_s, u"terminal.fill"_s},
        {u"cursor"_s, u"cursorarrow.rays"_s},
        {u"vscode"_s, u"chevron.left.forwardslash.chevron.right"_s},
        {u"windsurf"_s, u"wind"_s},
        {u"zed"_s, u"bolt.fill"_s},
        {u"opencode"_s, u"cpu"_s},
        {u"continue"_s, u"arrow.triangle.2.circlepath"_s},
        {u"codex"_s, u"chevron.left.forwardslash.chevron.right"_s},
        {u"hermes"_s, u"wand.and.stars"_s},
        {u"copilot"_s, u"sparkles"_s},
    };
    return symbols.value(appId, u"app.badge"_s);
}

// The order of the checks decides the label. alreadyConfigured wins over any configStatus. The two
// stale-configuration statuses are tested before detected, so a detected client with an old or
// wrong path reads amber rather than yellow.
ClientStatusLook clientStatusLook(const model::McpSetupClientStatus &client)
{
    if (client.alreadyConfigured)
        return {u"Configured"_s, ZEL::okGreen};
    if (client.configStatus == u"configuredoldversion"_s)
        return {u"Needs reconfiguration"_s, ZEL::warnAmber};
    if (client.configStatus == u"configuredwrongpath"_s)
        return {u"Configured · invalid path"_s, ZEL::warnAmber};
    if (client.detected)
        return {u"Installed · Not configured"_s, ZEL::warnYellow};
    // This line is reached only by an undetected client that is not configured. Example:
    // configStatus "installednotconfigured" gives "Not found" with a yellow dot; any other status
    // gives faint ink.
    return {u"Not found"_s, client.configStatus == u"installednotconfigured"_s ? ZEL::warnYellow : ZEL::inkFaint};
}

// Returns nothing when usage is absent or sessions is zero or below. Otherwise the result depends
// only on whether any session used recall.
std::optional<RecallLine> recallLine(const std::optional<model::McpClientUsage> &usage)
{
    if (!usage || usage->sessions <= 0)
        return std::nullopt;
    // Example: 3 sessions with recall out of 10 gives "Recall used in 3 of 10 sessions this week",
    // not flagged.
    if (usage->sessionsWithRecall != 0)
        return RecallLine{u"Recall used in %1 of %2 sessions this week"_s.arg(usage->sessionsWithRecall).arg(usage->sessions), false};
    // Sessions happened but none recalled: the line is flagged, and setClient colours it amber.
    return RecallLine{u"Never recalled in %1 session(s) this week"_s.arg(usage->sessions), true};
}

// Codex gets TOML lines that launch the local binary with --config pointing at the engine config;
// baseUrl and the token play no part there. Every other client gets JSON that reaches baseUrl +
// "/mcp" with a bearer header.
QString snippetForClient(const QString &appId, const SnippetValues &values)
{
    if (appId == u"codex"_s) {
        return QStringList{
            u"# ~/.codex/config.toml  (shared by Codex CLI + the ChatGPT desktop app)"_s,
            u"[mcp_servers.Olvane]"_s,
            u"command = \""_s + values.mcpBinaryPath + u"\""_s,
            u"args = [\"--config\", \""_s + values.engineConfigPath + u"\"]"_s,
        }
            .join(u'\n');
    }
    // An empty token is replaced by a placeholder, so the snippet still has a complete
    // Authorization line.
    const QString token = values.adminToken.isEmpty() ? u"<admin-token>"_s : values.adminToken;
    // vscode and continue get an extra "models" array, and the server goes under a different key.
    // All other clients use "mcpServers".
    const bool continueFormat = appId == u"vscode"_s || appId == u"continue"_s;
    QStringList lines{u"{"_s};
    if (continueFormat)
        lines.append(u"  \"models\": [],"_s);
    lines.append(continueFormat ? u"  \"mcpServerStatuses\": {"_s : u"  \"mcpServers\": {"_s);
    lines.append({
        u"    \"olvane\": {"_s,
        u"      \"url\": \""_s + values.baseUrl + u"/mcp\","_s,
        u"      \"headers\": {"_s,
        u"        \"Authorization\": \"Bearer "_s + token + u"\""_s,
        u"      }"_s,
        u"    }"_s,
        u"  }"_s,
        u"}"_s,
    });
    return lines.join(u'\n');
}

// The Actions are moved into the buttons and the connection below, so nothing here uses them again
// after that.
ClientSetupCard::ClientSetupCard(const model::McpSetupClientStatus &client, Actions actions, QWidget *parent)
    : Card(parent)
    , m_client(client)
{
    auto *column = ui::column(this, Spacing::m, Spacing::all(cardInset));

    // The header holds the glyph tile, then a titles column that takes all spare width (stretch
    // 1).
    auto *header = ui::row(nullptr, headerGap);
    header->addWidget(new ui::AppGlyphTile(client.appId, clientFallbackSymbol(client.appId), glyphSide, ZEL::inkMid, this));
    auto *titles = ui::column(nullptr, 2);
    m_name = ui::label(cardTitle, client.name, ZEL::ink, this);
    titles->addWidget(m_name);
    m_status = new StatusLine(this);
    titles->addWidget(m_status);
    // The recall label starts empty. setClient hides it whenever there is no recall line.
    m_recall = ui::label(smallCaption, QString(), ZEL::inkMid, this);
    titles->addWidget(m_recall);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    auto *actionsRow = ui::row(nullptr, Spacing::s);
    m_notInstalled = ui::label(ui::TextRole::caption, u"Not installed"_s, ZEL::inkFaint, this);
    // Configure and Remove run the page's install and uninstall work. setClient decides which of
    // them is visible.
    m_configure = new ui::AsyncButton(std::move(actions.install), u"Configure"_s, u"plus.circle.fill"_s,
                                      ui::ZELPrimary{ui::ZELControlSize::small}, this);
    m_remove = new ui::AsyncButton(std::move(actions.uninstall), u"Remove"_s, u"minus.circle"_s,
                                   ui::ZELSecondary{ui::ZELControlSize::small}, this);
    m_setupGuide = new ui::ZelButton(u"Setup guide"_s, u"questionmark.circle"_s, ui::ZELSecondary{ui::ZELControlSize::small}, this);
    connect(m_setupGuide, &QAbstractButton::clicked, this, std::move(actions.showSetupGuide));
    m_manual = new ui::ZelButton(u"Manual config"_s, u"doc.text"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, this);
    // Each click reads the current m_snippetShown, so the button alternately unfolds and folds the
    // block.
    connect(m_manual, &QAbstractButton::clicked, this, [this] { setSnippetShown(!m_snippetShown); });
    actionsRow->addWidget(m_notInstalled);
    actionsRow->addWidget(m_configure);
    actionsRow->addWidget(m_remove);
    actionsRow->addStretch(1);
    actionsRow->addWidget(m_setupGuide);
    actionsRow->addWidget(m_manual);
    column->addLayout(actionsRow);

    m_snippetBlock = new QWidget(this);
    auto *block = ui::column(m_snippetBlock, Spacing::xs);
    auto *addToRow = ui::row(nullptr, Spacing::xxs);
    // The label elides in the middle, so both the start of a long config path and its file name
    // stay visible. It is stored as a ZelLabel pointer, and setClient casts it back to
    // ElidedLabel, which relies on it being created here as one.
    auto *addTo = new ui::ElidedLabel(QString(), smallCaption.font(), ZEL::inkMid, m_snippetBlock);
    addTo->setElideMode(Qt::ElideMiddle);
    m_addTo = addTo;
    addToRow->addWidget(m_addTo, 1);
    auto *copy = symbolButton(u"doc.on.doc"_s, u"Copy"_s, m_snippetBlock);
    // The text is read at click time, so Copy takes whatever snippet setClient last set.
    connect(copy, &QAbstractButton::clicked, this, [this] { copyToClipboard(m_snippet->text()); });
    addToRow->addWidget(copy);
    block->addLayout(addToRow);
    auto *well = new ui::Card(m_snippetBlock);
    well->setFill(ZEL::codeWell, 0.2);
    well->setEdgeless();
    // This SecretText shows no copy control of its own; the symbol button above is the only way to
    // copy. Its text and token are filled in by setClient.
    m_snippet = new SecretText(snippetFont, SecretText::Copy::none, QString(), well);
    ui::column(well, 0, Spacing::all(Spacing::s))->addWidget(m_snippet);
    block->addWidget(well);
    column->addWidget(m_snippetBlock);
    column->addStretch(1);

    // First fill: no usage, so the recall line is hidden. The values are empty, so the snippet has
    // an empty base URL and the token placeholder, or empty paths for Codex.
    setClient(client, std::nullopt, {});
    // Starting folded also fixes the card's height from the outset.
    setSnippetShown(false);
}

void ClientSetupCard::setClient(const model::McpSetupClientStatus &client, const std::optional<model::McpClientUsage> &usage,
                                const SnippetValues &values)
{
    // Stored so that client() answers with the status from the latest refresh.
    m_client = client;
    m_name->setText(client.name);
    const ClientStatusLook look = clientStatusLook(client);
    m_status->setStatus(look.label, look.dot);
    const auto recall = recallLine(usage);
    m_recall->setVisible(recall.has_value());
    if (recall) {
        m_recall->setText(recall->text);
        m_recall->setColour(recall->neverRecalled ? ZEL::warnAmber : ZEL::inkMid);
    }
    // Not installed shows only for an undetected client, which therefore has neither button. At
    // most one of Configure and Remove is visible at any time.
    m_notInstalled->setVisible(!client.detected);
    m_remove->setVisible(client.detected && client.alreadyConfigured);
    m_configure->setVisible(client.detected && !client.alreadyConfigured);
    // A configured Claude Desktop swaps Manual config for Setup guide. An open snippet is folded,
    // because its toggle button is now hidden.
    const bool guide = client.appId == u"claude-desktop"_s && client.alreadyConfigured;
    m_setupGuide->setVisible(guide);
    m_manual->setVisible(!guide);
    if (guide && m_snippetShown)
        setSnippetShown(false);
    static_cast<ui::ElidedLabel *>(m_addTo)->setFullText(u"Add to: "_s + client.configPath);
    // The admin token is handed to SecretText alongside the generated text.
    m_snippet->setText(snippetForClient(client.appId, values), values.adminToken);
}

// Only the permission of the two async buttons changes. Their visibility, Setup guide and Manual
// config stay as they are.
void ClientSetupCard::setBusy(bool busy)
{
    m_configure->setAllowed(!busy);
    m_remove->setAllowed(!busy);
}

void ClientSetupCard::setSnippetShown(bool shown)
{
    m_snippetShown = shown;
    m_snippetBlock->setVisible(shown);
    // Folded cards all keep one height, so a grid row lines up; an unfolded one grows downwards.
    if (shown) {
        // Unfolded: the card is at least as tall as a folded one and has no upper limit.
        setMinimumHeight(folderCardHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Folded: a fixed height, whatever the hidden block contains.
        setFixedHeight(folderCardHeight);
    }
}

} // namespace olvane::pages
