/*
 * Paints the gateway page's error toast and fades it in and out. setMessage records whether a
 * message shows and keeps the last text. It then points the transition toward shown or hidden and
 * raises an accessibility alert for a message on a visible toast. paintEvent uses the transition's
 * progress as opacity, so a cleared toast fades out still showing its last text.
 */
#include "pages/operations/GatewayToast.h"

#include "ui/Motion.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

namespace olvane::pages {

namespace ZEL = ui::ZEL;

namespace {

constexpr qreal inset = 10;
constexpr qreal fillOpacity = 0.1;

} // namespace

GatewayToast::GatewayToast(QWidget *parent)
    : QWidget(parent)
    , m_fade(new ui::Transition(this, ui::Motion::dismissMs))
{
    setObjectName(QStringLiteral("gatewayToast"));
    // Clicks fall through to the list under the toast.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GatewayToast::setMessage(const std::optional<QString> &message)
{
    m_shown = message.has_value();
    // The text stays while the toast fades out.
    if (message)
        m_message = *message;
    setAccessibleName(message.value_or(QString()));
    // The hint depends on the text, so the layout must ask again.
    updateGeometry();
    m_fade->setTarget(m_shown, isVisible());
    update();
    if (message && isVisible()) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

QString GatewayToast::message() const
{
    // During fade-out the text is still painted, yet this reports empty.
    return m_shown ? m_message : QString();
}

QSize GatewayToast::sizeHint() const
{
    const QFontMetricsF metrics(ui::TextRole::caption.font());
    // Text advance plus 10 on each side and one spare pixel wide, line height plus 20 tall.
    return QSizeF(metrics.horizontalAdvance(m_message) + 2 * inset + 1, metrics.height() + 2 * inset).toSize();
}

void GatewayToast::paintEvent(QPaintEvent *)
{
    const qreal opacity = m_fade->progress();
    // A fully faded toast paints nothing at all.
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity);
    // Over the page colour, so the list under it does not show through.
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
    painter.fillRect(rect(), ZEL::errorRed.resolve(this, fillOpacity));
    painter.setFont(ui::TextRole::caption.font());
    painter.setPen(ZEL::ink.resolve(this));
    painter.drawText(QRectF(rect()).adjusted(inset, inset, -inset, -inset), Qt::AlignLeft | Qt::AlignVCenter, m_message);
}

} // namespace olvane::pages
