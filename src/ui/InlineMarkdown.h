#pragma once

#include <QString>

namespace olvane::ui {

// Our own fixed texts with inline Markdown: returns rich text for a label in which every character
// is escaped (so a user's value inside a span can never become markup). `code` is set in the
// monospaced face, *italic* and **strong** and ~~struck~~ spans as such, and [a link](url) becomes
// a link only for http and https addresses. Headings, lists and quotes are block syntax and stay as
// typed, as does any mark without its partner.
QString inlineMarkdownHtml(const QString &text);

} // namespace olvane::ui
