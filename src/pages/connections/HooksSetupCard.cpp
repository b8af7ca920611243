/*
 * Turns an AI client's recall hooks on or off in its home settings file and shows what they would
 * inject. HooksCardState holds the latest detection, the last change error and the preview text or
 * error, and emits changed() after each of them moves; HooksSetupCard redraws the whole card from
 * that state in refresh(). Install and uninstall run as ActionContext work that re-detects the
 * file whatever the outcome, while the preview comes from a coroutine awaiting a helper process.
 * The card also re-detects each time it is shown. CursorHooksHintCard is a fixed card with no
 * state.
 */
#include "pages/connections/HooksSetupCard.h"

#include "pages/connections/ConnectionsWidgets.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/FittedScroll.h"
#include "ui/LoadState.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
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
using connectors::HookClient;
using connectors::HookScope;
using connectors::HookStatus;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr int previewMaxHeight = 220;
constexpr ui::TextStyle commandFont{9, QFont::Normal, true};
constexpr ui::TextStyle iconPoints{17};

} // namespace

// Each status maps to its label, dot colour and action title; the trailing empty return is reached
// only for a value outside the listed cases.
HookStatusLook hookStatusLook(HookStatus status)
{
    switch (status) {
    case HookStatus::NotInstalled: return {u"Not active"_s, ZEL::inkFaint, u"Enable"_s};
    case HookStatus::Installed: return {u"Active"_s, ZEL::okGreen, u"Disable"_s};
    case HookStatus::Partial: return {u"Partially active"_s, ZEL::warnAmber, u"Update hooks"_s};
    case HookStatus::Outdated: return {u"Active (needs update)"_s, ZEL::warnAmber, u"Update hooks"_s};
    // "Refresh" matches runAction, which for Unreadable only detects again.
    case HookStatus::Unreadable: return {u"settings.json unreadable"_s, ZEL::errorRed, u"Refresh"_s};
    }
    return {};
}

// Every client other than ClaudeCode gets the Codex title.
QString hookClientTitle(HookClient client)
{
    return client == HookClient::ClaudeCode ? u"Claude Code"_s : u"Codex / ChatGPT"_s;
}

// Detects once here, so the card has a status before its first refresh().
HooksCardState::HooksCardState(HookClient client, connectors::ClientEnvironment env, std::chrono::milliseconds previewTimeout,
                               ActionContext *actions, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_env(std::move(env))
    , m_previewTimeout(previewTimeout)
    , m_actions(actions)
{
    m_detection = installer().detect(HookScope::Home, m_client);
}

// A fresh installer over the stored environment on each call; change() and loadPreview() each keep
// their own copy for their work.
connectors::HooksLocalInstaller HooksCardState::installer() const
{
    return connectors::HooksLocalInstaller(m_env);
}

// Reads the file again synchronously and always emits changed(), even when nothing differs.
void HooksCardState::refresh()
{
    m_detection = installer().detect(HookScope::Home, m_client);
    Q_EMIT changed();
}

// Without an ActionContext the request is dropped silently. The QPointer lets the work finish
// after this state object is gone: then only the outcome is reported. The message prefix is built
// here so the work does not need this object.
void HooksCardState::change(Operation operation)
{
    if (!m_actions)
        return;
    const QPointer<HooksCardState> self(this);
    const connectors::HooksLocalInstaller hooks = installer();
    const QString failed = u"Could not change the hooks of "_s + hookClientTitle(m_client) + u": "_s;
    ActionContext::Work work = [self, hooks, operation = std::move(operation), failed]() -> QCoro::Task<ActionOutcome> {
        const auto result = operation(hooks);
        // A success clears any earlier error, because nullopt is stored as well.
        const std::optional<QString> error = result ? std::nullopt : std::optional(result.error().description());
        if (self) {
            self->m_errorMessage = error;
            // Whatever happened, show the file as it is now.
            self->refresh();
        }
        // Example failure text: "Could not change the hooks of Claude Code: " followed by the
        // installer's description.
        co_return error ? ActionOutcome::failure(failed + *error) : ActionOutcome::success();
    };
    // The action key is "connections/hooks/" plus the client's raw value, one key per client.
    m_actions->run(ActionStart{u"connections/hooks/"_s + connectors::hookClientRawValue(m_client), this}, std::move(work));
}

void HooksCardState::install()
{
    change([client = m_client](const connectors::HooksLocalInstaller &hooks) { return hooks.install(HookScope::Home, client); });
}

void HooksCardState::uninstall()
{
    change([client = m_client](const connectors::HooksLocalInstaller &hooks) { return hooks.uninstall(HookScope::Home, client); });
}

// NotInstalled, Partial and Outdated all install; for the last two that is the "Update hooks"
// action in hookStatusLook.
void HooksCardState::runAction()
{
    switch (m_detection.status) {
    case HookStatus::Installed: uninstall(); break;
    // While the file is not valid JSON nothing may write it: only look again.
    case HookStatus::Unreadable: refresh(); break;
    default: install(); break;
    }
}

// Only the first opening without preview text starts a load; later openings reuse the text, and a
// failed load is retried by opening again. Regenerate reloads on demand.
void HooksCardState::toggleDisclosure()
{
    m_showPreview = !m_showPreview;
    Q_EMIT changed();
    if (m_showPreview && !m_previewText)
        loadPreview();
}

// The run counter goes up before the await and down after it, so overlapping Regenerate clicks
// keep a count rather than one flag. If this object is destroyed during the await, the coroutine
// returns before touching any member. A failure keeps the older text, but refresh() hides it while
// an error exists.
QCoro::Task<> HooksCardState::loadPreview()
{
    QPointer<HooksCardState> self(this);
    ++m_previewRuns;
    m_previewError.reset();
    Q_EMIT changed();
    // The helper runs as a child process: awaited, so the window keeps painting meanwhile.
    const connectors::HooksLocalInstaller hooks = installer();
    const auto result = co_await hooks.previewInjection(u"session-start"_s, m_client, m_previewTimeout);
    if (!self)
        co_return;
    --m_previewRuns;
    if (result)
        m_previewText = result.value();
    else
        m_previewError = result.error().description();
    Q_EMIT changed();
}

// The state object is a child of the card, so it lives exactly as long as the card. The layout is
// built once; every part that depends on state starts blank and is filled by the refresh() at the
// end.
HooksSetupCard::HooksSetupCard(HookClient client, connectors::ClientEnvironment env, std::chrono::milliseconds previewTimeout,
                               ActionContext *actions, QWidget *parent)
    : Card(parent)
    , m_state(new HooksCardState(client, std::move(env), previewTimeout, actions, this))
{
    auto *column = ui::column(this, Spacing::m, Spacing::all(cardInset));
    auto *header = ui::row(nullptr, Spacing::sm);
    m_icon = new ui::SymbolImage(u"bolt.horizontal.circle.fill"_s, iconPoints.points, ZEL::ink, this);
    m_icon->setFixedWidth(32);
    header->addWidget(m_icon);
    auto *titles = ui::column(nullptr, 2);
    titles->addWidget(ui::label(cardTitle, u"Automatic injection in "_s + hookClientTitle(client), ZEL::ink, this));
    m_status = new StatusLine(this);
    titles->addWidget(m_status);
    // Middle elision keeps both the start of a long path and its file name; the path itself is set
    // in refresh().
    auto *path = new ui::ElidedLabel(QString(), smallCaption.font(), ZEL::inkFaint, this);
    path->setElideMode(Qt::ElideMiddle);
    m_path = path;
    titles->addWidget(m_path);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(plainText(u"No tool calls: your memory enters the prompt on every turn."_s, ui::TextRole::caption, ZEL::inkMid, this));
    m_unreadable = plainText(u"Your settings.json is not valid JSON, so Olvane won't touch it. Fix it (or restore a backup) and hit "
                             "Refresh again."_s,
                             ui::TextRole::caption, ZEL::warnAmber, this);
    column->addWidget(m_unreadable);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    auto *buttons = ui::row(nullptr, Spacing::s);
    m_action = new ui::ZelButton(u"Enable"_s, ui::ZELPrimary{ui::ZELControlSize::small}, this);
    // The click goes straight to runAction, which decides from the detected status what the button
    // means.
    connect(m_action, &QAbstractButton::clicked, m_state, &HooksCardState::runAction);
    buttons->addWidget(m_action);
    buttons->addStretch(1);
    m_disclosureButton = new ui::ZelButton(u"See what gets injected"_s, u"chevron.right"_s,
                                           ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, this);
    connect(m_disclosureButton, &QAbstractButton::clicked, m_state, &HooksCardState::toggleDisclosure);
    buttons->addWidget(m_disclosureButton);
    column->addLayout(buttons);
    m_error = plainText(QString(), ui::TextRole::caption, ZEL::errorRed, this);
    column->addWidget(m_error);

    m_disclosure = new QWidget(this);
    auto *disclosure = ui::column(m_disclosure, Spacing::sm);
    auto *entries = ui::column(nullptr, Spacing::xs);
    entries->addWidget(plainText(u"These four entries will be added to your settings.json"_s, cardTitle, ZEL::ink, m_disclosure));
    // One block per managed event. Key, explanation and command are appended to m_blockLabels in
    // that order, and m_commands follows the same event order, which refresh() matches by index
    // against detection.commands.
    for (const connectors::ManagedEvent &event : connectors::managedEvents()) {
        auto *block = ui::column(nullptr, 2);
        auto *key = ui::label(snippetFont, event.settingsKey, ZEL::ink, m_disclosure);
        auto *explanation = plainText(event.explanation, smallCaption, ZEL::inkMid, m_disclosure);
        auto *command = plainText(QString(), commandFont, ZEL::inkFaint, m_disclosure);
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // At most two lines, and a long path is cut rather than pushing the card wider.
        command->setWordWrap(true);
        command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Two line spacings plus 2 px: about two lines, with the rest cut.
        command->setMaximumHeight(2 * command->fontMetrics().lineSpacing() + 2);
        block->addWidget(key);
        block->addWidget(explanation);
        block->addWidget(command);
        m_blockLabels.append({key, explanation, command});
        m_commands.append(command);
        entries->addLayout(block);
    }
    disclosure->addLayout(entries);
    disclosure->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, m_disclosure));
    auto *previewHead = ui::row(nullptr, Spacing::s);
    previewHead->addWidget(plainText(u"And this is the text that would be injected right now"_s, cardTitle, ZEL::ink, m_disclosure), 1);
    auto *regenerate = symbolButton(u"arrow.clockwise"_s, u"Regenerate"_s, m_disclosure);
    // Calls loadPreview directly, even while an earlier load is still running.
    connect(regenerate, &QAbstractButton::clicked, m_state, [this] { m_state->loadPreview(); });
    previewHead->addWidget(regenerate);
    disclosure->addLayout(previewHead);
    m_previewSpinner = new ui::ZelSpinner(12, m_disclosure);
    disclosure->addWidget(m_previewSpinner);
    m_previewError = plainText(QString(), ui::TextRole::caption, ZEL::errorRed, m_disclosure);
    disclosure->addWidget(m_previewError);
    // The well's own fill shows, not the viewport's; the text in it is whole, however long.
    auto *well = new ui::Card;
    well->setFill(ZEL::codeWell, 0.2);
    well->setEdgeless();
    m_previewText = new ui::ReadingText(u"Text that would be injected"_s, snippetFont, ZEL::ink, well);
    ui::column(well, 0, Spacing::all(Spacing::s))->addWidget(m_previewText);
    // The well scrolls inside FittedScroll once it passes 220 px.
    m_previewScroll = new ui::FittedScroll(well, u"Text that would be injected"_s, m_disclosure);
    m_previewScroll->setMaximumHeight(previewMaxHeight);
    disclosure->addWidget(m_previewScroll);
    m_previewNothing = plainText(u"Nothing would be injected right now — either there's no memory to bring, or the server is stopped and "
                                 "the cache is empty. The hook never fails the turn because of that: it simply prints nothing."_s,
                                 ui::TextRole::caption, ZEL::inkMid, m_disclosure);
    disclosure->addWidget(m_previewNothing);
    column->addWidget(m_disclosure);
    column->addStretch(1);
    setMinimumHeight(folderCardHeight);

    connect(m_state, &HooksCardState::changed, this, &HooksSetupCard::refresh);
    refresh();
}

// Re-detection reads the file synchronously each time the card comes into view.
void HooksSetupCard::showEvent(QShowEvent *event)
{
    Card::showEvent(event);
    // Back in view: the file may have changed meanwhile.
    m_state->refresh();
}

// Everything the card shows is derived from the state here, so it can be called at any time with
// no order to keep.
void HooksSetupCard::refresh()
{
    const connectors::HookDetection &detection = m_state->detection();
    const HookStatusLook look = hookStatusLook(detection.status);
    m_icon->setSymbol(m_icon->symbol(), detection.status == HookStatus::Installed ? ZEL::okGreen : ZEL::ink);
    m_status->setStatus(look.label, look.dot);
    // The cast holds because m_path was created as an ElidedLabel in the constructor.
    static_cast<ui::ElidedLabel *>(m_path)->setFullText(detection.settingsPath);
    m_unreadable->setVisible(detection.status == HookStatus::Unreadable);

    m_action->setText(look.action);
    // Primary style for the actions that add (Enable, Update hooks), secondary for Disable and
    // Refresh.
    const bool primary = detection.status != HookStatus::Installed && detection.status != HookStatus::Unreadable;
    if (primary)
        m_action->setButtonStyle(ui::ZELPrimary{ui::ZELControlSize::small});
    else
        m_action->setButtonStyle(ui::ZELSecondary{ui::ZELControlSize::small});
    // Unreadable gets an empty symbol, so its Refresh button has no icon.
    m_action->setSymbol(primary ? u"plus.circle.fill"_s : detection.status == HookStatus::Installed ? u"minus.circle"_s : QString());
    m_action->updateGeometry();

    m_error->setVisible(m_state->errorMessage().has_value());
    m_error->setText(m_state->errorMessage().value_or(QString()));

    m_disclosureButton->setSymbol(m_state->showPreview() ? u"chevron.down"_s : u"chevron.right"_s);
    m_disclosure->setVisible(m_state->showPreview());
    for (qsizetype i = 0; i < m_commands.size(); ++i)
        m_commands[i]->setText(detection.commands.value(i));

    // Exactly one of the four is visible: the spinner while loading, else the error, else the
    // scroll when the text is non-empty, else the "nothing would be injected" note, which also
    // covers empty text.
    const bool loading = m_state->isPreviewLoading();
    const auto &error = m_state->previewError();
    const auto &text = m_state->previewText();
    m_previewSpinner->setVisible(loading);
    m_previewError->setVisible(!loading && error.has_value());
    m_previewError->setText(error.value_or(QString()));
    const bool hasText = !loading && !error && text && !text->isEmpty();
    m_previewScroll->setVisible(hasText);
    m_previewText->setText(hasText ? *text : QString());
    m_previewNothing->setVisible(!loading && !error && !hasText);
}

// Every block's texts in order: key, explanation and command for each event.
QStringList HooksSetupCard::blockTexts() const
{
    QStringList texts;
    for (const ui::ZelLabel *label : m_blockLabels)
        texts.append(label->text());
    return texts;
}

// Reports whichever preview part is visible, checked with isVisibleTo so it works while the card
// is off screen; empty while the spinner shows.
QString HooksSetupCard::previewShown() const
{
    if (m_previewError->isVisibleTo(this))
        return m_previewError->text();
    if (m_previewScroll->isVisibleTo(this))
        return m_previewText->text();
    if (m_previewNothing->isVisibleTo(this))
        return m_previewNothing->text();
    return QString();
}

bool HooksSetupCard::previewSpinning() const
{
    return m_previewSpinner->isVisibleTo(this);
}

// Fixed text and a constant status; it has no action and never reads the settings file.
CursorHooksHintCard::CursorHooksHintCard(QWidget *parent)
    : Card(parent)
{
    setStroke(ZEL::hairline, 1.0, 0.5);
    setMinimumHeight(folderCardHeight);
    auto *column = ui::column(this, Spacing::m, Spacing::all(cardInset));
    auto *header = ui::row(nullptr, Spacing::sm);
    auto *icon = new ui::SymbolImage(u"cursorarrow.rays"_s, iconPoints.points, ZEL::ink, this);
    icon->setFixedWidth(32);
    header->addWidget(icon);
    auto *titles = ui::column(nullptr, 2);
    titles->addWidget(ui::label(cardTitle, u"Automatic injection in Cursor"_s, ZEL::ink, this));
    auto *status = new StatusLine(this);
    status->setStatus(u"Works via Claude Code hooks"_s, ZEL::inkFaint);
    titles->addWidget(status);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(plainText(u"Cursor loads hooks from the same ~/.claude/settings.json — no separate install. Enable it once: Cursor "
                                "Settings → Rules, Skills, Subagents → “Include third-party Plugins, Skills, and other configs”, then "
                                "fully restart Cursor."_s,
                                ui::TextRole::caption, ZEL::inkMid, this));
    column->addStretch(1);
}

} // namespace olvane::pages
