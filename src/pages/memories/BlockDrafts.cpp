#include "pages/memories/BlockDrafts.h"

namespace olvane::pages {

BlockDrafts &BlockDrafts::shared()
{
    static BlockDrafts drafts;
    return drafts;
}

std::optional<BlockDrafts::Draft> BlockDrafts::find(const QString &blockId) const
{
    const auto it = m_drafts.constFind(blockId);
    if (it == m_drafts.constEnd())
        return std::nullopt;
    return *it;
}

void BlockDrafts::keep(const QString &blockId, Draft draft)
{
    m_drafts.insert(blockId, std::move(draft));
}

void BlockDrafts::drop(const QString &blockId)
{
    m_drafts.remove(blockId);
}

} // namespace olvane::pages
