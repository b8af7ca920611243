/*
 * Draws a fixed-size badge. Its size is the text's advance and line height plus padding, rounded
 * up. Painting fills the whole rectangle with the pill colour and centres the text on it.
 */
#include "pages/library/PageBadge.h"

#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace olvane::pages {

namespace {
constexpr ui::TextStyle badgeStyle{8, QFont::Medium};
constexpr qreal paddingH = 4;
constexpr qreal paddingV = 1;
} // namespace

PageBadge::PageBadge(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(badgeStyle.font());
    setAccessibleName(text);
    // A fixed policy makes layouts hold the badge at exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PageBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // A text 40.3 wide and 11.2 high gives 48.3 by 13.2, which round up to 49 by 14.
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 2 * paddingH)), int(std::ceil(metrics.height() + 2 * paddingV))};
}

void PageBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Colours are resolved from the widget at each paint, not stored.
    painter.fillRect(rect(), ui::ZEL::bgPill.resolve(this));
    painter.setPen(ui::ZEL::inkMid.resolve(this));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace olvane::pages
