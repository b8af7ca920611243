/*
 * Builds the widgets of six settings sections: connection, assistant LLM, web access, files,
 * danger zone and about. Each section with a state object follows one loop. Its fields and buttons
 * write user input into that object, and the object's changed signal calls refresh, which reads
 * every value back into the widgets. Because SettingsField::setText is silent and skips unchanged
 * text, that round trip does not echo edits or move the cursor. The files section works from paths
 * computed again each time it is shown or clicked, and the about section runs its one action as a
 * save in the action context.
 */
#include "pages/settings/SettingsSections.h"

#include "api/ApiClient.h"
#include "engine/PreferenceFlags.h"
#include "pages/environment/PageEnvironment.h"
#include "pages/settings/AssistantLlmSettings.h"
#include "pages/settings/ConnectionSettings.h"
#include "pages/settings/DangerZoneState.h"
#include "pages/settings/SectionActions.h"
#include "pages/settings/SettingsKit.h"
#include "pages/settings/WebAccessSettings.h"
#include "ui/Buttons.h"
#include "ui/InlineMarkdown.h"
#include "ui/LoadState.h"
#include "ui/Overlay.h"
#include "ui/PlatformWording.h"
#include "ui/Rule.h"
#include "ui/SaveMark.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace olvane::pages {

namespace {

constexpr ui::TextStyle helpText{10.5};
constexpr qreal providerSelectWidth = 180;
constexpr int confirmFieldWidth = 200;
// Indent of the file-row dividers, so each rule starts past the icon column rather than at the
// card's edge.
constexpr int fileDividerIndent = 36;
constexpr qreal logoSize = 26;

QString connectionHelp()
{
    // %1 becomes DataFolder::shortName(), the home-relative folder name for this build.
    return QStringLiteral("Auto-generated the first time the server ever started (saved to %1/.admin_token and to "
                          "config.toml's admin_key). It's the credential every client — this app, Claude Desktop, "
                          "Cursor, any MCP or REST client — sends as `Authorization: Bearer <token>` to read/write "
                          "memories on your local server. Paste this same value when connecting a new client (see "
                          "Connections → Manual config for the ready-made snippet).")
        .arg(DataFolder::shortName());
}

QString webAccessIntro(const QString &baseUrl)
{
    // The base URL is joined by concatenation, and .arg applies only to the last literal, so a %
    // sign in the URL is never read as a placeholder.
    return QStringLiteral("Let web assistants — ChatGPT, Claude web, Perplexity — reach this local app over the "
                          "internet. They connect from the vendor's cloud, so expose `")
        + baseUrl
        + QStringLiteral("/mcp` on a public HTTPS URL (a tunnel like `cloudflared` or `ngrok`, or a reverse proxy) "
                         "and pin that public URL below. They authenticate with your API key (sent as a Bearer "
                         "token) or, for ChatGPT/Claude web, OAuth — this toggle enables OAuth and writes the "
                         "`[oauth]` block of `%1/config.toml`. The API-key path works without it.")
              .arg(DataFolder::shortName());
}

QString providerLabel(api::LlmProvider provider)
{
    switch (provider) {
    case api::LlmProvider::Auto: return QStringLiteral("Auto · server proxy");
    case api::LlmProvider::OpenAi: return QStringLiteral("OpenAI · direct");
    case api::LlmProvider::Anthropic: return QStringLiteral("Anthropic · direct");
    case api::LlmProvider::Ollama: return QStringLiteral("Ollama · local");
    }
    // An unknown provider value gets an empty label.
    return QString();
}

} // namespace

// ---- Connection ---------------------------------------------------------------------------------

ConnectionSection::ConnectionSection(ConnectionSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = ui::column(this, ui::Spacing::m);
    // Each keystroke goes to the settings object; the field shows it again only through refresh.
    m_url = new SettingsField(QStringLiteral("http://127.0.0.1:8080"), false,
                              [settings](const QString &text) { settings->setUrlInput(text); }, this);
    column->addWidget(labeledField(QStringLiteral("API URL"), m_url));

    auto *tokenRow = new QWidget(this);
    auto *tokenLayout = ui::row(tokenRow, ui::Spacing::xs);
    m_token = new SettingsField(QStringLiteral("Paste token"), true,
                                [settings](const QString &text) { settings->setTokenInput(text); }, tokenRow);
    m_reveal = new ui::ZelButton(QString(), QStringLiteral("eye"), ui::ZELGhost{ui::ZELControlSize::small, ui::ZEL::inkMid}, tokenRow);
    m_copy = new ui::ZelButton(QString(), QStringLiteral("doc.on.doc"), ui::ZELGhost{ui::ZELControlSize::small, ui::ZEL::inkMid},
                               tokenRow);
    m_copy->setToolTip(QStringLiteral("Copy token"));
    m_copy->setAccessibleName(QStringLiteral("Copy token"));
    tokenLayout->addWidget(m_token, 1);
    tokenLayout->addWidget(m_reveal);
    tokenLayout->addWidget(m_copy);
    column->addWidget(labeledField(QStringLiteral("Admin Token"), tokenRow));
    // labeledField named tokenRow, which has no focus proxy, so the line edit inside it is named
    // here instead.
    m_token->lineEdit()->setAccessibleName(QStringLiteral("Admin Token"));

    m_help = richHelp(connectionHelp(), helpText, this);
    column->addWidget(m_help);

    m_save = primaryButton(QStringLiteral("Save"));
    auto *clear = plainButton(QStringLiteral("Clear"), ui::ZEL::errorRed);
    m_saved = savedIndicator();
    m_sessionOnly = warningLine(this);
    column->addWidget(actionRow({m_save, clear, m_saved, m_sessionOnly}, this));

    // The buttons call the settings object directly. The section changes nothing itself and waits
    // for changed.
    connect(m_reveal, &QAbstractButton::clicked, settings, &ConnectionSettings::toggleReveal);
    connect(m_copy, &QAbstractButton::clicked, settings, &ConnectionSettings::copyToken);
    connect(m_save, &QAbstractButton::clicked, settings, &ConnectionSettings::save);
    connect(clear, &QAbstractButton::clicked, settings, &ConnectionSettings::clear);
    // Every change to the settings, whether made here or elsewhere, redraws the whole section. The
    // first call fills the section before it is shown.
    connect(settings, &ConnectionSettings::changed, this, &ConnectionSection::refresh);
    refresh();
}

void ConnectionSection::refresh()
{
    m_url->setText(m_settings->urlInput());
    m_token->setText(m_settings->tokenInput());
    const bool revealed = m_settings->tokenRevealed();
    // Revealing switches the field from password echo to plain text, and switches the eye symbol
    // and its tooltip to the opposite action.
    m_token->setSecure(!revealed);
    m_reveal->setSymbol(revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    const QString revealHelp = revealed ? QStringLiteral("Hide token") : QStringLiteral("Reveal token");
    m_reveal->setToolTip(revealHelp);
    m_reveal->setAccessibleName(revealHelp);
    m_copy->setEnabled(m_settings->canCopy());
    m_save->setEnabled(m_settings->canSave());
    m_saved->setVisible(m_settings->isSaved());
    // The amber line shows the settings' session-only notice, or hides when there is none.
    showError(m_sessionOnly, m_settings->sessionOnlyNotice());
}

// ---- Assistant LLM ------------------------------------------------------------------------------

AssistantLlmSection::AssistantLlmSection(AssistantLlmSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = ui::column(this, ui::Spacing::m);
    auto *intro = ui::label(ui::TextRole::body,
                            QStringLiteral("Olvane itself has no LLM — it's a memory engine. The native assistant needs an "
                                           "LLM to talk back. Choose how it should connect."),
                            ui::ZEL::inkMid, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *notifier = new ui::Notifier(this);
    // The notifier relays the settings' changes, so the binding reads the provider again and the
    // dropdown follows.
    connect(settings, &AssistantLlmSettings::changed, notifier, &ui::Notifier::notify);
    // The binding reads from values().provider, and a choice in the dropdown goes through
    // chooseProvider.
    ui::Binding<api::LlmProvider> provider([settings] { return settings->values().provider; },
                                           [settings](const api::LlmProvider &chosen) { settings->chooseProvider(chosen); }, notifier);
    auto *select = new ui::ZELSelect<api::LlmProvider>(api::allLlmProviders(), provider, providerLabel, providerSelectWidth, this);
    column->addWidget(labeledField(QStringLiteral("PROVIDER"), select));

    // Made without a parent; labeledField's layout adopts it.
    m_key = new SettingsField(QString(), true, [settings](const QString &text) { settings->setApiKey(text); });
    m_keyRow = labeledField(QStringLiteral("API KEY"), m_key);
    column->addWidget(m_keyRow);

    m_modelRows = new QWidget(this);
    auto *modelColumn = ui::column(m_modelRows, ui::Spacing::m);
    m_model = new SettingsField(QString(), false, [settings](const QString &text) { settings->setModel(text); });
    m_baseUrl = new SettingsField(QString(), false, [settings](const QString &text) { settings->setBaseUrl(text); });
    modelColumn->addWidget(labeledField(QStringLiteral("MODEL"), m_model));
    modelColumn->addWidget(labeledField(QStringLiteral("BASE URL"), m_baseUrl));
    column->addWidget(m_modelRows);

    auto *save = primaryButton(QStringLiteral("Save LLM"));
    m_reset = plainButton(QStringLiteral("Reset to defaults"), ui::ZEL::inkMid);
    m_saved = new ui::SaveMark;
    column->addWidget(actionRow({save, m_reset, m_saved}, this));

    connect(save, &QAbstractButton::clicked, settings, &AssistantLlmSettings::save);
    connect(m_reset, &QAbstractButton::clicked, settings, &AssistantLlmSettings::resetToDefaults);
    connect(settings, &AssistantLlmSettings::changed, this, &AssistantLlmSection::refresh);
    refresh();
}

void AssistantLlmSection::refresh()
{
    const api::LlmSettings values = m_settings->values();
    // Which rows appear depends on the chosen provider, through showsKey and showsModelAndBaseUrl.
    m_keyRow->setVisible(m_settings->showsKey());
    m_key->setPlaceholder(m_settings->keyPlaceholder());
    m_key->setText(values.apiKey);
    m_modelRows->setVisible(m_settings->showsModelAndBaseUrl());
    // Empty model and base URL fields show the provider's defaults as placeholders.
    m_model->setPlaceholder(api::defaultModel(values.provider));
    m_model->setText(values.model);
    m_baseUrl->setPlaceholder(api::defaultBaseUrl(values.provider));
    m_baseUrl->setText(values.baseUrl);
    m_reset->setVisible(m_settings->showsReset());
    // One SaveMark shows both the saved state and the settings' warning.
    m_saved->setState(m_settings->isSaved(), m_settings->warning());
}

// ---- Web access ---------------------------------------------------------------------------------

WebAccessSection::WebAccessSection(WebAccessSettings *settings, api::ApiClient *client, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_client(client)
{
    auto *column = ui::column(this, ui::Spacing::m);
    // Left empty here; refresh fills it because the text quotes the client's base URL, which can
    // change.
    m_intro = richHelp(QString(), ui::TextRole::body, this);
    m_intro->setColour(ui::ZEL::inkMid);
    column->addWidget(m_intro);

    auto *notifier = new ui::Notifier(this);
    connect(settings, &WebAccessSettings::changed, notifier, &ui::Notifier::notify);
    // The toggle reads enabled() and writes through setEnabled, and the notifier keeps it in step
    // with later changes.
    ui::Binding<bool> enabled([settings] { return settings->enabled(); },
                              [settings](const bool &on) { settings->setEnabled(on); }, notifier);
    m_toggle = new ui::ZELToggle(enabled, QStringLiteral("Enable web access (OAuth on /mcp)"), ui::systemFont(12), this);
    column->addWidget(m_toggle);

    m_issuer = new SettingsField(QStringLiteral("https://olvane.example.trycloudflare.com"), false,
                                 [settings](const QString &text) { settings->setIssuer(text); }, this);
    column->addWidget(labeledField(QStringLiteral("PUBLIC URL (issuer)"), m_issuer));
    column->addWidget(richHelp(QStringLiteral("The public base URL where this server is reachable (no trailing slash, no "
                                              "`/mcp`). Leave empty only if a reverse proxy sets X-Forwarded-Proto/Host. "
                                              "Web assistants then use this URL + `/mcp`."),
                               ui::TextRole::caption, this));

    m_warning = new QWidget(this);
    auto *warningRow = ui::row(m_warning, ui::Spacing::xs);
    warningRow->setAlignment(Qt::AlignTop);
    warningRow->addWidget(new ui::SymbolImage(QStringLiteral("exclamationmark.triangle.fill"), 10, ui::ZEL::warnAmber, m_warning),
                          0, Qt::AlignTop);
    m_warningText = ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::warnAmber, m_warning);
    m_warningText->setWordWrap(true);
    warningRow->addWidget(m_warningText, 1);
    column->addWidget(m_warning);

    auto *save = primaryButton(QStringLiteral("Save & restart"));
    auto *reload = plainButton(QStringLiteral("Reload from file"), ui::ZEL::inkMid);
    m_saved = savedIndicator(QStringLiteral("Saved · restarting server"));
    m_error = ui::label(ui::TextRole::monoSmall, QString(), ui::ZEL::errorRed, this);
    column->addWidget(actionRow({save, reload, m_saved, m_error}, this));

    connect(save, &QAbstractButton::clicked, settings, &WebAccessSettings::save);
    // Reload calls the settings' hydrate, and the section then redraws from whatever values
    // result.
    connect(reload, &QAbstractButton::clicked, settings, &WebAccessSettings::hydrate);
    connect(settings, &WebAccessSettings::changed, this, &WebAccessSection::refresh);
    // With a client, a change of its base URL redraws the intro. Without one, refresh quotes
    // api::ApiClient::defaultBaseUrlText.
    if (client)
        connect(client, &api::ApiClient::baseUrlChanged, this, &WebAccessSection::refresh);
    refresh();
}

void WebAccessSection::refresh()
{
    m_intro->setText(ui::inlineMarkdownHtml(webAccessIntro(m_client ? m_client->baseUrl() : api::ApiClient::defaultBaseUrlText)));
    m_issuer->setText(m_settings->issuer());
    // The warning row and the error label are each shown only while their optional holds a value.
    const auto warning = m_settings->warning();
    m_warning->setVisible(warning.has_value());
    m_warningText->setText(warning.value_or(QString()));
    m_saved->setVisible(m_settings->isSaved());
    m_error->setVisible(m_settings->error().has_value());
    m_error->setText(m_settings->error().value_or(QString()));
}

// ---- Files --------------------------------------------------------------------------------------

FilesSection::FilesSection(DesktopOpener *desktop, QWidget *parent)
    : QWidget(parent)
{
    // Guarded so a click after the opener is destroyed does nothing.
    QPointer<DesktopOpener> opener(desktop);
    // Each click works the path out again and hands it over; nothing is checked.
    const auto openPath = [opener](QString DataFolder::*path) {
        return [opener, path] {
            if (opener)
                opener->open(QUrl::fromLocalFile(DataFolder::current().*path));
        };
    };
    auto *column = ui::column(this, 0);
    m_log = new FileRow(QStringLiteral("doc.text"), QStringLiteral("Server Logs"), QString(), ui::ZEL::runBlue,
                        openPath(&DataFolder::log), this);
    m_config = new FileRow(QStringLiteral("gear"), QStringLiteral("Configuration"), QString(), ui::ZEL::warnAmber,
                           openPath(&DataFolder::config), this);
    m_folder = new FileRow(QStringLiteral("folder"), QStringLiteral("Olvane Folder"), QString(), ui::ZEL::warnYellow,
                           openPath(&DataFolder::folder), this);
    // Each call makes a new divider, whose left margin of fileDividerIndent (36) starts the rule
    // past the icon column.
    const auto divider = [this] {
        auto *box = new QWidget(this);
        auto *row = ui::row(box, 0, {fileDividerIndent, 0, 0, 0});
        row->addWidget(new ui::Rule(Qt::Horizontal, ui::ZEL::hairlineSoft, box));
        return box;
    };
    column->addWidget(m_log);
    column->addWidget(divider());
    column->addWidget(m_config);
    column->addWidget(divider());
    column->addWidget(m_folder);
    refresh();
}

void FilesSection::showEvent(QShowEvent *event)
{
    // Paths are read again whenever the section is shown, so the subtitles follow the current home
    // folder and build.
    refresh();
    QWidget::showEvent(event);
}

void FilesSection::refresh()
{
    const DataFolder paths = DataFolder::current();
    m_log->setSubtitle(paths.log);
    m_config->setSubtitle(paths.config);
    m_folder->setSubtitle(paths.folder);
}

// ---- Danger zone --------------------------------------------------------------------------------

DangerZoneSection::DangerZoneSection(DangerZoneState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = ui::column(this, ui::Spacing::sm);
    column->addWidget(ui::label(ui::TextRole::headline, QStringLiteral("Erase all data"), ui::ZEL::errorRed, this));
    auto *description = ui::label(
        ui::TextRole::callout,
        ui::platformWording(QStringLiteral("Deletes every memory, entity, relation, commit, memory block, pending conversation and "
                                           "profile from this Mac's store. Your API keys and configuration are kept. This "
                                           "cannot be undone — consider Lifecycle → Export backup first.")),
        ui::ZEL::inkMid, this);
    description->setWordWrap(true);
    column->addWidget(description);

    auto *row = new QWidget(this);
    auto *rowLayout = ui::row(row, ui::Spacing::sm);
    m_confirm = new SettingsField(QStringLiteral("Type DELETE to confirm"), false,
                                  [state](const QString &text) { state->setConfirmText(text); }, row);
    m_confirm->lineEdit()->setFont(ui::systemFont(11, QFont::Normal, true));
    m_confirm->setFill(ui::ZEL::bgPill);
    m_confirm->setFixedWidth(confirmFieldWidth);
    m_erase = new ui::ZelButton(QStringLiteral("Erase everything"), ui::ZELDanger{ui::ZELControlSize::small}, row);
    m_spinner = new ui::ZelSpinner(8, row);
    m_status = ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::okGreen, row);
    m_error = ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::errorRed, row);
    m_error->setWordWrap(true);
    rowLayout->addWidget(m_confirm);
    rowLayout->addWidget(m_spinner);
    rowLayout->addWidget(m_erase);
    rowLayout->addWidget(m_status);
    rowLayout->addWidget(m_error, 1);
    rowLayout->addStretch(0);
    column->addWidget(row);

    // The click lambda lives as long as this section, which may outlast the state; the guarded
    // pointer turns a late click into nothing.
    QPointer<DangerZoneState> guarded(state);
    connect(m_erase, &QAbstractButton::clicked, this, [guarded] {
        if (guarded)
            guarded->wipeAll();
    });
    connect(state, &DangerZoneState::changed, this, &DangerZoneSection::refresh);
    refresh();
}

void DangerZoneSection::refresh()
{
    m_confirm->setText(m_state->confirmText());
    const bool wiping = m_state->isWiping();
    // While wiping, the button reads "Erasing…" and the spinner shows. Whether the button is
    // enabled follows canWipe alone.
    m_erase->setText(wiping ? QStringLiteral("Erasing…") : QStringLiteral("Erase everything"));
    m_erase->setEnabled(m_state->canWipe());
    m_spinner->setVisible(wiping);
    // The status and error lines are each shown only while their optional is set.
    m_status->setVisible(m_state->status().has_value());
    m_status->setText(m_state->status().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());
    m_error->setText(m_state->error().value_or(QString()));
}

// ---- About --------------------------------------------------------------------------------------

AboutSection::AboutSection(ActionContext *actions, QWidget *parent)
    : QWidget(parent)
{
    auto *column = ui::column(this, ui::Spacing::sm);

    auto *brand = new QWidget(this);
    auto *brandRow = ui::row(brand, ui::Spacing::sm);
    brandRow->addWidget(new ui::ZELLogoPill(logoSize, false, brand));
    auto *names = ui::column(nullptr, 2);
    names->addWidget(ui::label(ui::TextStyle{14, QFont::Medium}, QStringLiteral("Olvane"), ui::ZEL::ink, brand));
    names->addWidget(ui::label(ui::TextRole::callout, QStringLiteral("Local-first memory engine · by Tarvenik Inc."),
                               ui::ZEL::inkMid, brand));
    brandRow->addLayout(names);
    brandRow->addStretch(1);
    column->addWidget(brand);

    column->addWidget(new ui::Rule(Qt::Horizontal, ui::ZEL::hairlineSoft, this));

    auto *onboarding = new QWidget(this);
    auto *onboardingRow = ui::row(onboarding, ui::Spacing::s);
    auto *texts = ui::column(nullptr, 2);
    texts->addWidget(ui::label(ui::TextRole::headline, QStringLiteral("Onboarding"), ui::ZEL::ink, onboarding));
    auto *detail = ui::label(ui::TextRole::callout,
                             QStringLiteral("Replay the first-launch welcome, connect and assistant-detection steps."),
                             ui::ZEL::inkMid, onboarding);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    onboardingRow->addLayout(texts, 1);
    auto *replay = new ui::ZelButton(QStringLiteral("Show onboarding again"), ui::ZELSecondary{}, onboarding);
    onboardingRow->addWidget(replay);
    column->addWidget(onboarding);

    // The action context is guarded because the button can be clicked after the context is gone;
    // runSave then receives a null pointer and runs nothing.
    connect(replay, &QAbstractButton::clicked, this, [this, actions = QPointer<ActionContext>(actions)] {
        // The fixed key lets the action context refuse a second replay while one is running, and
        // lets followers watch it by prefix.
        runSave(actions, this, QStringLiteral("settings/about/replay-onboarding"), [] {
            // False, not absent: the dashboard watches the key and shows the wizard while it is false.
            engine::writeFlag(onboardedKey, false);
            return ActionOutcome::success();
        });
    });
}

} // namespace olvane::pages
