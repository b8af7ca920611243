/*
 * Keeps an editable copy of one memory block's text and enable flag beside the block as last
 * loaded or saved, and derives dirty, saving and deleting from those and from the action context's
 * running keys. Saves and deletes are packaged as work closures holding copies and a QPointer to
 * the editor, so they can finish after the editor is gone; the context runs them under keys built
 * from the block's name. Unsaved edits pass through BlockDrafts: the constructor takes a kept
 * draft back and the destructor leaves one behind unless the block was deleted. changed follows
 * every visible state change.
 */
#include "pages/memories/MemoryBlockEditorState.h"

#include "api/LibraryApi.h"
#include "model/GraphemeText.h"
#include "model/TextOrder.h"
#include "pages/memories/MemoryActions.h"
#include "ui/LoadState.h"

#include <memory>

namespace olvane::pages {

using model::MemoryBlock;
using namespace Qt::Literals::StringLiterals;

MemoryBlockEditorState::MemoryBlockEditorState(MemoryBlock block, const PageEnvironment &environment,
                                               std::function<void(const MemoryBlock &)> onSaved, BlockDrafts *drafts, QObject *parent)
    : QObject(parent)
    , m_block(std::move(block))
    , m_actions(environment.actions)
    , m_onSaved(std::move(onSaved))
    , m_drafts(drafts)
    , m_draft(m_block.content)
    , m_enabled(m_block.enabled)
{
    // A kept draft replaces the block's text and flag; when it turns out equal to the block, it is
    // dropped instead of being shown as resumed.
    if (const auto kept = m_drafts ? m_drafts->find(m_block.id) : std::nullopt) {
        m_draft = kept->content;
        m_enabled = kept->enabled;
        m_resumedDraft = dirty();
        if (!m_resumedDraft)
            m_drafts->drop(m_block.id);
    }
    memoryactions::follow(
        m_actions, this,
        [this](const QString &key) {
            // Keys come from the block's name, so an editor reopened on the same block reacts to a
            // save or delete an earlier editor started.
            return key == memoryactions::saveBlock(m_block.name) || key == memoryactions::deleteBlock(m_block.name);
        },
        [this] { Q_EMIT changed(); });
    // Whichever editor is open on the block shows a failed save under its text, the one that
    // started it or one opened while it ran.
    if (m_actions) {
        m_actions->showOutcomeIn(this, memoryactions::saveBlock(m_block.name), [this](const ActionOutcome &outcome) {
            // Success leaves the reason alone; applySaved clears it when the stored block arrives.
            if (!outcome.failed)
                return;
            m_saveError = outcome.shownReason();
            Q_EMIT changed();
        });
    }
}

MemoryBlockEditorState::~MemoryBlockEditorState()
{
    // After a delete the work already dropped this id's draft; keeping it here would bring back an
    // edit for a block that is gone.
    if (!m_drafts || m_deleted)
        return;
    if (dirty())
        m_drafts->keep(m_block.id, {m_draft, m_enabled});
    else
        m_drafts->drop(m_block.id);
}

bool MemoryBlockEditorState::saving() const
{
    return m_actions && m_actions->isRunning(memoryactions::saveBlock(m_block.name));
}

bool MemoryBlockEditorState::deleting() const
{
    return m_actions && m_actions->isRunning(memoryactions::deleteBlock(m_block.name));
}

bool MemoryBlockEditorState::dirty() const
{
    return m_enabled != m_block.enabled || !model::canonicallyEqual(m_draft, m_block.content);
}

QString MemoryBlockEditorState::subtitle() const
{
    return tr("Memory Block") + u" \u00B7 "_s + m_block.kind;
}

QString MemoryBlockEditorState::characterCountText() const
{
    return tr("%1 chars").arg(model::graphemeCount(m_draft));
}

QList<std::pair<QString, QString>> MemoryBlockEditorState::metadataRows() const
{
    QList<std::pair<QString, QString>> rows{
        {tr("Name"), m_block.name},
        {tr("Kind"), m_block.kind},
        {tr("Evergreen"), m_block.evergreen ? tr("Yes (fixed score 1.0, never expires)") : tr("No")},
        {tr("Position"), QString::number(m_block.position)},
    };
    // The grid has five rows, or six when a non-empty source path is set; "Updated" always comes
    // last.
    if (m_block.sourcePath && !m_block.sourcePath->isEmpty())
        rows.append({tr("Source"), *m_block.sourcePath});
    rows.append({tr("Updated"), m_block.updatedAt});
    return rows;
}

void MemoryBlockEditorState::setDraft(const QString &draft)
{
    // Equal text is ignored, so the view echoing its own setPlainText back through textChanged
    // emits nothing.
    if (draft == m_draft)
        return;
    m_draft = draft;
    Q_EMIT changed();
}

void MemoryBlockEditorState::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

void MemoryBlockEditorState::restore(const QString &text)
{
    // Unlike setDraft this emits even when the text is unchanged.
    m_draft = text;
    Q_EMIT changed();
}

QCoro::Task<> MemoryBlockEditorState::save()
{
    // canSave is false when nothing differs or this block's save already runs, so a second click
    // ends here.
    if (!canSave())
        co_return;
    // Everything the work needs is copied now; it may run after this editor is destroyed and
    // reaches the editor only through self.
    const QPointer<MemoryBlockEditorState> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    const MemoryBlock shown = m_block;
    const QString draft = m_draft; // sent exactly as typed
    const bool enabled = m_enabled;
    const auto onSaved = m_onSaved;
    BlockDrafts *drafts = m_drafts;
    // The engine's own error, for the button's alert once the action ended.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    const ActionContext::Work work = [self, requests, shown, draft, enabled, onSaved, drafts, failure]() -> QCoro::Task<ActionOutcome> {
        const auto stored = co_await api::LibraryApi(requests).upsertMemoryBlock(shown.name, draft, shown.kind, enabled);
        if (!stored) {
            *failure = stored.error();
            // The draft stays as typed, and Save stays available; the editor shows the reason once
            // the action ended.
            const QString reason = ui::humanMessage(stored.error());
            co_return ActionOutcome::failure(tr("Could not save memory block %1: %2").arg(shown.name, reason), reason);
        }
        if (self) {
            // The stored block becomes the base, so dirty now compares against what the engine
            // holds.
            self->applySaved(*stored);
        } else if (drafts) {
            // The editor closed meanwhile and kept its edit; once saved, that edit is no longer pending.
            drafts->saved(shown.id, {draft, enabled});
        }
        // Runs even when the editor is gone, so the page still receives the stored block.
        if (onSaved)
            onSaved(*stored);
        co_return ActionOutcome::success();
    };
    const QString key = memoryactions::saveBlock(shown.name);
    const auto outcome = co_await memoryactions::perform(m_actions, this, key, work);
    // Throws only when the action ran and failed on an engine error; a refused action (nullopt) or
    // a missing context returns quietly.
    if (outcome && outcome->failed && *failure)
        throw **failure;
}

void MemoryBlockEditorState::applySaved(const MemoryBlock &stored)
{
    m_saveError.reset();
    m_block = stored;
    // Feeds saves() and showsSaved for the view's "Saved" mark.
    ++m_saves;
    Q_EMIT changed();
    Q_EMIT saved();
}

QCoro::Task<> MemoryBlockEditorState::deleteBlock()
{
    const QPointer<MemoryBlockEditorState> self(this);
    const api::RequestContext requests = m_actions ? m_actions->requests() : api::RequestContext();
    const QString name = m_block.name;
    // The id keys the drafts; the name keys the API call and the action.
    const QString id = m_block.id;
    BlockDrafts *drafts = m_drafts;
    const ActionContext::Work work = [self, requests, name, id, drafts]() -> QCoro::Task<ActionOutcome> {
        const auto deleted = co_await api::LibraryApi(requests).deleteMemoryBlock(name);
        if (!deleted) {
            const QString reason = ui::humanMessage(deleted.error());
            // A block that is still there keeps its editor open, with the reason.
            if (self) {
                self->m_deleteError = reason;
                Q_EMIT self->changed();
            }
            co_return ActionOutcome::failure(tr("Could not delete memory block %1: %2").arg(name, reason));
        }
        // Dropped before the editor is marked deleted, so neither its destructor nor a later
        // editor restores the edit.
        if (drafts)
            drafts->drop(id);
        if (self) {
            self->m_deleted = true;
            self->m_deleteError.reset();
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success();
    };
    const QString key = memoryactions::deleteBlock(name);
    // Clears the previous reason before the new attempt, so a stale failure is not shown while it
    // runs.
    m_deleteError.reset();
    co_await memoryactions::perform(m_actions, this, key, work);
}

} // namespace olvane::pages
