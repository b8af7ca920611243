#pragma once

#include <QBasicTimer>
#include <QObject>

class QWidget;

namespace olvane::ui {

// The repeating timer of something a widget draws in motion (a spinner, a blink, ages that move
// on). It ticks only while it is running and the widget is on screen: never while the widget or its
// window is hidden or the window minimised, so a window put away costs no wake-ups. A child of the
// widget.
class OnScreenTimer : public QObject
{
    Q_OBJECT
public:
    OnScreenTimer(QWidget *widget, int intervalMs);

    // Whether the owner wants ticks; they come while the widget is on screen.
    void setRunning(bool running);
    // Whether it ticks now.
    bool isActive() const { return m_timer.isActive(); }
    void setInterval(int ms);

Q_SIGNALS:
    // Started ticking after a pause (not ticking, not on screen); the first tick follows an interval later.
    void resumed();
    void timeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void follow();

    QWidget *m_widget; // the parent
    int m_interval;
    bool m_running = false;
    bool m_onScreen = false;
    QBasicTimer m_timer;
};

} // namespace olvane::ui
