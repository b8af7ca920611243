#include "pages/memories/MemoryBlocksState.h"

#include "api/LibraryApi.h"
#include "model/TextOrder.h"
#include "ui/LoadState.h"

#include <algorithm>

namespace olvane::pages {

using model::MemoryBlock;

MemoryBlocksState::MemoryBlocksState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onEveryShow, Reconnect::reload, parent)
{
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
    if (block == m_selected)
        return;
    m_selected = block;
    Q_EMIT changed();
}

void MemoryBlocksState::sortForDisplay(QList<MemoryBlock> &blocks)
{
    std::stable_sort(blocks.begin(), blocks.end(), [](const MemoryBlock &a, const MemoryBlock &b) {
        if (a.position != b.position)
            return a.position < b.position;
        return model::normalizedCodePointLess(a.name, b.name);
    });
}

QCoro::Task<> MemoryBlocksState::load()
{
    return loadKeeping(std::nullopt);
}

QCoro::Task<> MemoryBlocksState::loadKeeping(std::optional<QString> keep)
{
    QPointer<MemoryBlocksState> self(this);
    const api::RequestContext requests = this->requests();
    // Only the newest load writes what it found, whatever order the answers come in.
    const quint64 generation = ++m_loadGeneration;
    ++m_loadsRunning;
    setFailure(std::nullopt);
    Q_EMIT changed();
    auto loaded = co_await api::LibraryApi(requests).memoryBlocks();
    if (!self)
        co_return;
    --m_loadsRunning;
    if (generation != m_loadGeneration) {
        Q_EMIT changed();
        co_return;
    }
    if (!loaded) {
        if (loaded.error().kind() != api::ApiError::Kind::Cancelled)
            setFailure(ui::humanMessage(loaded.error()));
        Q_EMIT changed();
        co_return;
    }
    QList<MemoryBlock> blocks = std::move(*loaded);
    sortForDisplay(blocks);
    m_blocks = std::move(blocks);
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
    QPointer<MemoryBlocksState> self(this);
    const auto created = co_await api::LibraryApi(requests()).seedMemoryBlocks();
    if (!created)
        throw created.error();
    if (self)
        co_await loadKeeping(std::nullopt);
}

void MemoryBlocksState::blockSaved(const MemoryBlock &block)
{
    setSelected(block);
    loadKeeping(block.name);
}

void MemoryBlocksState::blockDeleted()
{
    setSelected(std::nullopt);
    loadKeeping(std::nullopt);
}

void MemoryBlocksState::blockCreated(const QString &name)
{
    loadKeeping(name);
}

} // namespace olvane::pages
