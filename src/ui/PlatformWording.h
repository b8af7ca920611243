#pragma once

#include <QString>

namespace olvane::ui {

// The one table that adapts texts written for another desktop to this one: the Command and
// Option keys become Ctrl and Alt, a Mac becomes a computer. Only whole words are replaced.
QString platformWording(const QString &text);

} // namespace olvane::ui
