#pragma once

#include <QString>
#include <QStringView>

namespace olvane::model::chatimport {

// Messages taken from an export are cut to this many user-perceived characters.
constexpr qsizetype kMaxExportedMessageLength = 4000;

// Unicode Zs, Zl, Zp, U+0009 to U+000D and U+0085.
bool isWhitespaceOrLineBreak(QChar c);
// Unicode Zs and U+0009.
bool isSpaceOrTab(QChar c);

QStringView trimmedWhitespaceAndLineBreaks(QStringView text);
QStringView trimmedSpacesAndTabs(QStringView text);
// In place, without a new allocation.
void trimWhitespaceAndLineBreaks(QString &text);

// Keeps the first `count` extended grapheme clusters; a shorter text stays whole.
void keepFirstCharacters(QString &text, qsizetype count);

} // namespace olvane::model::chatimport
