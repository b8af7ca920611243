/*
 * Lets a test control delayed actions: the scheduler it hands out queues each action with its due
 * time instead of arming a timer, and advance moves the clock forward and then runs, earliest
 * first, every action now due whose context object still exists.
 */
#pragma once

#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace olvane::pagetest {

// Delayed actions that run only when the test advances the time past them.
class ManualClock
{
public:
    pages::DelayScheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> action) {
            m_pending.append({m_now + delay, QPointer<QObject>(context), std::move(action)});
        };
    }
    void advance(std::chrono::milliseconds step)
    {
        m_now += step;
        // Stable sort keeps actions due at the same time in the order they were scheduled.
        std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) { return a.due < b.due; });
        while (!m_pending.isEmpty() && m_pending.first().due <= m_now) {
            const Pending next = m_pending.takeFirst();
            if (next.context)
                next.action();
        }
    }
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        std::chrono::milliseconds due;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    QList<Pending> m_pending;
};

} // namespace olvane::pagetest
