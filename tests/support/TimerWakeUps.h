#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTest>

namespace olvane::test {

// Counts the timer events delivered to an object and to everything it owns: what wakes the
// application for it. Counts while it lives.
class TimerWakeUps : public QObject
{
public:
    explicit TimerWakeUps(QObject *root)
        : m_root(root)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    int count() const { return m_count; }
    // The wake-ups of the next ms milliseconds.
    int during(int ms)
    {
        m_count = 0;
        QTest::qWait(ms);
        return m_count;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && owns(watched))
            ++m_count;
        return false;
    }

private:
    bool owns(const QObject *object) const
    {
        for (; object; object = object->parent()) {
            if (object == m_root)
                return true;
        }
        return false;
    }

    QPointer<QObject> m_root;
    int m_count = 0;
};

} // namespace olvane::test
