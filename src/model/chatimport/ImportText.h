#pragma once

#include <QString>
#include <QStringView>

namespace olvane::model::chatimport {

// Messages taken from an export are cut to this many user-perceived characters.
constexpr qsizetype kMaxExportedMessageLength = 4000;

// Keeps the first `count` extended grapheme clusters; a shorter text stays whole.
void keepFirstCharacters(QString &text, qsizetype count);

} // namespace olvane::model::chatimport
