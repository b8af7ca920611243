#include "pages/environment/Drafts.h"

namespace olvane::pages {

QString withKeptText(const QString &failure, const QString &whereKept)
{
    // The failure often ends in the engine's own words, which may or may not close the sentence.
    static const QString closing = QStringLiteral(".!?\u2026");
    const bool closed = !failure.isEmpty() && closing.contains(failure.back());
    return failure + (closed ? QStringLiteral(" ") : QStringLiteral(". ")) + whereKept;
}

} // namespace olvane::pages
