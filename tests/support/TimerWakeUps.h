#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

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

// Takes a shown widget of a shown window on and off screen: the widget hidden and shown (its page
// left and back), the window hidden and shown (closed to the tray), minimised and restored, and the
// widget shown while the window is minimised. Says for each step whether anything the widget owns
// woke within span ms after it; compare with onScreenOnly.
inline QStringList wakeUpsOnAndOffScreen(QWidget *widget, int span)
{
    QWidget *window = widget->window();
    TimerWakeUps wakeUps(widget);
    QStringList steps;
    const auto step = [&](const QString &name, const auto &change) {
        change();
        steps.append(name + (wakeUps.during(span) > 0 ? QLatin1String(": woke") : QLatin1String(": quiet")));
    };
    step(QStringLiteral("shown"), [] {});
    step(QStringLiteral("hidden"), [&] { widget->hide(); });
    step(QStringLiteral("shown again"), [&] { widget->show(); });
    step(QStringLiteral("window hidden"), [&] { window->hide(); });
    step(QStringLiteral("window shown"), [&] { window->show(); });
    step(QStringLiteral("minimised"), [&] { window->setWindowState(Qt::WindowMinimized); });
    step(QStringLiteral("restored"), [&] { window->setWindowState(Qt::WindowNoState); });
    step(QStringLiteral("shown while minimised"), [&] {
        widget->hide();
        window->setWindowState(Qt::WindowMinimized);
        widget->show();
    });
    step(QStringLiteral("restored again"), [&] { window->setWindowState(Qt::WindowNoState); });
    return steps;
}

inline const QStringList onScreenOnly{QStringLiteral("shown: woke"),         QStringLiteral("hidden: quiet"),
                                      QStringLiteral("shown again: woke"),   QStringLiteral("window hidden: quiet"),
                                      QStringLiteral("window shown: woke"),  QStringLiteral("minimised: quiet"),
                                      QStringLiteral("restored: woke"),      QStringLiteral("shown while minimised: quiet"),
                                      QStringLiteral("restored again: woke")};

} // namespace olvane::test
