#include "pages/environment/Drafts.h"

#include "engine/Sentences.h"

namespace olvane::pages {

QString withKeptText(const QString &failure, const QString &whereKept)
{
    // The failure often ends in the engine's own words, which may or may not close the sentence.
    return engine::joinSentences(failure, whereKept);
}

} // namespace olvane::pages
