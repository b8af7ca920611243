/*
 * Holds one memory's detail panel: its content, an edit draft, the save, mark-as-example and
 * delete actions, and the audit commits. Text outlives the panel through MemoryDrafts: the
 * constructor resumes a kept draft that differs from the content, and the destructor touches the
 * store only when a draft is already stored or a save is still running. Each action runs through
 * memoryactions::perform under a key built from the memory id; its work holds the state by
 * QPointer and writes back only while it lives, otherwise reporting to the drafts store. Any of
 * the three actions ending emits changed().
 */
#include "pages/memories/MemoryDetailState.h"

#include "api/ApiClient.h"
#include "api/MemoriesApi.h"
#include "pages/memories/MemoryActions.h"
#include "ui/LoadState.h"

#include <memory>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

// Returns the first eight characters, or the whole hash when it is shorter.
QString shortHash(const QString &hash)
{
    return hash.left(8);
}

// Lowercases, then uppercases each character that follows whitespace or starts the text: "ADD tag"
// becomes "Add Tag", while "re-index" becomes "Re-index" since only whitespace starts a word.
QString capitalizedWords(const QString &text)
{
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar &c : out) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = c.toUpper();
        wordStart = false;
    }
    return out;
}

QString auditSummary(const model::AuditCommit &commit)
{
    // A commit with changes is summarized by its first change's operation, e.g. "update" gives
    // "Update"; one without falls back to its message.
    return commit.changes.isEmpty() ? commit.message : capitalizedWords(commit.changes.first().op);
}

MemoryDetailState::MemoryDetailState(model::MemoryUnit memory, const PageEnvironment &environment, MemoryDrafts *drafts, QObject *parent)
    : QObject(parent)
    , m_memory(std::move(memory))
    , m_drafts(drafts)
    , m_api(environment.api)
    , m_actions(environment.actions)
    , m_content(m_memory.content)
{
    // A kept draft equal to the content is stale and is dropped; a different one reopens the panel
    // editing it, and m_resumed records what was resumed for savedByEarlierPanel.
    if (const auto kept = m_drafts ? m_drafts->find(m_memory.id) : std::nullopt) {
        if (kept->content == m_content) {
            m_drafts->drop(m_memory.id);
        } else {
            m_resumed = kept;
            m_draft = kept->content;
            m_editing = true;
        }
    }
    const QString saveKey = memoryactions::saveMemory(m_memory.id);
    const QStringList keys{saveKey, memoryactions::markMemory(m_memory.id), memoryactions::deleteMemory(m_memory.id)};
    // Any action on these three keys ending emits changed() so the panel redraws its running and
    // error states.
    memoryactions::follow(
        m_actions, this, [keys](const QString &key) { return keys.contains(key); }, [this] { Q_EMIT changed(); });
    if (m_actions) {
        // Whichever panel is open on the memory shows a failed save, the one that started it or one
        // opened while it ran.
        m_actions->showOutcomeIn(this, saveKey, [this](const ActionOutcome &outcome) {
            if (outcome.failed) {
                m_saveError = outcome.shownReason();
                Q_EMIT changed();
            } else {
                // A save that succeeded may have been started by an earlier panel on this memory.
                savedByEarlierPanel();
            }
        });
    }
}

MemoryDetailState::~MemoryDetailState()
{
    // Only text that went into a save is kept: one whose save failed, or one still being saved.
    if (!m_drafts || (!m_drafts->contains(m_memory.id) && !saving()))
        return;
    // Editing with changed text stores it; a panel not editing, or editing unchanged text, drops
    // the stored draft.
    if (m_editing && m_draft != m_content)
        m_drafts->keep(m_memory.id, {m_draft});
    else
        m_drafts->drop(m_memory.id);
}

void MemoryDetailState::savedByEarlierPanel()
{
    // Applies only when this panel resumed a draft, still holds exactly that text, and the store
    // no longer has it; then the resumed text becomes the content and editing ends. A change typed
    // since resuming leaves the panel editing.
    if (!m_editing || !m_resumed || m_draft != m_resumed->content || (m_drafts && m_drafts->contains(m_memory.id)))
        return;
    m_content = m_draft;
    m_editing = false;
    m_resumed.reset();
    Q_EMIT changed();
}

bool MemoryDetailState::isRunning(const QString &key) const
{
    // Without an action context nothing counts as running.
    return m_actions && m_actions->isRunning(key);
}

bool MemoryDetailState::saving() const
{
    return isRunning(memoryactions::saveMemory(m_memory.id));
}

bool MemoryDetailState::marking() const
{
    return isRunning(memoryactions::markMemory(m_memory.id));
}

bool MemoryDetailState::deleting() const
{
    return isRunning(memoryactions::deleteMemory(m_memory.id));
}

QList<std::pair<QString, QString>> MemoryDetailState::metadataRows() const
{
    QList<std::pair<QString, QString>> rows{
        {tr("ID"), m_memory.id},
        {tr("Type"), m_memory.memoryType},
        {tr("Space"), m_memory.space},
        {tr("Lifecycle"), m_memory.lifecycle},
        {tr("Importance"), QString::number(m_memory.importance, 'f', 3)},
        {tr("Evergreen"), m_memory.evergreen ? tr("Yes") : tr("No")},
    };
    // The tags row appears only when there are tags.
    if (!m_memory.tags.isEmpty())
        rows.append({tr("Tags"), m_memory.tags.join(", "_L1)});
    rows.append({tr("Created"), m_memory.createdAt});
    return rows;
}

QCoro::Task<> MemoryDetailState::loadAudit()
{
    QPointer<MemoryDetailState> self(this);
    // The panel's own request: closing the panel ends it.
    const auto commits = co_await api::MemoriesApi(api::RequestContext(m_api, this)).memoryAudit(m_memory.id);
    if (!self)
        co_return;
    // A failed audit load shows an empty history and no error.
    m_commits = commits.valueOr({});
    Q_EMIT changed();
}

void MemoryDetailState::startEditing()
{
    const auto kept = m_drafts ? m_drafts->find(m_memory.id) : std::nullopt;
    // A stored draft wins over the saved content, so editing resumes what a failed or running save
    // kept.
    m_draft = kept ? kept->content : m_content;
    m_editing = true;
    Q_EMIT changed();
}

void MemoryDetailState::cancelEditing()
{
    m_editing = false;
    // A save still running keeps its text again should it fail.
    if (m_drafts)
        m_drafts->drop(m_memory.id);
    Q_EMIT changed();
}

void MemoryDetailState::setDraft(const QString &draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT changed();
}

QCoro::Task<> MemoryDetailState::save()
{
    // Returns without starting an action when canSave() refuses.
    if (!canSave())
        co_return;
    const QPointer<MemoryDetailState> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    const QString id = m_memory.id;
    const QString draft = m_draft; // sent as typed; the trim only decides whether Save is enabled
    MemoryDrafts *drafts = m_drafts;
    // An earlier failure is cleared before the new attempt.
    m_saveError.reset();
    const ActionContext::Work work = [self, requests, id, draft, drafts]() -> QCoro::Task<ActionOutcome> {
        const auto saved = co_await api::MemoriesApi(requests).updateMemory(id, draft);
        if (!saved) {
            const QString reason = ui::humanMessage(saved.error());
            // Kept now, so closing the panel next does not lose it; a panel left editing holds
            // what was typed since. The panel shows the reason once the action ended.
            if (self && drafts)
                drafts->keep(id, {self->m_editing ? self->m_draft : draft});
            else if (drafts)
                drafts->failed(id, {draft});
            const QString failure = tr("Could not save memory %1: %2").arg(id, reason);
            co_return ActionOutcome::failure(
                drafts ? withKeptText(failure, tr("Your text is kept: open the memory again to retry.")) : failure, reason);
        }
        // With the panel alive the saved text becomes its content; without it the store is told
        // through saved().
        if (self) {
            // The panel shows what was saved, and the next edit starts from it.
            self->m_content = draft;
            self->m_editing = false;
            if (drafts)
                drafts->drop(id);
            Q_EMIT self->changed();
        } else if (drafts) {
            drafts->saved(id, {draft});
        }
        co_return ActionOutcome::success();
    };
    const QString key = memoryactions::saveMemory(id);
    co_await memoryactions::perform(m_actions, this, key, work);
}

QCoro::Task<> MemoryDetailState::mark()
{
    const QPointer<MemoryDetailState> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    const QString id = m_memory.id;
    // The engine's own error, for the button's alert once the action ended.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    const ActionContext::Work work = [self, requests, id, failure]() -> QCoro::Task<ActionOutcome> {
        const auto added = co_await api::MemoriesApi(requests).addMemoryTag(id, fineTuneTag);
        if (!added) {
            *failure = added.error();
            co_return ActionOutcome::failure(
                tr("Could not mark memory %1 as a fine-tune example: %2").arg(id, ui::humanMessage(added.error())));
        }
        if (self) {
            self->m_markedAsExample = true;
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success();
    };
    const QString key = memoryactions::markMemory(id);
    const auto outcome = co_await memoryactions::perform(m_actions, this, key, work);
    // Throws only when an outcome came back failed and the work recorded an engine error.
    if (outcome && outcome->failed && *failure)
        throw **failure;
}

QCoro::Task<> MemoryDetailState::deleteMemory()
{
    const QPointer<MemoryDetailState> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    const QString id = m_memory.id;
    MemoryDrafts *drafts = m_drafts;
    // An earlier delete failure is cleared before the new attempt.
    m_deleteError.reset();
    const ActionContext::Work work = [self, requests, id, drafts]() -> QCoro::Task<ActionOutcome> {
        const auto deleted = co_await api::MemoriesApi(requests).deleteMemory(id);
        if (!deleted) {
            const QString reason = ui::humanMessage(deleted.error());
            // A memory that is still there keeps its panel open, with the reason.
            if (self) {
                self->m_deleteError = reason;
                Q_EMIT self->changed();
            }
            co_return ActionOutcome::failure(tr("Could not delete memory %1: %2").arg(id, reason));
        }
        // A deleted memory's kept draft is discarded too.
        if (drafts)
            drafts->drop(id);
        co_return ActionOutcome::success();
    };
    const QString key = memoryactions::deleteMemory(id);
    co_await memoryactions::perform(m_actions, this, key, work);
}

} // namespace olvane::pages
