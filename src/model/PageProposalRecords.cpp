/*
 * Picks the text pair a proposal review shows, using the first change that carries either a new
 * text or a bare content.
 */
#include "model/PageProposalRecords.h"

namespace olvane::model {

std::optional<BodyChange> PageProposal::bodyChange() const
{
    for (const PageProposalChange &change : changes) {
        // Within one change, newContent wins over content; a missing oldContent becomes empty.
        if (change.newContent)
            return BodyChange{change.oldContent.value_or(QString()), *change.newContent};
        if (change.content)
            return BodyChange{QString(), *change.content};
    }
    return std::nullopt;
}

} // namespace olvane::model
