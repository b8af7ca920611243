#pragma once

#include <QString>

namespace olvane::ui {

// Our own help texts with `code spans`: returns rich text for a label in which every character
// is escaped (so a user's value inside a span can never become markup) and each span between
// backticks is set in the monospaced face. An unpaired backtick is kept as written.
QString inlineMarkdownHtml(const QString &text);

} // namespace olvane::ui
