/*
 * Cuts a text to its first grapheme clusters, freeing spare capacity only when it actually cuts.
 */
#include "model/chatimport/ImportText.h"

#include "model/GraphemeText.h"

namespace olvane::model::chatimport {

void keepFirstCharacters(QString &text, qsizetype count)
{
    const qsizetype cut = graphemeCutPosition(text, qMax<qsizetype>(count, 0));
    if (cut >= text.size())
        return;
    text.truncate(cut);
    text.squeeze();
}

} // namespace olvane::model::chatimport
