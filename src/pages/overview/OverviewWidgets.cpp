#include "pages/overview/OverviewWidgets.h"

#include <QPainter>

namespace olvane::pages {

namespace {
constexpr int barHeight = 6;
}

BreakdownBar::BreakdownBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BreakdownBar::setSegments(QList<Segment> segments)
{
    if (m_segments == segments)
        return;
    m_segments = std::move(segments);
    update();
}

void BreakdownBar::paintEvent(QPaintEvent *)
{
    // Widths ignore the gaps, so the last segments may run past the edge and are clipped.
    QPainter painter(this);
    qreal x = 0;
    for (const Segment &segment : std::as_const(m_segments)) {
        const qreal w = width() * segment.fraction;
        painter.fillRect(QRectF(x, 0, w, height()), segment.colour.resolve(this));
        x += w + 1;
    }
}

} // namespace olvane::pages
