/*
 * Holds the memory blocks page's list and selection, and reloads them from the library API. Each
 * load raises a generation number and a running count, so only the newest answer replaces the
 * list, and loading() stays true until every load that was started has come back. After sorting,
 * the selection is found again by name, preferring a name passed in (a just-created block) over
 * the current selection. Ending actions arrive in actionEnded, which closes a deleted block's
 * editor and starts a reload unless the action failed.
 */
#include "pages/memories/MemoryBlocksState.h"

#include "api/LibraryApi.h"
#include "model/TextOrder.h"
#include "pages/memories/MemoryActions.h"
#include "ui/LoadState.h"

#include <algorithm>
#include <memory>

namespace olvane::pages {

using model::MemoryBlock;

MemoryBlocksState::MemoryBlocksState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::reload, parent)
{
    // Subscribes to action keys under the blocks prefix; their ends are handled in actionEnded
    // below.
    followActions(memoryactions::blocksPrefix);
}

QStringList MemoryBlocksState::names() const
{
    QStringList out;
    out.reserve(m_blocks.size());
    for (const MemoryBlock &block : m_blocks)
        out.append(block.name);
    return out;
}

void MemoryBlocksState::setSelected(const std::optional<MemoryBlock> &block)
{
    // An equal value (both empty, or the same block) emits nothing, so views bound to changed() do
    // not rebuild for a no-op.
    if (block == m_selected)
        return;
    m_selected = block;
    Q_EMIT changed();
}

void MemoryBlocksState::sortForDisplay(QList<MemoryBlock> &blocks)
{
    // Example: {2 "b", 1 "z", 1 "a"} sorts to {1 "a", 1 "z", 2 "b"}; stable_sort keeps ties in the
    // order the engine sent them.
    std::stable_sort(blocks.begin(), blocks.end(), [](const MemoryBlock &a, const MemoryBlock &b) {
        if (a.position != b.position)
            return a.position < b.position;
        return model::normalizedCodePointLess(a.name, b.name);
    });
}

QCoro::Task<> MemoryBlocksState::load()
{
    // A plain load keeps the current selection by name.
    return loadKeeping(std::nullopt);
}

QCoro::Task<> MemoryBlocksState::loadKeeping(std::optional<QString> keep)
{
    QPointer<MemoryBlocksState> self(this);
    const api::RequestContext requests = this->requests();
    // Only the newest load writes what it found, whatever order the answers come in.
    const quint64 generation = ++m_loadGeneration;
    // Clearing the failure and emitting before the await lets the view show its progress pane
    // while nothing is listed.
    ++m_loadsRunning;
    setFailure(std::nullopt);
    Q_EMIT changed();
    auto loaded = co_await api::LibraryApi(requests).memoryBlocks();
    // The state may have been destroyed during the await; then nothing of it is touched, not even
    // the running count.
    if (!self)
        co_return;
    --m_loadsRunning;
    // Example: loads 1 and 2 start and 2 answers first and writes; load 1 then sees generation 2
    // and only reports the lower running count.
    if (generation != m_loadGeneration) {
        Q_EMIT changed();
        co_return;
    }
    if (!loaded) {
        // A cancelled request is not shown as a failure, and the old list stays.
        if (loaded.error().kind() != api::ApiError::Kind::Cancelled)
            setFailure(ui::humanMessage(loaded.error()));
        Q_EMIT changed();
        co_return;
    }
    QList<MemoryBlock> blocks = std::move(*loaded);
    sortForDisplay(blocks);
    m_blocks = std::move(blocks);
    // `keep` wins over the current selection; with neither, the lookup is skipped.
    const std::optional<QString> key = keep ? keep : (m_selected ? std::optional(m_selected->name) : std::nullopt);
    if (key) {
        const auto found = std::find_if(m_blocks.cbegin(), m_blocks.cend(),
                                        [&key](const MemoryBlock &block) { return block.name == *key; });
        // A selected block missing from the list stays selected, its editor open.
        if (found != m_blocks.cend())
            m_selected = *found;
    }
    Q_EMIT changed();
}

QCoro::Task<> MemoryBlocksState::seed()
{
    const api::RequestContext requests = actionRequests();
    // The engine's own error, for the button's alert once the action ended.
    const auto failure = std::make_shared<std::optional<api::ApiError>>();
    const ActionContext::Work work = [requests, failure]() -> QCoro::Task<ActionOutcome> {
        const auto created = co_await api::LibraryApi(requests).seedMemoryBlocks();
        if (created)
            co_return ActionOutcome::success();
        *failure = created.error();
        co_return ActionOutcome::failure(tr("Could not seed the canonical blocks: %1").arg(ui::humanMessage(created.error())));
    };
    const auto outcome = co_await performAction(memoryactions::seedBlocks, work);
    // Throws only when an outcome came back failed and the work recorded an engine error;
    // otherwise it returns normally.
    if (outcome && outcome->failed && *failure)
        throw **failure;
}

bool MemoryBlocksState::isSeeding() const
{
    return isActionRunning(memoryactions::seedBlocks);
}

void MemoryBlocksState::blockSaved(const MemoryBlock &block)
{
    setSelected(block);
}

void MemoryBlocksState::blockCreated(const QString &name)
{
    m_selectWhenCreated = name;
}

void MemoryBlocksState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    std::optional<QString> keep;
    const auto created = memoryactions::createdBlock(key);
    // The pending name is taken before the failure check, so a failed create also drops it and
    // nothing gets selected later.
    if (created && m_selectWhenCreated == created)
        keep = std::exchange(m_selectWhenCreated, std::nullopt);
    if (outcome.failed)
        return;
    // A deleted block's editor closes.
    const auto deleted = memoryactions::deletedBlock(key);
    if (deleted && m_selected && m_selected->name == *deleted)
        m_selected.reset();
    // The reload is started and not awaited.
    loadKeeping(keep);
}

} // namespace olvane::pages
