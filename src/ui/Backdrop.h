#pragma once

#include "ui/AncestorWatch.h"

#include <QImage>
#include <QObject>
#include <QPointer>

class QPainter;
class QWidget;

namespace olvane::ui {

// A copy of what a small widget's ancestors paint under it, so that the widget can paint opaquely
// (Qt::WA_OpaquePaintEvent) and a repaint of it touches its own rectangle only: a widget that lets
// its parents show through has every ancestor under it repainted first, each time. The copy goes
// stale when an ancestor paints next to the widget (its fill changed, the appearance changed, it
// moved), when the widget moves, is resized or hidden, and when it or an ancestor changes parent;
// until refresh() takes a new one the widget is painted the usual way, over its ancestors, and
// looks the same. Only the ancestors are copied: a widget stacked under it that is not one of them
// does not show through.
class Backdrop : public QObject
{
public:
    // A child of widget; there is no copy yet.
    explicit Backdrop(QWidget *widget);

    // Takes a copy if there is none and the widget is on screen (not under a graphics effect),
    // and makes the widget opaque.
    void refresh();
    // Fills the widget's rectangle with the copy, if there is one (the widget paints it first).
    void paint(QPainter &painter) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lets the widget's ancestors show through again until the next refresh().
    void drop();
    bool take();

    QWidget *m_widget; // the parent
    AncestorWatch m_ancestors;
    QImage m_copy;
    bool m_fresh = false;
    bool m_taking = false;
};

} // namespace olvane::ui
