/*
 * Builds the red inline banner, a warning symbol beside a wrapping label, hidden at first, and
 * shows or hides it from an optional message.
 */
#include "ui/MessageBanner.h"

#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>

namespace olvane::ui {

MessageBanner::MessageBanner(QWidget *parent)
    : Card(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    setFill(ZEL::errorRed, 0.06);
    setEdgeless();
    auto *layout = row(this, Spacing::s, Spacing::all(Spacing::sm));
    layout->addWidget(new SymbolImage(QStringLiteral("exclamationmark.triangle.fill"), TextRole::body.points, ZEL::errorRed, this));
    m_text = label(TextRole::body, QString(), ZEL::errorRed, this);
    m_text->setObjectName(QStringLiteral("errorMessage"));
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    setVisible(false);
}

void MessageBanner::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    // An empty optional leaves the old text in the label; only visibility and message() change.
    if (message)
        m_text->setText(*message);
    setVisible(message.has_value());
}

} // namespace olvane::ui
