#include "pages/memories/MemoryBlockEditorState.h"

#include "api/LibraryApi.h"
#include "model/GraphemeText.h"
#include "model/TextOrder.h"
#include "ui/LoadState.h"

namespace olvane::pages {

using model::MemoryBlock;
using namespace Qt::Literals::StringLiterals;

MemoryBlockEditorState::MemoryBlockEditorState(MemoryBlock block, QPointer<api::ApiClient> api,
                                               std::function<void(const MemoryBlock &)> onSaved,
                                               std::function<void()> onDeleted, BlockDrafts *drafts, QObject *parent)
    : QObject(parent)
    , m_block(std::move(block))
    , m_api(std::move(api))
    , m_onSaved(std::move(onSaved))
    , m_onDeleted(std::move(onDeleted))
    , m_drafts(drafts)
    , m_draft(m_block.content)
    , m_enabled(m_block.enabled)
{
    if (const auto kept = m_drafts ? m_drafts->find(m_block.id) : std::nullopt) {
        m_draft = kept->content;
        m_enabled = kept->enabled;
        m_resumedDraft = dirty();
        if (!m_resumedDraft)
            m_drafts->drop(m_block.id);
    }
}

MemoryBlockEditorState::~MemoryBlockEditorState()
{
    if (!m_drafts || m_deleted)
        return;
    if (dirty())
        m_drafts->keep(m_block.id, {m_draft, m_enabled});
    else
        m_drafts->drop(m_block.id);
}

bool MemoryBlockEditorState::dirty() const
{
    return m_enabled != m_block.enabled || !model::canonicallyEqual(m_draft, m_block.content);
}

QString MemoryBlockEditorState::subtitle() const
{
    return tr("Memory Block") + u"  \u00B7  "_s + m_block.kind;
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
    if (m_block.sourcePath && !m_block.sourcePath->isEmpty())
        rows.append({tr("Source"), *m_block.sourcePath});
    rows.append({tr("Updated"), m_block.updatedAt});
    return rows;
}

void MemoryBlockEditorState::setDraft(const QString &draft)
{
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
    m_draft = text;
    Q_EMIT changed();
}

QCoro::Task<> MemoryBlockEditorState::save()
{
    if (!canSave())
        co_return;
    QPointer<MemoryBlockEditorState> self(this);
    m_saving = true;
    Q_EMIT changed();
    const MemoryBlock shown = m_block;
    const QString draft = m_draft; // sent exactly as typed
    const bool enabled = m_enabled;
    const auto onSaved = m_onSaved;
    BlockDrafts *drafts = m_drafts;
    // The application's request: closing the editor does not take back a save already sent.
    const auto stored = co_await api::LibraryApi(api::RequestContext(m_api)).upsertMemoryBlock(shown.name, draft, shown.kind, enabled);
    if (!self) {
        // The editor closed meanwhile and kept its edit; once saved, that edit is no longer pending.
        if (stored && drafts) {
            const auto kept = drafts->find(shown.id);
            if (kept && kept->enabled == enabled && model::canonicallyEqual(kept->content, draft))
                drafts->drop(shown.id);
        }
        if (stored && onSaved)
            onSaved(*stored);
        co_return;
    }
    m_saving = false;
    if (!stored) {
        // The draft stays as typed, and Save stays available.
        m_saveError = ui::humanMessage(stored.error());
        Q_EMIT changed();
        throw stored.error();
    }
    m_saveError.reset();
    m_block = *stored;
    ++m_saves;
    Q_EMIT changed();
    Q_EMIT saved();
    if (onSaved)
        onSaved(*stored);
}

QCoro::Task<> MemoryBlockEditorState::deleteBlock()
{
    if (m_deleting)
        co_return;
    QPointer<MemoryBlockEditorState> self(this);
    m_deleting = true;
    m_deleteError.reset();
    Q_EMIT changed();
    const auto onDeleted = m_onDeleted;
    const QString id = m_block.id;
    BlockDrafts *drafts = m_drafts;
    const auto deleted = co_await api::LibraryApi(api::RequestContext(m_api)).deleteMemoryBlock(m_block.name);
    if (deleted && drafts)
        drafts->drop(id);
    if (self) {
        m_deleting = false;
        // A block that is still there keeps its editor open, with the reason.
        if (deleted)
            m_deleted = true;
        else
            m_deleteError = ui::humanMessage(deleted.error());
        Q_EMIT changed();
    }
    if (deleted && onDeleted)
        onDeleted();
}

} // namespace olvane::pages
