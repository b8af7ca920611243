#include "ui/RelativeTimeRefresh.h"

#include "ui/SmallViews.h"

#include <QAbstractScrollArea>

namespace olvane::ui {

RelativeTimeRefresh::RelativeTimeRefresh(QAbstractScrollArea *list)
    : OnScreenTimer(list, RelativeTimeText::refreshIntervalMs())
{
    // Qt paints only the rows inside the viewport.
    connect(this, &OnScreenTimer::timeout, list->viewport(), qOverload<>(&QWidget::update));
    setRunning(true);
}

} // namespace olvane::ui
