#pragma once

#include <QString>
#include <QUrl>

namespace olvane::ui {

// Inline Markdown as rich text for a QLabel: emphasis, strong emphasis, inline code,
// strike-through and links are styled; block syntax (headings, lists, quotes, fences) shows as
// typed, and spaces and line breaks are kept. Everything else is escaped, so the result never
// carries markup of its own from the text.
QString inlineMarkdownHtml(const QString &text);

// Only web addresses are opened from text that came from elsewhere (a reply, a note).
bool isWebLink(const QUrl &url);
// Opens a link of such a text through the desktop when it is a web address; false otherwise.
bool openWebLink(const QString &href);

} // namespace olvane::ui
