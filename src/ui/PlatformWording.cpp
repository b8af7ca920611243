/*
 * Rewrites shortcut symbols and the word Mac in a text, applying each pattern of a fixed table in
 * turn.
 */
#include "ui/PlatformWording.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace olvane::ui {

QString platformWording(const QString &text)
{
    // Built on first call; the \b boundaries keep Mac from matching inside longer words.
    static const std::array<std::pair<QRegularExpression, QString>, 3> table{{
        {QRegularExpression(QStringLiteral("⌘")), QStringLiteral("Ctrl")},
        {QRegularExpression(QStringLiteral("⌥")), QStringLiteral("Alt")},
        {QRegularExpression(QStringLiteral("\\bMac\\b")), QStringLiteral("computer")},
    }};
    QString adapted = text;
    for (const auto &[pattern, replacement] : table)
        adapted.replace(pattern, replacement);
    return adapted;
}

} // namespace olvane::ui
