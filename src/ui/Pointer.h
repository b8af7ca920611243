#pragma once

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "ui/Zel.h"

namespace olvane::ui {

// Every pointer sensor that is in a shown window, so the dashboard window can tell whether the
// pointer is over something clickable. Qt's own cursor (QWidget::setCursor) does the drawing.
class CursorRegistry
{
public:
    static CursorRegistry &shared();

    void registerSensor(QWidget *sensor);
    void unregisterSensor(QWidget *sensor);

    // Rectangles of the live sensors shown in `window`, in its coordinates; gone sensors are skipped.
    QList<QRect> sensorRects(const QWidget *window) const;
    bool covers(const QWidget *window, const QPoint &point) const;
    // Entries, including those whose sensor was destroyed while listed.
    int entryCount() const;

private:
    CursorRegistry() = default;
    mutable QMutex m_lock;
    QHash<const QWidget *, QPointer<QWidget>> m_sensors;
};

// An invisible sensor laid over its parent: never takes mouse events, listed while shown.
class PointerSensor : public QWidget
{
    Q_OBJECT
public:
    explicit PointerSensor(QWidget *parent);
    bool isRegistered() const { return m_registered; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRegistered(bool registered);
    bool m_registered = false;
};

using ZELPointerCursor = PointerSensor;

// Gives a widget the pointing-hand cursor and a sensor covering it.
PointerSensor *zelPointer(QWidget *widget);

// Fills the widget's background with `fill` while the pointer is over it (fading over 0.12 s)
// and, when `pointingCursor` is true, adds a pointer sensor.
void zelHoverFill(QWidget *widget, const ZelToken &fill, bool pointingCursor);

// Card chrome: `fill` behind the widget and a 0.5 pt hairline border over its edge.
// The corner radius is accepted for callers' sake; corners are always square.
void zelGlass(QWidget *widget, qreal cornerRadius, const ZelToken &fill);

} // namespace olvane::ui
