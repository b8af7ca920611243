#include "ui/FittedScroll.h"

#include "ui/KeyboardScroll.h"
#include "ui/PlainScroll.h"

#include <QEvent>

namespace olvane::ui {

FittedScroll::FittedScroll(QWidget *content, const QString &accessibleName, QWidget *parent)
    : QScrollArea(parent)
{
    makePlain(this, content);
    KeyboardScroll::attach(this, accessibleName);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A content that changes its height asks its parent (the viewport) or itself for a layout;
    // the area then asks its own layout for a new height.
    viewport()->installEventFilter(this);
}

void FittedScroll::setLeastHeight(int height)
{
    m_leastHeight = height;
    updateGeometry();
}

int FittedScroll::heightForWidth(int width) const
{
    const QMargins frame = contentsMargins();
    const int inner = width - frame.left() - frame.right();
    const int content = widget()->hasHeightForWidth() ? widget()->heightForWidth(inner) : widget()->sizeHint().height();
    return content + frame.top() + frame.bottom();
}

QSize FittedScroll::sizeHint() const
{
    const int width = widget()->sizeHint().width() + contentsMargins().left() + contentsMargins().right();
    return {width, heightForWidth(width)};
}

QSize FittedScroll::minimumSizeHint() const
{
    const int width = widget()->minimumSizeHint().width() + contentsMargins().left() + contentsMargins().right();
    return {width, std::min(m_leastHeight, heightForWidth(this->width()))};
}

void FittedScroll::showBarOnlyIfNeeded()
{
    // Qt keeps a bar it shows as long as the content overflows at the narrower width the bar
    // leaves, though at the whole width it may fit: the bar, and the Tab stop, would stay.
    const Qt::ScrollBarPolicy policy = heightForWidth(width()) <= height() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (policy != verticalScrollBarPolicy())
        setVerticalScrollBarPolicy(policy);
}

void FittedScroll::resizeEvent(QResizeEvent *event)
{
    showBarOnlyIfNeeded();
    QScrollArea::resizeEvent(event);
}

bool FittedScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == widget() || watched == viewport())) {
        showBarOnlyIfNeeded();
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace olvane::ui
