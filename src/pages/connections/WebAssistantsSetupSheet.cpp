/*
 * Builds the guide sheet for assistants that reach the app from the internet. It has a
 * local-address warning, four numbered step cards (the tunnel banner, the connector fields, where
 * each assistant keeps its connectors, and a memory-instructions block to copy) and a closing tip.
 * refresh is the one place that syncs the sheet with the tunnel state and the copied flag. It runs
 * at construction, on each tunnel stateChanged, on each SavedFlag change and after the
 * instructions request finishes. fetchInstructions asynchronously replaces the built-in fallback
 * prompt with the server's text when that text is non-blank. The public accessors report what
 * refresh left visible.
 */
#include "pages/connections/WebAssistantsSetupSheet.h"

#include "api/ApiClient.h"
#include "api/RequestContext.h"
#include "api/ServicesApi.h"
#include "pages/connections/TunnelViews.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Painting.h"
#include "ui/PlatformWording.h"
#include "ui/ReadingText.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using namespace connections;
using engine::TunnelState;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// The larger badge and font head each step card; the smaller pair marks the instruction rows
// inside them.
constexpr int badgeSide = 28;
constexpr int smallBadgeSide = 16;
constexpr ui::TextStyle badgeFont{12, QFont::Bold};
constexpr ui::TextStyle smallBadgeFont{9, QFont::Bold};
constexpr ui::TextStyle copyLabelFont{10, QFont::Medium};

// A filled circle with a short text in it: a step's number or an instruction's badge.
class NumberBadge : public QWidget
{
public:
    // The widget is a fixed square and paintEvent fills its whole rect with an ellipse, so the
    // badge is a circle of diameter side.
    NumberBadge(const QString &text, int side, const ui::TextStyle &font, const ui::ZelToken &fill, qreal fillOpacity,
                const ui::ZelToken &ink, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_font(font.font())
        , m_fill(fill)
        , m_fillOpacity(fillOpacity)
        , m_ink(ink)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Only the fill takes the opacity; the text is drawn with the ink token at full strength.
        painter.setBrush(m_fill.resolve(this, m_fillOpacity));
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(m_font);
        painter.setPen(m_ink.resolve(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
    ui::ZelToken m_fill;
    qreal m_fillOpacity;
    ui::ZelToken m_ink;
};

// A card with a second, tinted edge over the usual one.
class TintedCard : public ui::Card
{
public:
    // Gives the card its usual hairline stroke; paintEvent then adds the tinted edge over it.
    TintedCard(const ui::ZelToken &tint, qreal opacity, QWidget *parent)
        : Card(parent)
        , m_tint(tint)
        , m_opacity(opacity)
    {
        setStroke(ZEL::hairline, 1.0, 0.5);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Card::paintEvent(event);
        QPainter painter(this);
        // Drawn after Card::paintEvent so the tint covers the base stroke.
        ui::strokeBorder(painter, QRectF(rect()), m_tint.resolve(this, m_opacity), 0.5);
    }

private:
    ui::ZelToken m_tint;
    qreal m_opacity;
};

// A command or value to paste, with its copy button.
SecretText *codeLine(const QString &text, const QString &secret, QWidget *parent, QWidget **well)
{
    // The code well has the shaded fill and no edge. Callers must add the well, not the returned
    // line, to a layout, which is why it is handed back through well.
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::codeWell, 0.18);
    card->setEdgeless();
    auto *line = new SecretText(codeFont, SecretText::Copy::button, u"Copy"_s, card);
    line->setText(text, secret);
    ui::column(card, 0, Spacing::all(Spacing::s))->addWidget(line);
    // When well is null the card is still parented to parent but is placed in no layout.
    if (well)
        *well = card;
    return line;
}

} // namespace

bool isLocalUrl(const QString &mcpUrl, const TunnelState &tunnel)
{
    // A running tunnel means a public URL exists, so the warning is dropped whatever mcpUrl says.
    // Otherwise it is a plain substring test: a URL containing "localhost" with the tunnel Stopped
    // returns true, and the same URL with it Running returns false.
    if (tunnel.kind() == TunnelState::Kind::Running)
        return false;
    return mcpUrl.contains(u"127.0.0.1"_s) || mcpUrl.contains(u"localhost"_s) || mcpUrl.contains(u"0.0.0.0"_s);
}

QString fallbackInstructions()
{
    // The empty QStrings become blank lines once the list is joined with newlines. This text is
    // what the sheet shows and copies until a non-blank fetched text replaces it.
    return QStringList{
        u"You are connected to Olvane — the user's persistent, cross-assistant memory. Use it proactively, without being asked:"_s,
        QString(),
        u"1. RECALL FIRST. Before answering anything that could depend on the user's identity, preferences, history, projects, or past "
        "decisions, call `search_context`. Never say you don't know or don't remember before searching."_s,
        u"2. SAVE PROACTIVELY. The moment the user reveals anything durable (name, role, preferences, goals, decisions, projects, tools), "
        "call `add_memory`. Do not wait for \"remember this\"."_s,
        u"3. CORRECT AND FORGET. If the user contradicts something stored or says \"forget that\", call `forget_memory` then "
        "`add_memory` with the fix."_s,
        u"4. REVIEW ON REQUEST. When asked what you remember, call `list_memories`."_s,
        u"5. THIS IS YOUR ONLY MEMORY. Do NOT use any built-in memory of your host app."_s,
        QString(),
        u"Be autonomous: search before you answer, save after you learn."_s,
    }
        .join(u'\n');
}

// The scheduler first goes to the copied flag in the initializer list and is then passed by value
// to the banner.
WebAssistantsSetupSheet::WebAssistantsSetupSheet(const QString &mcpUrl, const QString &apiKey, api::ApiClient *api,
                                                 engine::TunnelManager *tunnel, ActionContext *actions, DelayScheduler scheduler,
                                                 QWidget *parent)
    : GuideSheet(u"globe"_s, u"Connect web assistants"_s,
                 ui::platformWording(u"ChatGPT, Claude web and Perplexity connect from the vendor's cloud — not from this Mac. So unlike "
                                     "Claude Desktop or Cursor, they can't run a local binary or reach 127.0.0.1: they need a public HTTPS "
                                     "URL and authenticate with your API key (simplest) or OAuth. Point them at THIS local app's /mcp over "
                                     "a tunnel and every assistant shares the same memory."_s),
                 fixedSize, parent)
    , m_mcpUrl(mcpUrl)
    , m_api(api)
    , m_tunnel(tunnel)
    , m_projectPrompt(fallbackInstructions())
    , m_copied(new SavedFlag(copiedFor, scheduler, this))
{
    // Local-server warning.
    auto *warning = new ui::Card(this);
    warning->setFill(ZEL::warnAmber, 0.1);
    warning->setStroke(ZEL::warnAmber, 0.25, 0.5);
    auto *warningRow = ui::row(warning, Spacing::s, Spacing::all(Spacing::m));
    warningRow->addWidget(new ui::SymbolImage(u"exclamationmark.triangle.fill"_s, ui::SymbolSize::small, ZEL::warnAmber, warning), 0,
                          Qt::AlignTop);
    auto *warningTexts = ui::column(nullptr, 3);
    // The title embeds the URL given at construction; refresh only toggles the warning's
    // visibility, never this text.
    m_warningTitle = ui::label(ui::TextStyle{10, QFont::DemiBold}, u"Your server is local ("_s + mcpUrl + u")"_s, ZEL::ink, warning);
    m_warningTitle->setWordWrap(true);
    warningTexts->addWidget(m_warningTitle);
    warningTexts->addWidget(styledText(ui::platformWording(u"A web assistant's servers cannot reach a localhost address on your Mac. Expose "
                                                           "Olvane on a public HTTPS URL first (Step 1), then use that URL."_s),
                                       ui::TextRole::caption, ZEL::inkMid, warning));
    warningRow->addLayout(warningTexts, 1);
    // Kept so refresh can show the warning only while isLocalUrl holds.
    m_warning = warning;
    body()->addWidget(m_warning);

    // Step 1: the tunnel.
    auto *step1 = new QWidget(this);
    auto *step1Column = ui::column(step1, Spacing::sm);
    // The banner gets the same manager and actions and subscribes to the manager itself,
    // separately from this sheet.
    m_banner = new TunnelStatusBanner(tunnel, actions, scheduler, step1);
    step1Column->addWidget(m_banner);
    auto *advanced = new DisclosureHeader(u"Advanced: run the tunnel manually or use your own domain"_s, ui::TextRole::caption, step1);
    step1Column->addWidget(advanced);
    auto *manual = new QWidget(step1);
    auto *manualColumn = ui::column(manual, Spacing::s, {0, Spacing::xs, 0, 0});
    manualColumn->addWidget(styledText(u"Run a tunnel yourself and use the HTTPS URL it prints:"_s, ui::TextRole::caption, ZEL::inkMid, manual));
    QWidget *commandWell = nullptr;
    // The returned line is not needed; only its well goes into the layout.
    codeLine(u"cloudflared tunnel --url http://127.0.0.1:8080"_s, QString(), manual, &commandWell);
    manualColumn->addWidget(commandWell);
    manualColumn->addWidget(styledText(u"(or `ngrok http 8080`, or a reverse proxy that sets X-Forwarded-Proto/Host — useful if you want a "
                                       "stable URL on your own domain). Your MCP URL is that public host + `/mcp`."_s,
                                       smallCaption, ZEL::inkMid, manual));
    // Starts collapsed. Each header click flips the open state, then makes the manual section's
    // visibility match it.
    manual->hide();
    connect(advanced, &DisclosureHeader::clicked, manual, [advanced, manual] {
        advanced->setOpen(!advanced->isOpen());
        manual->setVisible(advanced->isOpen());
    });
    step1Column->addWidget(manual);
    // stepCard takes step1 into the tinted card it builds.
    body()->addWidget(stepCard(1, ZEL::ink, u"Expose this app on a public HTTPS URL"_s,
                               u"Web assistants dial your server from the internet, so this local app needs a public endpoint. Turn on the "
                               "built-in tunnel below and it's done — no terminal, no account."_s,
                               step1));

    // Step 2: the connector form.
    auto *step2 = new QWidget(this);
    auto *step2Column = ui::column(step2, Spacing::s);
    // The running row and the generic row take turns: refresh shows the running one, with the real
    // URL, only while the tunnel runs.
    m_runningRow = new QWidget(step2);
    auto *runningColumn = ui::column(m_runningRow, Spacing::s);
    runningColumn->addWidget(instructionRow(u"1"_s, u"MCP server URL (your tunnel is active — use this):"_s, m_runningRow));
    QWidget *urlWell = nullptr;
    // Starts empty; refresh fills it with the tunnel URL plus "/mcp".
    m_runningUrl = codeLine(QString(), QString(), m_runningRow, &urlWell);
    runningColumn->addWidget(urlWell);
    step2Column->addWidget(m_runningRow);
    m_genericRow = instructionRow(u"1"_s, u"MCP server URL: your public base URL from Step 1 + `/mcp`"_s, step2);
    step2Column->addWidget(m_genericRow);
    step2Column->addWidget(instructionRow(
        u"2"_s, u"Authentication: choose API Key (Perplexity calls it \"Clave API\"), then paste your Admin Token:"_s, step2));
    QWidget *keyWell = nullptr;
    // With an empty apiKey the line shows a placeholder, and the second argument passed is the
    // empty key.
    m_apiKey = codeLine(apiKey.isEmpty() ? u"<your Olvane API key>"_s : apiKey, apiKey, step2, &keyWell);
    step2Column->addWidget(keyWell);
    step2Column->addWidget(instructionRow(
        u"3"_s, u"Transport: Streamable HTTP (Perplexity: \"HTTP transmisible\"). Network access: Public."_s, step2));
    step2Column->addWidget(styledText(u"This is the Admin Token from Settings → Connection. It is sent as `Authorization: Bearer <token>` — "
                                      "no OAuth toggle needed for this path."_s,
                                      smallCaption, ZEL::inkMid, step2));
    body()->addWidget(stepCard(2, ZEL::accentBlue, u"Add the connector with your API key"_s,
                               u"The simplest auth that works in every assistant (including Perplexity). In the assistant's "
                               "custom-connector form fill in:"_s,
                               step2));

    // Step 3: where each assistant keeps its connectors.
    auto *step3 = new QWidget(this);
    auto *step3Column = ui::column(step3, Spacing::s);
    for (const QString &line :
         {u"Perplexity (Pro/Max): Settings → Connectors → Add custom connector. Fill in Name (Nombre), MCP server URL (URL del servidor "
          "de MCP), then Advanced (Avanzado) → Authentication = API Key (Clave API)."_s,
          u"ChatGPT: Settings → Connectors → enable developer mode → Create."_s, u"Claude web: Settings → Connectors → Add custom connector."_s})
        step3Column->addWidget(instructionRow(u"•"_s, line, step3));
    step3Column->addWidget(styledText(u"OAuth alternative (ChatGPT & Claude web only): first enable Settings → Web access in this app, then "
                                      "pick OAuth — they self-register (Dynamic Client Registration), no client ID/secret. Perplexity's "
                                      "OAuth mode asks for a Client ID + Secret that Olvane does not issue, so use the API key above for "
                                      "Perplexity."_s,
                                      smallCaption, ZEL::inkMid, step3));
    body()->addWidget(stepCard(3, ZEL::ink, u"Where to add it (and the OAuth alternative)"_s,
                               u"Each assistant has its own connector screen. The fields above map onto all of them."_s, step3));

    // Step 4: the instructions block.
    auto *block = new ui::Card(this);
    block->setFill(ZEL::codeWell, 0.18);
    block->setEdgeless();
    auto *blockRow = ui::row(block, 0);
    // The block is shown whole, however long the engine's is.
    m_prompt = new ui::ReadingText(u"Memory instructions"_s, codeFont, ZEL::ink, block);
    auto *promptColumn = ui::column(nullptr, 0, Spacing::all(Spacing::m));
    promptColumn->addWidget(m_prompt);
    blockRow->addLayout(promptColumn, 1);
    m_copyPrompt = new ui::ZelButton(u"Copy"_s, u"doc.on.doc"_s, ui::ZELPrimary{}, block);
    m_copyPrompt->setFont(copyLabelFont.font());
    // Copies whatever m_projectPrompt holds at click time, fallback or fetched. Raising the flag
    // emits changed, and refresh relabels the button from the flag's state.
    connect(m_copyPrompt, &QAbstractButton::clicked, this, [this] {
        copyToClipboard(m_projectPrompt);
        m_copied->raise();
    });
    connect(m_copied, &SavedFlag::changed, this, &WebAssistantsSetupSheet::refresh);
    auto *copyColumn = ui::column(nullptr, 0, Spacing::all(Spacing::s));
    copyColumn->addWidget(m_copyPrompt);
    copyColumn->addStretch(1);
    blockRow->addLayout(copyColumn);
    body()->addWidget(stepCard(4, ZEL::ink, u"Add proactive memory instructions"_s,
                               u"Claude web and (via MCP) most clients receive these automatically. For ChatGPT and Perplexity, paste this "
                               "block into the assistant's custom instructions / system prompt so it uses memory on its own."_s,
                               block));

    // Tip.
    auto *tip = new ui::Card(this);
    tip->setStroke(ZEL::hairline, 1.0, 0.5);
    auto *tipRow = ui::row(tip, Spacing::s, Spacing::all(Spacing::m));
    tipRow->addWidget(new ui::SymbolImage(u"info.circle"_s, ui::SymbolSize::small, ZEL::inkMid, tip), 0, Qt::AlignTop);
    tipRow->addWidget(styledText(u"Tip: Claude Desktop and Cursor run a local MCP binary instead, so for those a localhost URL is fine and no "
                                 "tunnel is needed — see their cards above. The tunnel is only required for cloud assistants like these."_s,
                                 ui::TextRole::caption, ZEL::inkMid, tip),
                      1);
    body()->addWidget(tip);
    body()->addStretch(1);

    // Without a manager nothing is subscribed, and refresh treats the state as notInstalled.
    if (m_tunnel)
        connect(m_tunnel, &engine::TunnelManager::stateChanged, this, &WebAssistantsSetupSheet::refresh);
    // refresh runs before the fetch so the fallback prompt and the correct rows show at once. The
    // returned task is not awaited here.
    refresh();
    fetchInstructions();
}

QWidget *WebAssistantsSetupSheet::stepCard(int number, const ui::ZelToken &colour, const QString &title, const QString &subtitle,
                                           QWidget *content)
{
    // The card edge uses the step colour at 0.2, and the number badge fills with the same colour
    // at 0.15 and writes in it at full strength.
    auto *card = new TintedCard(colour, 0.2, this);
    auto *column = ui::column(card, Spacing::m, Spacing::all(Spacing::l));
    auto *header = ui::row(nullptr, Spacing::m);
    header->addWidget(new NumberBadge(QString::number(number), badgeSide, badgeFont, colour, 0.15, colour, card), 0, Qt::AlignTop);
    auto *texts = ui::column(nullptr, Spacing::xxs);
    texts->addWidget(plainText(title, cardTitle, ZEL::ink, card));
    texts->addWidget(plainText(subtitle, ui::TextRole::caption, ZEL::inkMid, card));
    header->addLayout(texts, 1);
    column->addLayout(header);
    // content was created with another parent and is moved into this card before being laid out.
    content->setParent(card);
    column->addWidget(content);
    return card;
}

QWidget *WebAssistantsSetupSheet::instructionRow(const QString &badge, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, Spacing::s);
    // Unlike step badges, these use a solid row-highlight fill with ink text.
    row->addWidget(new NumberBadge(badge, smallBadgeSide, smallBadgeFont, ZEL::selectedRowBg, 1.0, ZEL::ink, box), 0, Qt::AlignTop);
    row->addWidget(plainText(text, ui::TextRole::caption, ZEL::inkMid, box), 1);
    return box;
}

QCoro::Task<> WebAssistantsSetupSheet::fetchInstructions()
{
    // Taken before the await because the sheet can be destroyed while the request is pending; it
    // is checked afterwards.
    QPointer<WebAssistantsSetupSheet> self(this);
    if (!m_api)
        co_return;
    // Owned by the sheet: closing it ends the request.
    const api::RequestContext requests(m_api, this);
    const auto result = co_await api::ServicesApi(requests).mcpInstructions(u"remote"_s, true);
    if (!self)
        co_return;
    // On failure, or when the text is blank after trimming, the current prompt stays. refresh
    // still runs either way.
    if (result) {
        const QString trimmed = result.value().trimmed();
        if (!trimmed.isEmpty())
            m_projectPrompt = trimmed;
    }
    refresh();
}

void WebAssistantsSetupSheet::refresh()
{
    // A missing manager counts as notInstalled, so the warning then depends only on the URL.
    const TunnelState state = m_tunnel ? m_tunnel->state() : TunnelState::notInstalled();
    m_warning->setVisible(isLocalUrl(m_mcpUrl, state));
    const bool running = state.kind() == TunnelState::Kind::Running;
    m_runningRow->setVisible(running);
    m_genericRow->setVisible(!running);
    // Cleared when not running, so urlCodeLine() has nothing stale to report.
    m_runningUrl->setText(running ? state.url() + u"/mcp"_s : QString(), QString());
    m_prompt->setText(m_projectPrompt);
    // The label and icon read "Copied!" with a checkmark while the flag is on, and return to
    // "Copy" when it turns off.
    m_copyPrompt->setText(m_copied->isOn() ? u"Copied!"_s : u"Copy"_s);
    m_copyPrompt->setSymbol(m_copied->isOn() ? u"checkmark"_s : u"doc.on.doc"_s);
    // The text and symbol change the button's size hint, so the layout recomputes.
    m_copyPrompt->updateGeometry();
}

bool WebAssistantsSetupSheet::warningShown() const
{
    return m_warning->isVisibleTo(this);
}

QString WebAssistantsSetupSheet::warningTitle() const
{
    return m_warningTitle->text();
}

QString WebAssistantsSetupSheet::urlRowText() const
{
    // Picks whichever URL row refresh made visible, relative to this sheet.
    QWidget *row = m_runningRow->isVisibleTo(this) ? m_runningRow : m_genericRow;
    // Returns the first ZelLabel in that row whose text is longer than two characters, which skips
    // any shorter label. It returns an empty string if none qualifies.
    for (auto *label : row->findChildren<ui::ZelLabel *>())
        if (label->text().size() > 2)
            return label->text();
    return QString();
}

QString WebAssistantsSetupSheet::urlCodeLine() const
{
    // Empty whenever the generic row is the one shown.
    return m_runningRow->isVisibleTo(this) ? m_runningUrl->text() : QString();
}

} // namespace olvane::pages
