/*
 * A strip that reports an action's outcome. show() stores the message and tone, shows or hides the
 * widget, asks for a new layout size and announces the text as an alert. sizeHint measures the
 * icon and one line of text. paintEvent draws the tinted fill, the tick or cross, and the text.
 */
#include "ui/ActionBanner.h"

#include "ui/Symbols.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

namespace olvane::ui {

namespace {

constexpr qreal padding = 12;
constexpr qreal iconSide = 14;
constexpr qreal gap = 8;
constexpr TextStyle messageStyle{11};

} // namespace

ActionBanner::ActionBanner(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to the list the banner covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setVisible(false);
}

void ActionBanner::show(const std::optional<QString> &message, bool success)
{
    m_success = success;
    m_message = message.value_or(QString());
    setAccessibleName(m_message);
    // std::nullopt hides the banner and clears its text; an empty string still shows it.
    setVisible(message.has_value());
    updateGeometry();
    update();
    if (message) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ActionBanner::sizeHint() const
{
    const QFontMetricsF metrics(messageStyle.font());
    const qreal width = 2 * padding + iconSide + gap + metrics.horizontalAdvance(m_message);
    const qreal height = 2 * padding + std::max(iconSide, metrics.height());
    // One pixel is added after rounding: 12+14+8+100.4+12 gives 146.4, which rounds to 146 and
    // becomes 147.
    return QSizeF(width, height).toSize() + QSize(1, 1);
}

void ActionBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZelToken &tone = m_success ? ZEL::okGreen : ZEL::errorRed;
    // The faint fill over the page colour, so the list under it does not show through.
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
    painter.fillRect(rect(), tone.resolve(this, 0.08));
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QRectF icon(inner.left(), inner.center().y() - iconSide / 2, iconSide, iconSide);
    Symbols::paint(&painter, icon, m_success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                   tone.resolve(this));
    painter.setFont(messageStyle.font());
    painter.setPen(ZEL::ink.resolve(this));
    painter.drawText(inner.adjusted(iconSide + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_message);
}

} // namespace olvane::ui
