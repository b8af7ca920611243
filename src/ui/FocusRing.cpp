/*
 * Draws keyboard focus rings on an overlay outside each control instead of inside it. zelFocusRing
 * gives a control one RingTracker, which filters the control's focus, hide and parent events. On
 * keyboard focus the tracker puts a RingOverlay on the nearest host and sizes it to the control
 * plus FocusRing::outset. It also watches the ancestors in between, so their moves and resizes
 * keep the overlay placed. The overlay paints through paintFocusRing, which item delegates also
 * call directly.
 */
#include "ui/FocusRing.h"

#include "ui/Zel.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace olvane::ui {

void paintFocusRing(QPainter &painter, const QRectF &rect, const QWidget *appearance)
{
    // Antialiasing is off and the rectangle is inset by half the pen width, so the whole 2-pixel
    // line falls on pixels inside rect: for rect 0..40 the path runs at 1..39.
    constexpr qreal half = FocusRing::lineWidth / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ZEL::focusRing.resolve(appearance), FocusRing::lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(rect.adjusted(half, half, -half, -half));
    painter.restore();
}

namespace {

const char *const ringHostProperty = "zelFocusRingHost";

// The nearest ancestor that clips what lies inside it anyway (the window, a scroll area's viewport)
// or that is drawn as a whole (a modal panel fading in).
QWidget *ringHost(const QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow() || w->property(ringHostProperty).toBool())
            return w;
        // Matches a widget whose parent is a scroll area and which is that area's viewport.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return w;
    }
    return nullptr;
}

class RingOverlay : public QWidget
{
public:
    RingOverlay(const QWidget *control, QWidget *host)
        : QWidget(host)
        , m_control(control)
    {
        setObjectName(QStringLiteral("zelFocusRing"));
        // Clicks pass through to the control beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // If the control is already gone, the overlay's own appearance picks the colour.
        paintFocusRing(p, QRectF(rect()), m_control ? m_control.data() : this);
    }

private:
    QPointer<const QWidget> m_control;
};

// Follows one control: shows the overlay on keyboard focus and keeps it over the control while
// the control or any ancestor up to the host moves or resizes.
class RingTracker : public QObject
{
public:
    explicit RingTracker(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
        // The name lets zelFocusRing find an existing tracker on the control.
        setObjectName(name());
        control->installEventFilter(this);
    }
    ~RingTracker() override
    {
        unwatchAncestors();
        // The overlay is a child of the host, not of the control, so it is deleted here.
        delete m_overlay;
    }
    static QString name() { return QStringLiteral("zelFocusRingTracker"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == m_control) {
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                // Window activation and popups give focus back; they keep what the last focus showed.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    m_keyboard = reason != Qt::MouseFocusReason;
                if (m_keyboard)
                    show();
            }
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == m_control)
                hide();
            break;
        case QEvent::ParentChange:
            if (watched == m_control) {
                // A new parent can mean a new host, so the ring is rebuilt there if keyboard focus
                // remains.
                hide();
                if (m_control->hasFocus() && m_keyboard)
                    show();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Sent by the control or by any watched ancestor; either one shifts the control inside
            // the host.
            place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void show()
    {
        QWidget *host = ringHost(m_control);
        if (!host)
            return;
        // A fresh overlay is needed when the host has changed since the last show.
        if (!m_overlay || m_overlay->parentWidget() != host) {
            delete m_overlay;
            m_overlay = new RingOverlay(m_control, host);
        }
        unwatchAncestors();
        // Ancestors strictly between control and host are watched, because their moves shift the
        // control within the host; the host's own moves do not.
        for (QWidget *w = m_control->parentWidget(); w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_ancestors.append(w);
        }
        place();
        m_overlay->show();
        m_overlay->raise();
    }

    void hide()
    {
        unwatchAncestors();
        if (m_overlay)
            m_overlay->hide();
    }

    void place()
    {
        if (!m_overlay || !m_overlay->parentWidget())
            return;
        const QPoint at = m_control->mapTo(m_overlay->parentWidget(), QPoint(0, 0));
        // E.g. a 100x30 control at (10,10) gets a 106x36 overlay at (7,7): 2 pixels of line, then
        // 1 pixel of gap.
        const int o = FocusRing::outset;
        m_overlay->setGeometry(QRect(at, m_control->size()).adjusted(-o, -o, o, o));
    }

    void unwatchAncestors()
    {
        for (const QPointer<QWidget> &w : std::as_const(m_ancestors))
            if (w)
                w->removeEventFilter(this);
        m_ancestors.clear();
    }

    QWidget *m_control;
    QPointer<RingOverlay> m_overlay;
    QList<QPointer<QWidget>> m_ancestors;
    // Starts true, so a first focus by window activation or popup shows the ring.
    bool m_keyboard = true;
};

} // namespace

void holdFocusRings(QWidget *surface)
{
    surface->setProperty(ringHostProperty, true);
}

void zelFocusRing(QWidget *control)
{
    // At most one tracker per control: repeated calls add nothing.
    if (control->findChild<QObject *>(RingTracker::name(), Qt::FindDirectChildrenOnly))
        return;
    new RingTracker(control);
}

} // namespace olvane::ui
