/*
 * Provides the timed confirmation flag and the event-loop scheduler the application passes it.
 */
#include "pages/environment/SavedFlag.h"

#include <QTimer>

namespace olvane::pages {

DelayScheduler mainLoopScheduler()
{
    return [](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
        QTimer::singleShot(delay, context, std::move(action));
    };
}

SavedFlag::SavedFlag(std::chrono::milliseconds shownFor, DelayScheduler scheduler, QObject *parent)
    : QObject(parent)
    , m_shownFor(shownFor)
    , m_scheduler(std::move(scheduler))
{
}

void SavedFlag::raise()
{
    set(true);
    // The reset runs with this flag as context, so under mainLoopScheduler it is dropped if the
    // flag is destroyed first.
    m_scheduler(m_shownFor, this, [this] { set(false); });
}

void SavedFlag::set(bool on)
{
    // Only real transitions emit; raising a flag that is already on sends no changed().
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed();
}

} // namespace olvane::pages
