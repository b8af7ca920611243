/*
 * Tracks which widgets show a pointing cursor and adds chrome painted around a widget's own paint
 * event. A PointerSensor lies over its parent without taking mouse events, follows its size and
 * lists itself in the shared CursorRegistry while shown. The registry keeps guarded pointers under
 * a mutex and reports their rectangles in window coordinates. Hover fill and glass chrome are
 * event filters owned by the widget they paint.
 */
#include "ui/Pointer.h"

#include "ui/Motion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>
#include <QPainter>

#include <cstdio>

namespace olvane::ui {

namespace {

bool cursorDebug()
{
    // Read once and kept for the life of the process.
    static const bool debug = qEnvironmentVariableIsSet("OLVANE_CURSOR_DEBUG");
    return debug;
}

void debugLine(const char *line)
{
    if (cursorDebug()) {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

} // namespace

CursorRegistry &CursorRegistry::shared()
{
    static CursorRegistry registry;
    return registry;
}

void CursorRegistry::registerSensor(QWidget *sensor)
{
    QMutexLocker lock(&m_lock);
    m_sensors.insert(sensor, QPointer<QWidget>(sensor));
}

void CursorRegistry::unregisterSensor(QWidget *sensor)
{
    QMutexLocker lock(&m_lock);
    m_sensors.remove(sensor);
}

QList<QRect> CursorRegistry::sensorRects(const QWidget *window) const
{
    // Live pointers are copied under the lock and the widgets queried after it, so no widget call
    // runs while the mutex is held.
    QList<QPointer<QWidget>> live;
    {
        QMutexLocker lock(&m_lock);
        for (const auto &box : m_sensors) {
            if (box)
                live.append(box);
        }
    }
    QList<QRect> rects;
    for (const auto &sensor : live) {
        if (sensor && sensor->window() == window && sensor->isVisible())
            rects.append(QRect(sensor->mapTo(window, QPoint(0, 0)), sensor->size()));
    }
    return rects;
}

bool CursorRegistry::covers(const QWidget *window, const QPoint &point) const
{
    const auto rects = sensorRects(window);
    return std::any_of(rects.begin(), rects.end(), [&](const QRect &r) { return r.contains(point); });
}

int CursorRegistry::entryCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_sensors.size());
}

PointerSensor::PointerSensor(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to the parent, which carries the pointing cursor itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        parent->setCursor(Qt::PointingHandCursor);
    }
}

bool PointerSensor::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Listing follows Show and Hide, so a sensor under a hidden ancestor or in a hidden window
        // is not listed.
        setRegistered(true);
        break;
    case QEvent::Hide:
        setRegistered(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PointerSensor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return false;
}

void PointerSensor::setRegistered(bool registered)
{
    if (registered == m_registered)
        return;
    m_registered = registered;
    if (registered) {
        CursorRegistry::shared().registerSensor(this);
        debugLine("[cursor] sensor registered");
    } else {
        CursorRegistry::shared().unregisterSensor(this);
        debugLine("[cursor] sensor unregistered");
    }
}

PointerSensor *zelPointer(QWidget *widget)
{
    auto *sensor = new PointerSensor(widget);
    // Shown explicitly so it appears along with its parent, or at once if the parent is already
    // visible, and registers then.
    sensor->setVisible(true);
    return sensor;
}

namespace {

class HoverFill : public QObject
{
public:
    HoverFill(QWidget *widget, const ZelToken &fill)
        : QObject(widget)
        , m_widget(widget)
        , m_fill(fill)
        , m_hover(widget, Motion::hoverMs)
    {
        widget->setAttribute(Qt::WA_Hover);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            m_hover.setTarget(true);
            break;
        case QEvent::Leave:
            m_hover.setTarget(false);
            break;
        case QEvent::Paint:
            // The filter returns false, so this fill goes down before the widget's own paintEvent
            // draws over it; at zero progress nothing is painted.
            if (m_hover.progress() > 0) {
                QPainter p(m_widget);
                p.fillRect(m_widget->rect(), m_fill.resolve(m_widget, m_hover.progress()));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_widget;
    ZelToken m_fill;
    Transition m_hover;
};

class GlassChrome : public QObject
{
public:
    GlassChrome(QWidget *widget, const ZelToken &fill)
        : QObject(widget)
        , m_widget(widget)
        , m_fill(fill)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painting)
            return false;
        {
            // This painter is closed before the event is re-sent, because the widget's own
            // paintEvent opens a painter on the same device.
            QPainter p(m_widget);
            p.fillRect(m_widget->rect(), m_fill.resolve(m_widget));
        }
        // The flag lets the re-sent event pass this filter so the widget paints between fill and
        // border; returning true then keeps the original event from painting it a second time.
        m_painting = true;
        QCoreApplication::sendEvent(m_widget, event);
        m_painting = false;
        QPainter p(m_widget);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ZEL::hairline.resolve(m_widget), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawRect(QRectF(m_widget->rect()));
        return true;
    }

private:
    QWidget *m_widget;
    ZelToken m_fill;
    bool m_painting = false;
};

} // namespace

void zelHoverFill(QWidget *widget, const ZelToken &fill, bool pointingCursor)
{
    new HoverFill(widget, fill);
    if (pointingCursor)
        zelPointer(widget);
}

void zelGlass(QWidget *widget, qreal cornerRadius, const ZelToken &fill)
{
    Q_UNUSED(cornerRadius);
    new GlassChrome(widget, fill);
}

} // namespace olvane::ui
