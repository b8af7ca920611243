#pragma once

#include "ui/Motion.h"

#include <QWidget>

namespace olvane::ui {

// A painted control that tracks hovering and takes a single click (press and release inside).
class ZelClickable : public QWidget
{
    Q_OBJECT
public:
    bool isHovered() const { return m_hover.target(); }

protected:
    // hoverMs 0 makes hover changes show at once; withPointer adds the pointing-hand sensor.
    ZelClickable(QWidget *parent, int hoverMs, bool withPointer = true);
    virtual void activate() = 0;
    const Transition &hover() const { return m_hover; }

    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    Transition m_hover;
    bool m_pressInside = false;
};

} // namespace olvane::ui
