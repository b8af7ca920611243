#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>

namespace olvane::test {

// The paint events of a window's widgets while it lives: how often each widget painted and what
// the others painted, in the window's coordinates.
class PaintLog : public QObject
{
public:
    // onPaint, if given, is called as each widget of the window is about to paint.
    explicit PaintLog(QWidget *window, std::function<void(QWidget *)> onPaint = {})
        : m_window(window)
        , m_onPaint(std::move(onPaint))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    int paintsOf(const QWidget *widget) const { return m_paints.value(widget); }
    // What the window's widgets other than that one painted.
    QRegion paintedBesides(const QWidget *widget) const
    {
        QRegion painted;
        for (auto it = m_regions.cbegin(); it != m_regions.cend(); ++it) {
            if (it.key() != widget)
                painted += it.value();
        }
        return painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = event->type() == QEvent::Paint ? qobject_cast<QWidget *>(watched) : nullptr;
        if (!widget || !m_window || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        ++m_paints[widget];
        m_regions[widget] += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_window, QPoint()));
        if (m_onPaint)
            m_onPaint(widget);
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(QWidget *)> m_onPaint;
    QHash<const QWidget *, int> m_paints;
    QHash<const QWidget *, QRegion> m_regions;
};

} // namespace olvane::test
