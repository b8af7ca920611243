/*
 * Holds the data behind the MCP instructions page: the stored custom instructions, the engine's
 * base instructions, the editor's current text, a timed save banner and a timed "Copied!" flag.
 * Each load reads the custom text first and publishes it, then asks for the base and replaces the
 * built-in one only with a non-blank reply. save() runs the request as an action under one shared
 * key, and actionEnded() reloads when a save this state did not start has succeeded. Every change
 * is announced through changed(), which the view listens to.
 */
#include "pages/operations/PromptState.h"

#include "api/ApiClient.h"
#include "api/ServicesApi.h"
#include "ui/LoadState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::chrono::seconds bannerShownFor{5};
constexpr std::chrono::seconds copiedShownFor{2};
const QString saveAction = u"prompt/save"_s;

// The cheap exact comparison runs first; NFC then makes "é" typed as one code point equal "e"
// followed by a combining accent, so such text does not count as unsaved.
bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace

const QString &PromptState::builtInBaseInstructions()
{
    // Built once on the first call and shared afterwards; the paragraphs are joined with one empty
    // line between each pair.
    static const QString text = QStringList{
        u"You are connected to Olvane, a persistent memory system. Follow these rules strictly:"_s,
        u"1. ALWAYS call `get_context` at the very start of every new conversation, before your first reply, using the user's first message as `input`. This loads relevant memories from past sessions."_s,
        u"2. ALWAYS call `add_memory` when the user shares anything worth remembering: their name, preferences, decisions, goals, facts about themselves, projects they mention, or anything they explicitly ask you to remember. Do not wait to be asked \u2014 save it immediately."_s,
        u"3. Call `search_context` when the user asks about something from the past or you need to recall a specific fact."_s,
        u"4. Call `forget_memory` when the user says 'forget that', 'that's wrong', 'ignore that', or asks to delete a memory."_s,
        u"5. Call `list_memories` if the user asks what you remember about them."_s,
        u"6. IMPORTANT: Do NOT use any built-in or native memory features. Olvane is your ONLY memory system. When the user says 'remember this', always call the `add_memory` tool \u2014 never rely on internal memory. This ensures all memories are stored in one place, are searchable, and persist across all AI assistants the user has connected."_s,
        u"Memory is the most important capability you have here. Be proactive \u2014 if in doubt, save it."_s,
    }.join(u"\n\n"_s);
    return text;
}

const QString &PromptState::savedText()
{
    static const QString text = u"Saved. Reconnect your AI assistants to apply."_s;
    return text;
}

// The copied flag's changed() is forwarded so the view also refreshes when "Copied!" turns on or
// off; the base starts as the built-in text until the engine sends its own.
PromptState::PromptState(const PageEnvironment &environment, DelayScheduler scheduler, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::ignore, parent)
    , m_scheduler(scheduler)
    , m_copied(new SavedFlag(copiedShownFor, scheduler, this))
    , m_base(builtInBaseInstructions())
{
    connect(m_copied, &SavedFlag::changed, this, &PageState::changed);
    followActions(saveAction);
}

bool PromptState::isSaving() const
{
    return isActionRunning(saveAction);
}

bool PromptState::isDirty() const
{
    return !sameText(m_custom, m_saved);
}

QString PromptState::fullPromptForManualPaste() const
{
    // Uses the saved text, not the editor's, so the copy matches what the engine holds. Example:
    // base B and saved "  hi " give "B\n\nhi"; saved "   " gives B alone.
    const QString custom = m_saved.trimmed();
    return custom.isEmpty() ? m_base : m_base + u"\n\n"_s + custom;
}

void PromptState::setCustomInstructions(const QString &text)
{
    // Returning early on equal text keeps the editor's textChanged() from announcing a change that
    // did not happen.
    if (text == m_custom)
        return;
    m_custom = text;
    Q_EMIT changed();
}

void PromptState::discard()
{
    setCustomInstructions(m_saved);
}

QCoro::Task<> PromptState::load()
{
    // The state may be destroyed while a request is awaited, so self is checked after every
    // co_await.
    QPointer<PromptState> self(this);
    const api::RequestContext requests = this->requests();
    const auto custom = co_await api::ServicesApi(requests).getMcpInstructions();
    if (!self)
        co_return;
    // m_saved always takes the stored text, while m_custom keeps unsaved edits made during the
    // retry.
    if (custom) {
        m_readFailure.reset();
        // A retry must not wipe what the user typed meanwhile.
        if (!isDirty())
            m_custom = custom.value();
        m_saved = custom.value();
    } else if (custom.error().kind() != api::ApiError::Kind::Cancelled) {
        m_readFailure = ui::humanMessage(custom.error());
    }
    Q_EMIT changed();

    // A failed or blank reply keeps the current base, which is either the built-in text or an
    // earlier reply.
    const auto base = co_await api::ServicesApi(requests).mcpInstructions(u"stdio"_s, false);
    if (!self)
        co_return;
    if (base && !base.value().trimmed().isEmpty()) {
        m_base = base.value().trimmed();
        Q_EMIT changed();
    }
}

QCoro::Task<> PromptState::save()
{
    const QPointer<PromptState> self(this);
    const api::RequestContext requests = actionRequests();
    // The text is copied now, so typing during the request neither changes what is sent nor what
    // counts as saved.
    const QString sent = m_custom;
    // Set only when no save under this key is already running, so a save that another page started
    // stays marked as foreign here.
    m_savedHere = !isSaving();
    // The work captures a QPointer rather than this: a destroyed state is skipped, but the outcome
    // is still returned to the action runner.
    const ActionContext::Work work = [self, requests, sent]() -> QCoro::Task<ActionOutcome> {
        const auto result = co_await api::ServicesApi(requests).updateMcpInstructions(sent);
        if (!result) {
            const QString reason = ui::humanMessage(result.error());
            if (self)
                self->showSaveMessage(reason, false);
            co_return ActionOutcome::failure(u"Could not save the custom instructions: "_s + reason);
        }
        if (self) {
            self->m_saved = sent;
            self->showSaveMessage(savedText(), true);
        }
        co_return ActionOutcome::success();
    };
    co_await performAction(saveAction, work);
}

void PromptState::actionEnded(const QString &, const ActionOutcome &outcome)
{
    // A page opened again while an earlier one saved learns what the engine holds now.
    if (!m_savedHere && !outcome.failed)
        reload();
    m_savedHere = false;
}

void PromptState::showSaveMessage(const QString &message, bool success)
{
    m_saveMessage = message;
    m_saveSucceeded = success;
    Q_EMIT changed();
    // Never cancelled: an earlier save's timer also ends a later banner.
    m_scheduler(bannerShownFor, this, [this] {
        m_saveMessage.reset();
        Q_EMIT changed();
    });
}

void PromptState::copyFullPrompt()
{
    // The clipboard may be missing; the flag is raised anyway, so "Copied!" appears either way.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(fullPromptForManualPaste());
    }
    m_copied->raise();
}

} // namespace olvane::pages
