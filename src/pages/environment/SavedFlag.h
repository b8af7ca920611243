#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace olvane::pages {

// Runs an action once after a delay, unless context is gone by then. The application's runs on
// the main event loop; tests pass one they advance by hand.
using DelayScheduler = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)>;
DelayScheduler mainLoopScheduler();

// A short-lived confirmation ("Saved", "Copied!"). Each raise() schedules its own
// reset and never cancels an earlier one, so after two quick saves the first reset hides it.
class SavedFlag : public QObject
{
    Q_OBJECT
public:
    SavedFlag(std::chrono::milliseconds shownFor, DelayScheduler scheduler, QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    void raise();

Q_SIGNALS:
    void changed();

private:
    void set(bool on);

    std::chrono::milliseconds m_shownFor;
    DelayScheduler m_scheduler;
    bool m_on = false;
};

} // namespace olvane::pages
