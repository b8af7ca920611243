/*
 * Builds the engine settings sections (cloud sync, LAN access, MCP tools, project files, gateway,
 * embedder) as widgets over settings objects. Each section's constructor lays out its controls
 * once, binds toggles, selects and fields to getters and setters on its settings object, and wires
 * buttons to slots such as save and hydrate. Each section's constructor ends by calling refresh(),
 * which reads the state back into text, visibility, enabled flags and error lines. Refresh is
 * connected to the state's change signals, so an edit made through a control, a save or a reload
 * is redrawn by the same path. Lambdas and coroutines that can outlive their target hold it
 * through QPointer and check it before use.
 */
#include "pages/settings/EngineSections.h"

#include "api/ApiClient.h"
#include "engine/CloudOAuthClient.h"
#include "engine/config/ServerHostConfigPatcher.h"
#include "pages/settings/CloudSyncSettings.h"
#include "pages/settings/EmbedderSetup.h"
#include "pages/settings/EngineSwitchSettings.h"
#include "pages/settings/GatewaySettings.h"
#include "pages/settings/ProjectFilesSettings.h"
#include "pages/settings/ProjectTargetList.h"
#include "pages/settings/SettingsKit.h"
#include "pages/settings/SettingsState.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/FileDialog.h"
#include "ui/InlineMarkdown.h"
#include "ui/Overlay.h"
#include "ui/PlatformWording.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {

// Side length of the status dots drawn by SyncLegRow and ProjectFilesSection.
constexpr qreal dotSide = 6;
// Fixed widths for the gateway's provider and inject-format selects and for the embedder's backend
// select.
constexpr qreal gatewaySelectWidth = 160;
constexpr qreal backendSelectWidth = 180;
// Number of per-model usage lines GatewaySection creates up front. With six models in the usage
// data, only the first four are shown.
constexpr int shownModels = 4;
// Style for the teammates address label in LanAccessSection.
constexpr ui::TextStyle addressText{11, QFont::Normal, true};
// Gateway and embedder sections show this notice after saving. Cloud sync, LAN access and MCP
// tools show restartingNotice instead.
const QString restartNotice = QStringLiteral("Saved · restart server");
const QString restartingNotice = QStringLiteral("Saved · restarting server");

// Word wrap lets long help text break inside the column instead of widening the whole section.
ui::ZelLabel *paragraph(const QString &text, const ui::TextStyle &role, const ui::ZelToken &colour, QWidget *parent)
{
    auto *line = ui::label(role, text, colour, parent);
    line->setWordWrap(true);
    return line;
}

// A notifier that speaks whenever the state does, for the bindings of a section's controls.
template <typename State>
ui::Notifier *notifierFor(State *state, QWidget *section)
{
    // Parented to the section, so the notifier and its connection go away with the section.
    auto *notifier = new ui::Notifier(section);
    QObject::connect(state, &State::changed, notifier, &ui::Notifier::notify);
    return notifier;
}

// Adapts a plain bool setter to the const-reference setter that Binding takes. The notifier tells
// the toggle when to call get again.
ui::ZELToggle *toggle(const QString &label, std::function<bool()> get, std::function<void(bool)> set, ui::Notifier *notifier,
                      QWidget *parent)
{
    ui::Binding<bool> binding(std::move(get), [set = std::move(set)](const bool &on) { set(on); }, notifier);
    return new ui::ZELToggle(binding, label, ui::systemFont(12), parent);
}

// A panel on the informational tint (usage figures, the embedder's note).
ui::Card *tintedPanel(QWidget *parent)
{
    auto *panel = new ui::Card(parent);
    panel->setFill(ui::ZEL::runBlueBg);
    panel->setEdgeless();
    return panel;
}

// The idle tone falls through to ghost ink, the same colour a row shows before any snapshot
// exists.
ui::ZelToken legColour(CloudSyncSettings::LegTone tone)
{
    switch (tone) {
    case CloudSyncSettings::LegTone::ok: return ui::ZEL::okGreen;
    case CloudSyncSettings::LegTone::failed: return ui::ZEL::errorRed;
    case CloudSyncSettings::LegTone::idle: break;
    }
    return ui::ZEL::inkGhost;
}

// Config path under the data folder's short name. Gateway and embedder intros quote it to say
// which file a save rewrites.
QString engineConfigName()
{
    return DataFolder::shortName() + QStringLiteral("/config.toml");
}

} // namespace

// ---- Cloud sync ---------------------------------------------------------------------------------

SyncLegRow::SyncLegRow(const QString &label, QString verb, QString past, QWidget *parent)
    : QWidget(parent)
    , m_verb(std::move(verb))
    , m_past(std::move(past))
    , m_dot(new ui::Swatch(dotSide, ui::ZEL::inkGhost, ui::Swatch::Shape::circle, this))
    , m_line(ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::inkMid, this))
{
    // Dot, fixed caption, then the status line. The status line takes the stretch and wraps, so
    // long failures grow downward.
    auto *row = ui::row(this, ui::Spacing::xs);
    row->addWidget(m_dot);
    row->addWidget(ui::label(ui::TextRole::monoCaption, label, ui::ZEL::inkGhost, this));
    m_line->setWordWrap(true);
    row->addWidget(m_line, 1);
    // Starts in the no-snapshot state, so a new row shows the idle colour and whatever line
    // legLine gives for an empty leg.
    setLeg(std::nullopt);
}

// Colour and text come from the same snapshot through CloudSyncSettings' helpers, so dot and
// wording always agree. The stored verbs let push and pull phrase the same snapshot differently.
void SyncLegRow::setLeg(const std::optional<model::SyncStateSnapshot> &leg)
{
    m_dot->setColour(legColour(CloudSyncSettings::legTone(leg)));
    m_line->setText(CloudSyncSettings::legLine(leg, m_verb, m_past));
}

// Returns the line last written by setLeg.
QString SyncLegRow::text() const
{
    return m_line->text();
}

CloudSyncSection::CloudSyncSection(CloudSyncSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = ui::column(this, ui::Spacing::m);
    column->addWidget(paragraph(ui::platformWording(QStringLiteral(
                                    "Keep another Olvane in step with this Mac — normally your cloud account, so the web "
                                    "dashboard and any remote assistant see what you captured here. Each pass sends only what "
                                    "changed since the last one, at full fidelity (history, supersessions and all).")),
                                ui::TextRole::body, ui::ZEL::inkMid, this));
    column->addWidget(symbolNote(QStringLiteral("arrow.up.circle"),
                                 QStringLiteral("Additive: nothing is ever deleted on either side, so a memory you archive here "
                                                "stays at the destination until its own lifecycle retires it."),
                                 ui::ZEL::inkGhost, this));
    ui::Notifier *notifier = notifierFor(settings, this);
    // The pointer-to-member lets one lambda bind any bool field of CloudSyncForm. Writes go
    // through settings->edit rather than touching the form directly, and the shared notifier keeps
    // every toggle rereading its field on change.
    const auto formToggle = [settings, notifier](const QString &label, bool CloudSyncForm::*field, QWidget *parent) {
        return toggle(
            label, [settings, field] { return settings->form().*field; },
            [settings, field](bool on) { settings->edit([&](CloudSyncForm &form) { form.*field = on; }); }, notifier, parent);
    };
    column->addWidget(formToggle(ui::platformWording(QStringLiteral("Push this Mac's memory to a remote Olvane")),
                                 &CloudSyncForm::enabled, this));

    // Everything below the master toggle lives in m_block, which refresh hides while form.enabled
    // is false.
    m_block = new QWidget(this);
    auto *block = ui::column(m_block, ui::Spacing::m);

    // The connected and signed-out panels are alternatives. Refresh shows exactly one of them,
    // based on form.connected.
    m_connected = new QWidget(m_block);
    auto *connected = ui::column(m_connected, ui::Spacing::xxs);
    // Created without a parent; addLayout on the column reparents it into m_connected.
    auto *connectedRow = ui::row(nullptr, ui::Spacing::s);
    connectedRow->addWidget(new ui::SymbolImage(QStringLiteral("checkmark.circle.fill"), ui::SymbolSize::regular, ui::ZEL::okGreen,
                                                m_connected));
    m_connectedLine = ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::inkMid, m_connected);
    connectedRow->addWidget(m_connectedLine);
    connectedRow->addStretch(1);
    auto *disconnect = new ui::ZelButton(QStringLiteral("Disconnect"), ui::ZELSecondary{ui::ZELControlSize::small}, m_connected);
    connectedRow->addWidget(disconnect);
    connected->addLayout(connectedRow);
    connected->addWidget(paragraph(QStringLiteral("Signed in with your Olvane account. The destination is fixed — there is "
                                                  "nothing to configure."),
                                   ui::TextRole::monoSmall, ui::ZEL::inkGhost, m_connected));
    // Carries refreshProblem, which is shown only while connected. Sign-in failures go to
    // m_connectError in the signed-out panel.
    m_refreshProblem = errorLine(m_connected);
    connected->addWidget(m_refreshProblem);
    block->addWidget(m_connected);

    m_signedOut = new QWidget(m_block);
    auto *signedOut = ui::column(m_signedOut, ui::Spacing::xxs);
    m_signIn = new ui::ZelButton(QStringLiteral("Connect with your Olvane account"), QStringLiteral("person.badge.key"),
                                 ui::ZELPrimary{ui::ZELControlSize::small}, m_signedOut);
    m_signIn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    signedOut->addWidget(m_signIn);
    signedOut->addWidget(paragraph(QStringLiteral("Sign in with the same account you use for Olvane cloud — no URL, no API key. "
                                                  "The connection uses OAuth, like the iOS app."),
                                   ui::TextRole::monoSmall, ui::ZEL::inkGhost, m_signedOut));
    m_connectError = errorLine(m_signedOut);
    signedOut->addWidget(m_connectError);
    block->addWidget(m_signedOut);

    // The interval is stored as raw text in intervalMins; nothing here parses it. The "15" is only
    // a placeholder.
    m_interval = new SettingsField(QStringLiteral("15"), false, [settings](const QString &text) {
        settings->edit([&](CloudSyncForm &form) { form.intervalMins = text; });
    });
    block->addWidget(labeledField(QStringLiteral("EVERY (MINUTES)"), m_interval));
    block->addWidget(formToggle(QStringLiteral("Include entities and relations"), &CloudSyncForm::includeGraph, m_block));
    block->addWidget(formToggle(QStringLiteral("Include Memory Blocks"), &CloudSyncForm::includeBlocks, m_block));
    // Shown only while includeBlocks is on (see refresh).
    m_blocksWarning = symbolNote(QStringLiteral("exclamationmark.triangle"),
                                 ui::platformWording(QStringLiteral(
                                     "Blocks are matched by name and overwritten at the destination. If you also edit blocks in "
                                     "the web dashboard, this Mac wins and that edit is lost. Turn this off if blocks are "
                                     "authored there.")),
                                 ui::ZEL::warnAmber, m_block);
    block->addWidget(m_blocksWarning);
    block->addWidget(new ui::Rule(Qt::Horizontal, ui::ZEL::hairline, m_block));
    block->addWidget(formToggle(QStringLiteral("Also bring back what was written at the destination"), &CloudSyncForm::pullEnabled,
                                m_block));
    block->addWidget(paragraph(ui::platformWording(QStringLiteral(
                                   "The return leg. Without it, anything captured against your cloud account — a phone, ChatGPT "
                                   "over MCP, the web dashboard — stays there and never reaches this Mac. Still additive: it "
                                   "brings new memories, never deletions.")),
                               ui::TextRole::monoSmall, ui::ZEL::inkGhost, m_block));
    // Shown only while pullEnabled is on, next to the pull toggle it qualifies.
    m_pullNote = symbolNote(QStringLiteral("info.circle"),
                            QStringLiteral("Memory Blocks never come back, whatever the setting above says: they are matched by "
                                           "name, so importing one would silently overwrite what you edited here."),
                            ui::ZEL::inkGhost, m_block);
    block->addWidget(m_pullNote);
    auto *legs = ui::column(nullptr, ui::Spacing::xxs);
    // Push uses the same word for both tenses. Pull uses "received" and "brought back", both
    // handed to legLine.
    m_push = new SyncLegRow(QStringLiteral("PUSH"), QStringLiteral("sent"), QStringLiteral("sent"), m_block);
    m_pull = new SyncLegRow(QStringLiteral("PULL"), QStringLiteral("received"), QStringLiteral("brought back"), m_block);
    legs->addWidget(m_push);
    legs->addWidget(m_pull);
    block->addLayout(legs);
    column->addWidget(m_block);

    auto *save = primaryButton(QStringLiteral("Save & restart"));
    // The button's coroutine and the sign-in lambda can run after settings is gone. QPointer turns
    // that into a no-op instead of a dangling call.
    QPointer<CloudSyncSettings> guarded(settings);
    // The guard is checked once, before the co_await. A sync already in flight holds on to the
    // Task that syncNow returned.
    m_syncNow = new ui::AsyncButton(
        [guarded]() -> QCoro::Task<void> {
            if (guarded)
                co_await guarded->syncNow();
        },
        QStringLiteral("Sync now"), QStringLiteral("arrow.triangle.2.circlepath"), ui::ZELSecondary{ui::ZELControlSize::small});
    m_saved = savedIndicator(restartingNotice);
    m_error = errorLine(this);
    m_sessionOnly = warningLine(this);
    // One row holds Save, Sync now, the saved notice and two message lines. Refresh hides
    // whichever of these do not apply.
    column->addWidget(actionRow({save, m_syncNow, m_saved, m_error, m_sessionOnly}, this));

    // Connected with settings as context, so the button connections end if settings is destroyed.
    connect(save, &QAbstractButton::clicked, settings, &CloudSyncSettings::save);
    connect(disconnect, &QAbstractButton::clicked, settings, &CloudSyncSettings::disconnectAccount);
    connect(m_signIn, &QAbstractButton::clicked, this, [guarded] {
        if (guarded)
            guarded->connectAccount();
    });
    // Redraws on every state change. The direct call afterwards paints the initial state, because
    // the constructor ran before any signal.
    connect(settings, &CloudSyncSettings::changed, this, &CloudSyncSection::refresh);
    refresh();
}

// Rebuilds every visible property from the current form and status on each call. It keeps no state
// of its own, so calling it twice is harmless.
void CloudSyncSection::refresh()
{
    const CloudSyncForm &form = m_settings->form();
    m_block->setVisible(form.enabled);
    m_connected->setVisible(form.connected);
    m_signedOut->setVisible(!form.connected);
    // Recomputed each refresh from the OAuth client's base URL rather than stored in the form.
    m_connectedLine->setText(QStringLiteral("Connected ✓ — ") + engine::CloudOAuthClient::baseUrl().toString());
    // While a connection is in progress, the sign-in button is disabled and relabelled, so a
    // second click cannot start another flow.
    const bool connecting = m_settings->isConnecting();
    m_signIn->setEnabled(!connecting);
    m_signIn->setText(connecting ? QStringLiteral("Connecting…") : QStringLiteral("Connect with your Olvane account"));
    m_signIn->setSymbol(connecting ? QStringLiteral("progress.indicator") : QStringLiteral("person.badge.key"));
    showError(m_connectError, m_settings->connectError());
    showError(m_refreshProblem, m_settings->refreshProblem());
    m_interval->setText(form.intervalMins);
    m_blocksWarning->setVisible(form.includeBlocks);
    m_pullNote->setVisible(form.pullEnabled);
    const auto &status = m_settings->status();
    // Without a status, both legs get nullopt and fall back to the idle dot and line.
    m_push->setLeg(status ? status->state : std::nullopt);
    m_pull->setLeg(status ? status->pullState : std::nullopt);
    // The pull leg is still updated while pullEnabled is off, but it stays hidden, so turning pull
    // on shows current data immediately.
    m_pull->setVisible(form.pullEnabled);
    const bool running = m_settings->isRunning();
    // Sync now appears only with sync enabled. While a pass runs, it is disabled and reads
    // "Syncing…".
    m_syncNow->setVisible(form.enabled);
    m_syncNow->setText(running ? QStringLiteral("Syncing…") : QStringLiteral("Sync now"));
    m_syncNow->setEnabled(!running);
    m_saved->setVisible(m_settings->isSaved());
    showError(m_error, m_settings->error());
    showError(m_sessionOnly, m_settings->sessionOnlyNotice());
}

// ---- LAN access ---------------------------------------------------------------------------------

LanAccessSection::LanAccessSection(EngineSwitchSettings *settings, api::ApiClient *client, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_client(client)
{
    auto *column = ui::column(this, ui::Spacing::m);
    auto *intro = richHelp(ui::platformWording(QStringLiteral(
                               "Turn this Mac into a shared memory server for your team. When on, the server binds to all "
                               "network interfaces (`0.0.0.0`) so other machines on the same local network can connect their "
                               "assistants over MCP — no tunnel, no cloud. Off = loopback only (`127.0.0.1`), reachable only "
                               "from this Mac. Give each teammate their own tenant API key (bound to their profile) under "
                               "Tenants.")),
                           ui::TextRole::body, this);
    intro->setColour(ui::ZEL::inkMid);
    column->addWidget(intro);
    // Binds the toggle to isOn and setOn. Refresh reacts to the same changed signal to show or
    // hide the reach panel.
    ui::Notifier *notifier = notifierFor(settings, this);
    column->addWidget(toggle(
        QStringLiteral("Expose the server on the local network"), [settings] { return settings->isOn(); },
        [settings](bool on) { settings->setOn(on); }, notifier, this));

    // The address and the security warning matter only when exposed, so refresh ties this panel to
    // isOn.
    m_reach = new QWidget(this);
    auto *reach = ui::column(m_reach, ui::Spacing::m);
    auto *addressBlock = ui::column(nullptr, ui::Spacing::xxs);
    addressBlock->addWidget(ui::label(ui::TextRole::monoCaption, QStringLiteral("Teammates connect their MCP client to:"),
                                      ui::ZEL::inkGhost, m_reach));
    m_address = ui::label(addressText, QString(), ui::ZEL::inkSoft, m_reach);
    // Selectable by mouse and keyboard so the address can be copied and handed to teammates.
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addressBlock->addWidget(m_address);
    reach->addLayout(addressBlock);
    reach->addWidget(symbolNote(QStringLiteral("lock.shield"),
                                QStringLiteral("Anyone on this network who has a valid API key can reach your memory. Only enable "
                                               "on a trusted network, and issue least-privilege (Read-only / Read/write) keys per "
                                               "person."),
                                ui::ZEL::warnAmber, m_reach));
    column->addWidget(m_reach);

    auto *save = primaryButton(QStringLiteral("Save & restart"));
    m_saved = savedIndicator(restartingNotice);
    m_error = errorLine(this);
    column->addWidget(actionRow({save, m_saved, m_error}, this));

    connect(save, &QAbstractButton::clicked, settings, &EngineSwitchSettings::save);
    connect(settings, &EngineSwitchSettings::changed, this, &LanAccessSection::refresh);
    // With no client there is no base-URL signal, and lookUpAddress uses the default base URL
    // text.
    if (client)
        connect(client, &api::ApiClient::baseUrlChanged, this, &LanAccessSection::lookUpAddress);
    refresh();
}

QString LanAccessSection::address() const
{
    return m_address->text();
}

// Reads the address again on each show, so an interface change between visits appears without
// toggling.
void LanAccessSection::showEvent(QShowEvent *event)
{
    lookUpAddress();
    QWidget::showEvent(event);
}

// m_addressFor records the on-state the address was last computed for, which lets refresh skip
// needless lookups. When off, the label keeps its old text, hidden with m_reach.
void LanAccessSection::lookUpAddress()
{
    // The interface list is read when the address comes into view, not at every repaint.
    m_addressFor = m_settings->isOn();
    if (m_addressFor)
        m_address->setText(teammatesAddress(m_client ? m_client->baseUrl() : api::ApiClient::defaultBaseUrlText,
                                            engine::ServerHostConfigPatcher::lanIPv4()));
}

// Looks up the address only when the on-state differs from the last lookup. Switching off to on
// triggers one read, while repeated change signals with the same state do not.
void LanAccessSection::refresh()
{
    if (m_settings->isOn() != m_addressFor)
        lookUpAddress();
    m_reach->setVisible(m_settings->isOn());
    m_saved->setVisible(m_settings->isSaved());
    showError(m_error, m_settings->error());
}

// ---- MCP tools ----------------------------------------------------------------------------------

McpToolsSection::McpToolsSection(EngineSwitchSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = ui::column(this, ui::Spacing::m);
    column->addWidget(paragraph(
        QStringLiteral("Controls how many memory tools connected assistants (Claude Desktop, Cursor, ChatGPT, …) can see. "
                       "Personal keeps it to the everyday set — recall, save, edit, and your Memory Blocks — so the assistant "
                       "stays focused. Advanced additionally exposes the audit tools (commit history, diffs, time-travel), the "
                       "knowledge graph and lifecycle controls, for power users and inspection."),
        ui::TextRole::body, ui::ZEL::inkMid, this));
    // Uses the same isOn and setOn binding pattern as the LAN toggle, on the settings object this
    // section was given.
    ui::Notifier *notifier = notifierFor(settings, this);
    column->addWidget(toggle(
        QStringLiteral("Advanced tools (show audit & platform tools)"), [settings] { return settings->isOn(); },
        [settings](bool on) { settings->setOn(on); }, notifier, this));
    column->addWidget(symbolNote(QStringLiteral("info.circle"),
                                 QStringLiteral("After saving, restart the connected assistant (Claude Desktop, Cursor, …) for it "
                                                "to pick up the new tool list."),
                                 ui::ZEL::inkGhost, this));
    auto *save = primaryButton(QStringLiteral("Save & restart"));
    m_saved = savedIndicator(restartingNotice);
    m_error = errorLine(this);
    column->addWidget(actionRow({save, m_saved, m_error}, this));

    connect(save, &QAbstractButton::clicked, settings, &EngineSwitchSettings::save);
    connect(settings, &EngineSwitchSettings::changed, this, &McpToolsSection::refresh);
    refresh();
}

// Only the saved notice and error line need redrawing. The toggle follows state through its own
// binding.
void McpToolsSection::refresh()
{
    m_saved->setVisible(m_settings->isSaved());
    showError(m_error, m_settings->error());
}

// ---- Native project files -----------------------------------------------------------------------

ProjectFilesSection::FolderChooser ProjectFilesSection::dialogChooser()
{
    return [](QWidget *parent) -> QCoro::Task<std::optional<QString>> {
        // Parented to the top-level window when there is a parent. A null parent gives an
        // unparented dialog.
        auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
        return ui::askFileDialog(dialog);
    };
}

// m_chooser is moved in. An empty chooser makes addFolder return at once.
ProjectFilesSection::ProjectFilesSection(ProjectFilesSettings *settings, FolderChooser chooser, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_chooser(std::move(chooser))
{
    auto *column = ui::column(this, ui::Spacing::m);
    column->addWidget(paragraph(
        QStringLiteral("Cursor, Codex/ChatGPT desktop, Copilot and Claude Desktop projects never call our tools — so instead of "
                       "asking them to, Olvane writes your memory into a file they already read: AGENTS.md, "
                       ".cursor/rules/olvane.mdc, or a section of CLAUDE.md. Only the part between the Olvane markers is ever "
                       "touched; everything else in the file is left exactly as you wrote it."),
        ui::TextRole::body, ui::ZEL::inkMid, this));
    // Shown until the settings object has loaded settings. Refresh swaps it for m_loaded.
    m_loading = ui::label(ui::TextRole::monoCaption, QStringLiteral("Loading…"), ui::ZEL::inkGhost, this);
    column->addWidget(m_loading);

    m_loaded = new QWidget(this);
    auto *loaded = ui::column(m_loaded, ui::Spacing::m);
    auto *statusRow = ui::row(nullptr, ui::Spacing::xs);
    m_dot = new ui::Swatch(dotSide, ui::ZEL::inkGhost, ui::Swatch::Shape::circle, m_loaded);
    m_status = ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::inkMid, m_loaded);
    statusRow->addWidget(m_dot);
    statusRow->addWidget(m_status, 1);
    loaded->addLayout(statusRow);
    // The model is owned by the section and the view by m_loaded. Refresh pushes target lists into
    // the model.
    m_targets = new ProjectTargetModel(this);
    m_rows = new ProjectTargetListView(m_targets, m_loaded);
    loaded->addWidget(m_rows);
    m_empty = paragraph(QStringLiteral("No project directories yet. Add one to start writing there."), ui::TextRole::callout,
                        ui::ZEL::inkMid, m_loaded);
    loaded->addWidget(m_empty);

    const ui::ZELSecondary style{ui::ZELControlSize::small};
    auto *add = new ui::ZelButton(QStringLiteral("Add project folder…"), style, m_loaded);
    auto *preview = new ui::ZelButton(QStringLiteral("Preview"), style, m_loaded);
    auto *refreshNow = new ui::ZelButton(QStringLiteral("Refresh now"), style, m_loaded);
    // Kept so refresh can enable or disable all three buttons together.
    m_buttons = {add, preview, refreshNow};
    loaded->addWidget(actionRow({add, preview, refreshNow}, m_loaded));
    m_note = paragraph(QString(), ui::TextRole::monoCaption, ui::ZEL::inkMid, m_loaded);
    m_error = paragraph(QString(), ui::TextRole::monoCaption, ui::ZEL::errorRed, m_loaded);
    loaded->addWidget(m_note);
    loaded->addWidget(m_error);
    column->addWidget(m_loaded);

    QPointer<ProjectFilesSettings> guarded(settings);
    connect(m_rows, &ProjectTargetListView::removeRequested, this, [guarded](const QString &dir) {
        if (guarded)
            guarded->removeTarget(dir);
    });
    // The Task is discarded. addFolder's own m_choosing flag and QPointer check cover re-entry and
    // destruction during the dialog.
    connect(add, &QAbstractButton::clicked, this, [this] { addFolder(); });
    // Preview runs with true and Refresh now with false, both on the same run method of the
    // settings object.
    connect(preview, &QAbstractButton::clicked, this, [guarded] {
        if (guarded)
            guarded->run(true);
    });
    connect(refreshNow, &QAbstractButton::clicked, this, [guarded] {
        if (guarded)
            guarded->run(false);
    });
    connect(settings, &ProjectFilesSettings::changed, this, &ProjectFilesSection::refresh);
    refresh();
}

// m_choosing blocks re-entry while a dialog is open. The refresh right after setting it disables
// the buttons and list for that time.
QCoro::Task<> ProjectFilesSection::addFolder()
{
    if (m_choosing || !m_chooser)
        co_return;
    m_choosing = true;
    refresh();
    // The section can be destroyed while the dialog is open. After the co_await, self is null and
    // nothing else may be touched.
    QPointer<ProjectFilesSection> self(this);
    const std::optional<QString> folder = co_await m_chooser(this);
    if (!self)
        co_return;
    // Clears the flag and re-enables controls before adding, so later refreshes reflect only the
    // settings object's busy state.
    m_choosing = false;
    refresh();
    // A cancelled choice (nullopt) or an empty path adds nothing.
    if (folder && !folder->isEmpty())
        co_await m_settings->addTarget(*folder);
}

// Until settings exist, only the loading label shows and the rest is left untouched.
void ProjectFilesSection::refresh()
{
    const auto &settings = m_settings->settings();
    m_loading->setVisible(!settings);
    m_loaded->setVisible(settings.has_value());
    if (!settings)
        return;
    m_dot->setColour(settings->enabled ? ui::ZEL::okGreen : ui::ZEL::inkGhost);
    m_status->setText(m_settings->statusLine());
    // Controls are usable only when neither the settings object is busy nor a folder dialog is
    // open.
    const bool idle = !m_settings->isBusy() && !m_choosing;

    m_targets->setTargets(settings->targets);
    m_rows->setEnabled(idle);
    // The list and the empty-state note are alternatives, picked by whether any targets exist.
    m_rows->setVisible(!settings->targets.isEmpty());
    m_empty->setVisible(settings->targets.isEmpty());
    for (ui::ZelButton *button : std::as_const(m_buttons))
        button->setEnabled(idle);
    // Note and error lines are visible exactly when their optional has a value. The text falls
    // back to empty otherwise.
    m_note->setVisible(m_settings->note().has_value());
    m_note->setText(m_settings->note().value_or(QString()));
    m_error->setVisible(m_settings->error().has_value());
    m_error->setText(m_settings->error().value_or(QString()));
}

// ---- Gateway ------------------------------------------------------------------------------------

GatewaySection::GatewaySection(GatewaySettings *settings, SettingsState *page, api::ApiClient *client, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_page(page)
    , m_client(client)
{
    auto *column = ui::column(this, ui::Spacing::m);
    // Left blank here and filled by refresh, because its text embeds the client's base URL, which
    // can change.
    m_intro = richHelp(QString(), ui::TextRole::body, this);
    m_intro->setColour(ui::ZEL::inkMid);
    column->addWidget(m_intro);

    ui::Notifier *notifier = notifierFor(settings, this);
    // Generic helper so each toggle's setter can pass a small lambda that edits one GatewayForm
    // field.
    const auto edit = [settings](auto apply) { settings->edit(apply); };
    column->addWidget(toggle(
        QStringLiteral("Enable gateway"), [settings] { return settings->form().enabled; },
        [edit](bool on) { edit([on](GatewayForm &form) { form.enabled = on; }); }, notifier, this));

    // Builds a select for any QString field of GatewayForm through a pointer-to-member. Reads come
    // from form() and writes go through edit.
    const auto select = [settings, notifier, this](const QStringList &options, QString GatewayForm::*field) {
        ui::Binding<QString> binding([settings, field] { return settings->form().*field; },
                                     [settings, field](const QString &chosen) {
                                         settings->edit([&](GatewayForm &form) { form.*field = chosen; });
                                     },
                                     notifier);
        return ui::makeSelect<QString>(options, binding, gatewaySelectWidth, this);
    };
    // Builds a text field that writes its text into the named GatewayForm member on edit. The
    // placeholder hints at the expected value.
    const auto field = [settings](const QString &placeholder, bool secure, QString GatewayForm::*member) {
        return new SettingsField(placeholder, secure, [settings, member](const QString &text) {
            settings->edit([&](GatewayForm &form) { form.*member = text; });
        });
    };
    column->addWidget(labeledField(QStringLiteral("PROVIDER"), select(GatewayForm::providers, &GatewayForm::provider)));
    m_backendUrl = field(QStringLiteral("http://127.0.0.1:11434/v1"), false, &GatewayForm::backendUrl);
    column->addWidget(labeledField(QStringLiteral("BACKEND URL"), m_backendUrl));
    m_apiKey = field(QStringLiteral("sk-… (leave blank for local)"), true, &GatewayForm::apiKey);
    column->addWidget(labeledField(QStringLiteral("BACKEND API KEY (optional)"), m_apiKey));

    // Inject format, timeout and retries sit side by side. Timeout and retries are kept as text in
    // the form.
    auto *numbers = new QWidget(this);
    auto *numbersRow = ui::row(numbers, ui::Spacing::ml);
    m_timeout = field(QStringLiteral("60"), false, &GatewayForm::timeout);
    m_retries = field(QStringLiteral("2"), false, &GatewayForm::retries);
    numbersRow->addWidget(labeledField(QStringLiteral("INJECT FORMAT"), select(GatewayForm::injectFormats, &GatewayForm::injectFormat)));
    numbersRow->addWidget(labeledField(QStringLiteral("TIMEOUT (s)"), m_timeout));
    numbersRow->addWidget(labeledField(QStringLiteral("RETRIES"), m_retries));
    column->addWidget(numbers);
    column->addWidget(toggle(
        QStringLiteral("Auto-save conversations as memory"), [settings] { return settings->form().autoSave; },
        [edit](bool on) { edit([on](GatewayForm &form) { form.autoSave = on; }); }, notifier, this));

    auto *save = primaryButton(QStringLiteral("Save gateway"));
    auto *reload = plainButton(QStringLiteral("Reload from file"), ui::ZEL::inkMid);
    m_saved = savedIndicator(restartNotice);
    m_error = errorLine(this);
    column->addWidget(actionRow({save, reload, m_saved, m_error}, this));

    // Usage panel, hidden by refresh until the page has usage with at least one call.
    auto *usage = tintedPanel(this);
    m_usage = usage;
    auto *usageColumn = ui::column(usage, ui::Spacing::xs, ui::Spacing::all(10));
    auto *summaryRow = ui::row(nullptr, ui::Spacing::xxs);
    summaryRow->addWidget(new ui::SymbolImage(QStringLiteral("chart.bar.fill"), 10, ui::ZEL::runBlue, usage));
    m_usageSummary = ui::label(ui::TextRole::monoCaption, QString(), ui::ZEL::inkMid, usage);
    summaryRow->addWidget(m_usageSummary, 1);
    usageColumn->addLayout(summaryRow);
    // Labels are pre-created so refresh only toggles visibility and text, never adds or removes
    // widgets.
    for (int i = 0; i < shownModels; ++i) {
        m_modelLines.append(ui::label(ui::TextRole::monoSmall, QString(), ui::ZEL::inkGhost, usage));
        usageColumn->addWidget(m_modelLines.last());
    }
    column->addWidget(usage);
    m_feedback = ui::label(ui::TextRole::caption, QString(), ui::ZEL::inkMid, this);
    column->addWidget(m_feedback);

    connect(save, &QAbstractButton::clicked, settings, &GatewaySettings::save);
    // Reload calls hydrate on the settings object, the slot named by "Reload from file".
    connect(reload, &QAbstractButton::clicked, settings, &GatewaySettings::hydrate);
    connect(settings, &GatewaySettings::changed, this, &GatewaySection::refresh);
    // Page changes carry proxy usage and fine-tune stats, so they redraw the panel and feedback
    // line too.
    connect(page, &PageState::changed, this, &GatewaySection::refresh);
    if (client)
        connect(client, &api::ApiClient::baseUrlChanged, this, &GatewaySection::refresh);
    refresh();
}

void GatewaySection::refresh()
{
    // Falls back to the default base URL text when no client was given, matching LanAccessSection.
    const QString baseUrl = m_client ? m_client->baseUrl() : api::ApiClient::defaultBaseUrlText;
    m_intro->setText(ui::inlineMarkdownHtml(
        QStringLiteral("Point any OpenAI SDK at `") + baseUrl
        + QStringLiteral("/v1/proxy/chat/completions`. Olvane injects relevant memory into every request, forwards it to the "
                         "backend below — translating to/from OpenAI, Anthropic, or Gemini — and saves the conversation. Zero "
                         "app changes. Writes the `[proxy]` block of `%1`.")
              .arg(engineConfigName())));
    const GatewayForm &form = m_settings->form();
    m_backendUrl->setText(form.backendUrl);
    m_apiKey->setText(form.apiKey);
    m_timeout->setText(form.timeout);
    m_retries->setText(form.retries);
    m_saved->setVisible(m_settings->isSaved());
    showError(m_error, m_settings->error());

    const auto &usage = m_page->proxyUsage();
    // With usage present but zero calls, the panel stays hidden, yet its texts are still filled
    // below.
    m_usage->setVisible(usage && usage->calls >= 1);
    if (usage) {
        m_usageSummary->setText(QStringLiteral("Last %1d: %2 calls · %3 tokens · %4 errors · ~%5ms avg")
                                    .arg(usage->windowDays)
                                    .arg(usage->calls)
                                    .arg(usage->totalTokens)
                                    .arg(usage->errors)
                                    .arg(usage->avgLatencyMs));
        for (int i = 0; i < shownModels; ++i) {
            const bool shown = i < usage->byModel.size();
            m_modelLines[i]->setVisible(shown);
            if (shown) {
                const model::ProxyModelUsage &entry = usage->byModel.at(i);
                m_modelLines[i]->setText(QStringLiteral("• %1: %2 calls · %3 tok · ~%4ms")
                                             .arg(entry.model)
                                             .arg(entry.calls)
                                             .arg(entry.totalTokens)
                                             .arg(entry.avgLatencyMs));
            }
        }
    }
    // The feedback count line appears only when the page has fine-tune stats.
    const auto &stats = m_page->finetuneStats();
    m_feedback->setVisible(stats.has_value());
    if (stats)
        m_feedback->setText(QString::number(stats->turnsWithFeedback) + QStringLiteral(" turns with outcome feedback"));
}

// ---- Embedder -----------------------------------------------------------------------------------

EmbedderSection::EmbedderSection(EmbedderSetup *setup, QWidget *parent)
    : QWidget(parent)
    , m_setup(setup)
{
    // The bindings and field setters below keep the client through QPointer, so edits after the
    // client is destroyed do nothing.
    QPointer<api::ApiClient> client(setup->client());
    auto *column = ui::column(this, ui::Spacing::ml);
    auto *intro = richHelp(QStringLiteral("Embeddings power the vector search stage of the cascade. Olvane can compute them "
                                          "locally with FastEmbed, or call OpenAI / Ollama. The active backend is the one in `%1` "
                                          "— saving here rewrites that section.")
                               .arg(engineConfigName()),
                           ui::TextRole::body, this);
    intro->setColour(ui::ZEL::inkMid);
    column->addWidget(intro);

    // Only backend changes drive the select's rebinding. Key, model and URL fields are redrawn by
    // refresh instead.
    auto *notifier = new ui::Notifier(this);
    if (client)
        connect(client, &api::ApiClient::embedderBackendChanged, notifier, &ui::Notifier::notify);
    // With no client, the select reads Fastembed and its setter does nothing.
    ui::Binding<api::EmbedderBackend> backend([client] { return client ? client->embedderBackend() : api::EmbedderBackend::Fastembed; },
                                              [client](const api::EmbedderBackend &chosen) {
                                                  if (client)
                                                      client->setEmbedderBackend(chosen);
                                              },
                                              notifier);
    column->addWidget(labeledField(
        QStringLiteral("BACKEND"),
        new ui::ZELSelect<api::EmbedderBackend>(
            api::allEmbedderBackends(), backend, [](api::EmbedderBackend b) { return api::displayLabel(b); }, backendSelectWidth, this)));
    // Takes an ApiClient setter as a member-function pointer, so key, model and base URL share one
    // factory that writes straight into the client.
    const auto field = [client](bool secure, void (api::ApiClient::*set)(const QString &)) {
        return new SettingsField(QString(), secure, [client, set](const QString &text) {
            if (client)
                (client.data()->*set)(text);
        });
    };
    m_key = field(true, &api::ApiClient::setEmbedderApiKey);
    m_key->setPlaceholder(QStringLiteral("sk-…"));
    m_keyRow = labeledField(QStringLiteral("API KEY"), m_key);
    column->addWidget(m_keyRow);
    m_model = field(false, &api::ApiClient::setEmbedderModel);
    column->addWidget(labeledField(QStringLiteral("MODEL"), m_model));
    m_baseUrl = field(false, &api::ApiClient::setEmbedderBaseUrl);
    m_baseUrlRow = labeledField(QStringLiteral("BASE URL"), m_baseUrl);
    column->addWidget(m_baseUrlRow);

    auto *save = primaryButton(QStringLiteral("Save embedder"));
    auto *reload = plainButton(QStringLiteral("Reload from file"), ui::ZEL::inkMid);
    m_saved = savedIndicator(restartNotice);
    m_error = errorLine(this);
    column->addWidget(actionRow({save, reload, m_saved, m_error}, this));

    auto *note = tintedPanel(this);
    auto *noteRow = ui::row(note, ui::Spacing::s, ui::Spacing::all(10));
    noteRow->setAlignment(Qt::AlignTop);
    noteRow->addWidget(new ui::SymbolImage(QStringLiteral("info.circle"), ui::SymbolSize::small, ui::ZEL::runBlue, note), 0,
                       Qt::AlignTop);
    noteRow->addWidget(paragraph(ui::platformWording(QStringLiteral(
                                     "FastEmbed runs entirely on this Mac (no network). OpenAI and Ollama require the server to "
                                     "forward embedding requests. After saving, restart the local server for changes to take "
                                     "effect.")),
                                 ui::TextRole::callout, ui::ZEL::inkMid, note),
                       1);
    column->addWidget(note);

    // Save and reload go through EmbedderSetup, while field edits write straight to the client.
    connect(save, &QAbstractButton::clicked, setup, &EmbedderSetup::save);
    connect(reload, &QAbstractButton::clicked, setup, &EmbedderSetup::hydrate);
    connect(setup, &EmbedderSetup::changed, this, &EmbedderSection::refresh);
    // Any of the four embedder properties changing on the client redraws the section, for example
    // after a reload repopulates them.
    if (client) {
        for (auto signal : {&api::ApiClient::embedderBackendChanged, &api::ApiClient::embedderModelChanged,
                            &api::ApiClient::embedderApiKeyChanged, &api::ApiClient::embedderBaseUrlChanged})
            connect(client, signal, this, &EmbedderSection::refresh);
    }
    refresh();
}

// Without a client it returns early, leaving the fields as constructed.
void EmbedderSection::refresh()
{
    const api::ApiClient *client = m_setup->client();
    if (!client)
        return;
    const api::EmbedderBackend backend = client->embedderBackend();
    // The API key row is shown only for OpenAI. The base URL row is hidden only for FastEmbed, so
    // Ollama shows a base URL but no key.
    m_keyRow->setVisible(backend == api::EmbedderBackend::OpenAi);
    m_baseUrlRow->setVisible(backend != api::EmbedderBackend::Fastembed);
    m_key->setText(client->embedderApiKey());
    // Placeholders follow the chosen backend's defaults, so an empty model or URL field shows what
    // would be used.
    m_model->setPlaceholder(api::defaultModel(backend));
    m_model->setText(client->embedderModel());
    m_baseUrl->setPlaceholder(api::defaultBaseUrl(backend));
    m_baseUrl->setText(client->embedderBaseUrl());
    m_saved->setVisible(m_setup->isSaved());
    showError(m_error, m_setup->error());
}

} // namespace olvane::pages
