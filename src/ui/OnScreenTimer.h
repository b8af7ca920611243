#pragma once

#include "ui/AncestorWatch.h"

#include <QBasicTimer>
#include <QObject>

class QWidget;

namespace olvane::ui {

// The timer of something a widget draws in motion (a spinner, a blink, ages that move on). It
// ticks only while it is running and the widget is on screen: never while the widget or its window
// is hidden or the window minimised, so a window put away costs no wake-ups, and not while the
// widget lies wholly outside what its ancestors show (scrolled out of its viewport). A child of the
// widget.
class OnScreenTimer : public QObject
{
    Q_OBJECT
public:
    OnScreenTimer(QWidget *widget, int intervalMs);

    // Whether the owner wants ticks; they come while the widget is on screen.
    void setRunning(bool running);
    // Whether it ticks now.
    bool isActive() const { return m_ticking; }
    void setInterval(int ms);
    // A single-shot timer ticks once for each tickIn(), for motion whose frames are not evenly
    // spaced; after resumed() it waits for the owner's first tickIn().
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    // The next tick of a single-shot timer, ms from now (precisely), if it ticks now.
    void tickIn(int ms);

Q_SIGNALS:
    // Started ticking after a pause (not ticking, not on screen); the first tick follows an
    // interval later, or a single-shot timer's when the owner asks for it.
    void resumed();
    void timeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void follow();
    void recheckView();
    // Ticks may come again, and the ancestors need no watching.
    void comeIntoView();

    QWidget *m_widget; // the parent
    int m_interval;
    bool m_running = false;
    bool m_onScreen = false;
    bool m_inView = true; // false once a tick found the widget outside its ancestors
    bool m_recheckQueued = false;
    bool m_ticking = false;
    bool m_singleShot = false;
    QBasicTimer m_timer;
    // While out of view: a scroll moves an ancestor, a larger window resizes one.
    AncestorWatch m_ancestors;
};

} // namespace olvane::ui
