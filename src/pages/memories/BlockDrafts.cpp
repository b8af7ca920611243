/*
 * Compares two unsaved block drafts by their flag and by canonically equal content.
 */
#include "pages/memories/BlockDrafts.h"

#include "model/TextOrder.h"

namespace olvane::pages {

bool BlockDraft::operator==(const BlockDraft &other) const
{
    return enabled == other.enabled && model::canonicallyEqual(content, other.content);
}

} // namespace olvane::pages
