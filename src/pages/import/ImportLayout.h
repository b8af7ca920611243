#pragma once

#include "ui/TextRoles.h"

class QWidget;

namespace olvane::pages {

// The import page's own type sizes and measures.
namespace ImportLayout {
inline constexpr ui::TextStyle pageTitle{18, QFont::Normal, false, 0, true};
inline constexpr ui::TextStyle sectionTitle{13, QFont::Medium};
inline constexpr ui::TextStyle cardTitle{13, QFont::Normal, false, 0, true};
inline constexpr ui::TextStyle pasteEditor{11, QFont::Normal, true};
inline constexpr int sectionGap = 24;
inline constexpr int sectionItemGap = 10;
inline constexpr int reviewListMaxHeight = 320;
} // namespace ImportLayout

// A section's heading row: the symbol in mid ink, then the title.
QWidget *importSectionTitle(const QString &title, const QString &symbol, QWidget *parent);

} // namespace olvane::pages
