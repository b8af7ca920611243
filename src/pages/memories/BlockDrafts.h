#pragma once

#include "pages/environment/Drafts.h"

#include <QString>

namespace olvane::pages {

// An edit of a memory block that was not saved when its editor closed.
struct BlockDraft {
    QString content;
    bool enabled = true;

    // The same flag and texts that read the same (however their accents are composed).
    bool operator==(const BlockDraft &other) const;
};

// The edits of memory blocks left unsaved, by block id.
using BlockDrafts = Drafts<BlockDraft>;

} // namespace olvane::pages
