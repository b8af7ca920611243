#include "ui/PlainScroll.h"

#include <QScrollArea>

namespace olvane::ui {

QScrollArea *plainScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    makePlain(scroll, content);
    return scroll;
}

void makePlain(QScrollArea *scroll, QWidget *content)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget() turns the content's fill on; the page's own fill shows through instead.
    content->setAutoFillBackground(false);
}

} // namespace olvane::ui
