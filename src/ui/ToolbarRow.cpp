/*
 * Lays out two child groups on one line, leading at the left edge and trailing at the right, when
 * their size hints plus the spacing fit the width; otherwise it stacks leading above trailing,
 * both at the left. The constructor takes both groups as children and watches their events. The
 * size hints, heightForWidth and place all choose the line count through fitsOneLine from the
 * groups' current size hints, so the height reported to the parent layout matches the geometry
 * that place sets.
 */
#include "ui/ToolbarRow.h"

#include <QEvent>

namespace olvane::ui {

ToolbarRow::ToolbarRow(QWidget *leading, QWidget *trailing, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_leading(leading)
    , m_trailing(trailing)
    , m_spacing(spacing)
{
    // Installing the filter lets a group's own relayout, show or hide reach eventFilter and
    // re-place both groups.
    for (QWidget *group : {m_leading, m_trailing}) {
        group->setParent(this);
        group->installEventFilter(this);
    }
    // Height-for-width lets a parent layout ask heightForWidth, so the row grows when it wraps to
    // two lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool ToolbarRow::fitsOneLine(int width) const
{
    // Hint widths 120 and 80 with spacing 8 need 208: they fit at width 208 but not at 207.
    return m_leading->sizeHint().width() + m_spacing + m_trailing->sizeHint().width() <= width;
}

QSize ToolbarRow::sizeHint() const
{
    const QSize leading = m_leading->sizeHint();
    const QSize trailing = m_trailing->sizeHint();
    return {leading.width() + m_spacing + trailing.width(), std::max(leading.height(), trailing.height())};
}

QSize ToolbarRow::minimumSizeHint() const
{
    // The wider group sets the narrowest width at which the stacked form still shows each group
    // whole.
    const int width = std::max(m_leading->sizeHint().width(), m_trailing->sizeHint().width());
    return {width, heightForWidth(width)};
}

int ToolbarRow::heightForWidth(int width) const
{
    const QSize leading = m_leading->sizeHint();
    const QSize trailing = m_trailing->sizeHint();
    if (fitsOneLine(width))
        return std::max(leading.height(), trailing.height());
    return leading.height() + m_spacing + trailing.height();
}

void ToolbarRow::place()
{
    const QSize leading = m_leading->sizeHint();
    const QSize trailing = m_trailing->sizeHint();
    if (fitsOneLine(width())) {
        const int line = std::max(leading.height(), trailing.height());
        // The shorter group is centred in the line: heights 20 and 30 put the shorter one at y 5.
        m_leading->setGeometry(0, (line - leading.height()) / 2, leading.width(), leading.height());
        m_trailing->setGeometry(width() - trailing.width(), (line - trailing.height()) / 2, trailing.width(), trailing.height());
        return;
    }
    m_leading->setGeometry(0, 0, leading.width(), leading.height());
    // Stacked, the trailing group starts one spacing below the leading group's hint height.
    m_trailing->setGeometry(0, leading.height() + m_spacing, trailing.width(), trailing.height());
}

void ToolbarRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool ToolbarRow::event(QEvent *event)
{
    // Placing on LayoutRequest keeps the children in step when the row's own layout is
    // invalidated.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

bool ToolbarRow::eventFilter(QObject *watched, QEvent *event)
{
    // A group that grows or shrinks (a picker that comes or goes) can change the line count.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // Without updateGeometry the parent would keep the old hints and height after the line
        // count changes.
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace olvane::ui
