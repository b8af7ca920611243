#include "pages/memories/MemoryDetailState.h"

#include "api/MemoriesApi.h"
#include "ui/LoadState.h"

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

QString shortHash(const QString &hash)
{
    return hash.left(8);
}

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
    return commit.changes.isEmpty() ? commit.message : capitalizedWords(commit.changes.first().op);
}

MemoryDetailState::MemoryDetailState(model::MemoryUnit memory, QPointer<api::ApiClient> api, std::function<void()> onDelete,
                                     std::function<void()> onUpdate, QObject *parent)
    : QObject(parent)
    , m_memory(std::move(memory))
    , m_api(std::move(api))
    , m_onDelete(std::move(onDelete))
    , m_onUpdate(std::move(onUpdate))
    , m_content(m_memory.content)
{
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
    m_commits = commits.valueOr({});
    Q_EMIT changed();
}

void MemoryDetailState::startEditing()
{
    m_draft = m_content;
    m_editing = true;
    Q_EMIT changed();
}

void MemoryDetailState::cancelEditing()
{
    m_editing = false;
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
    if (!canSave())
        co_return;
    QPointer<MemoryDetailState> self(this);
    m_saving = true;
    m_saveError.reset();
    Q_EMIT changed();
    const QString draft = m_draft; // sent as typed; the trim only decides whether Save is enabled
    const std::function<void()> onUpdate = m_onUpdate;
    const auto saved = co_await api::MemoriesApi(api::RequestContext(m_api)).updateMemory(m_memory.id, draft);
    if (saved && onUpdate)
        onUpdate();
    if (!self)
        co_return;
    if (saved) {
        // The panel shows what was saved, and the next edit starts from it.
        m_content = draft;
        m_editing = false;
    } else {
        m_saveError = ui::humanMessage(saved.error());
    }
    m_saving = false;
    Q_EMIT changed();
}

QCoro::Task<> MemoryDetailState::mark()
{
    QPointer<MemoryDetailState> self(this);
    const std::function<void()> onUpdate = m_onUpdate;
    const auto added = co_await api::MemoriesApi(api::RequestContext(m_api)).addMemoryTag(m_memory.id, fineTuneTag);
    if (!added)
        throw added.error();
    if (self) {
        m_markedAsExample = true;
        Q_EMIT changed();
    }
    if (onUpdate)
        onUpdate();
}

QCoro::Task<> MemoryDetailState::deleteMemory()
{
    if (m_deleting)
        co_return;
    QPointer<MemoryDetailState> self(this);
    m_deleting = true;
    m_deleteError.reset();
    Q_EMIT changed();
    const std::function<void()> onDelete = m_onDelete;
    const auto deleted = co_await api::MemoriesApi(api::RequestContext(m_api)).deleteMemory(m_memory.id);
    if (self) {
        m_deleting = false;
        // A memory that is still there keeps its panel open, with the reason.
        if (!deleted)
            m_deleteError = ui::humanMessage(deleted.error());
        Q_EMIT changed();
    }
    if (deleted && onDelete)
        onDelete();
}

} // namespace olvane::pages
