#pragma once

#include "ui/OnScreenTimer.h"

class QAbstractScrollArea;

namespace olvane::ui {

// Keeps the relative times a list paints ("hace 5m") current: every RelativeTimeText refresh
// interval (30 s) it repaints what the list shows, and only that. No timer runs while the list is
// hidden or its window minimised. Rows read the time from RelativeTimeText::now(), the clock
// tests set. A child of the list it refreshes.
class RelativeTimeRefresh : public OnScreenTimer
{
    Q_OBJECT
public:
    explicit RelativeTimeRefresh(QAbstractScrollArea *list);

    bool isRunning() const { return isActive(); }
};

} // namespace olvane::ui
