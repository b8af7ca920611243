#pragma once

#include <QString>

namespace olvane::engine {

// Messages are often built from another layer's words ("Could not write …: " + a reason from Qt or
// the engine), which may or may not close their sentence.

// The text ended as a sentence: a full stop unless it already ends with ".", "!", "?" or "…".
QString closedSentence(QString text);

// first, closed as a sentence, then next ("Could not save: disk full. Your text is kept."); first
// as it is when next is empty, next alone when first is.
QString joinSentences(const QString &first, const QString &next);

} // namespace olvane::engine
