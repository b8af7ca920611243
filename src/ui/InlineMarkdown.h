#pragma once

#include <QColor>
#include <QString>
#include <QUrl>

namespace olvane::ui {

// Inline Markdown as rich text for a QLabel, for replies and for our own help texts with
// `code spans`: emphasis, strong emphasis, inline code, strike-through and links are styled;
// block syntax (headings, lists, quotes, fences) shows as typed, spaces and line breaks are kept,
// and an unpaired marker is kept as written. Everything else is escaped, so a value placed in the
// text (a reply, a user's address inside a span) never becomes markup of its own.
// Links take `linkColour` when it is valid; otherwise the application palette's, which a label's
// own palette cannot change.
QString inlineMarkdownHtml(const QString &text, const QColor &linkColour = QColor());

// Only web addresses are opened from text that came from elsewhere (a reply, a note).
bool isWebLink(const QUrl &url);
// Opens a link of such a text through the desktop when it is a web address; false otherwise.
bool openWebLink(const QString &href);

} // namespace olvane::ui
