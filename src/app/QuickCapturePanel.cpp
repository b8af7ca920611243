/*
 * Shows the quick-capture view in a frameless, always-on-top tool window and manages each such
 * window's life. The panel forwards activation loss, moves and resizes as signals, masks its
 * corners when nothing composites, and drags itself when the window manager will not. The
 * controller builds a fresh panel and view on every present(), sizes it and places it by
 * panelOrigin on the screen under the pointer, and records that spot as an anchor that later
 * growth returns to. Dismissing detaches the view, forgets the panel and fades it out before
 * deletion. Only the pin flag carries over from one panel to the next.
 */
#include "app/QuickCapturePanel.h"

#include "api/ApiClient.h"
#include "app/QuickCaptureState.h"
#include "app/QuickCaptureView.h"
#include "pages/environment/ActionContext.h"
#include "platform/WindowHints.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace olvane::app {

QuickCapturePanel::QuickCapturePanel(QuickCaptureView *view)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_view(view)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The controller alone decides when a panel dies, through deleteLater in present() and
    // dismiss() or the delete in its destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Quick capture"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a fixed-size constraint the window takes the view's size hint, so adjustSize() after a
    // content-height change resizes it, which emits resized() and lets the controller restore the
    // top edge.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view);
    connect(view, &QuickCaptureView::contentHeightChanged, this, [this] { adjustSize(); });
}

void QuickCapturePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only a change that leaves the window inactive counts; gaining activation emits nothing.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        Q_EMIT focusLost();
}

void QuickCapturePanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

void QuickCapturePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositing manager the transparent corners would show black: cut them off.
    if (platform::compositingManagerRunning()) {
        clearMask();
    } else {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), QuickCaptureView::cornerRadius, QuickCaptureView::cornerRadius);
        // The mask is a polygon, so the rounded corners are cut in steps rather than antialiased.
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    Q_EMIT resized();
}

void QuickCapturePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Let the window manager move it where it can; otherwise follow the pointer ourselves.
    if (windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    // Offset of the pointer from the top-left corner; each move then places the corner at pointer
    // minus offset.
    m_dragOffset = event->globalPosition().toPoint() - pos();
    event->accept();
}

void QuickCapturePanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragOffset && !(event->buttons() & Qt::LeftButton))
        m_dragOffset.reset(); // the release went elsewhere
    if (!m_dragOffset)
        return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *m_dragOffset);
}

void QuickCapturePanel::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

QuickCaptureWindowController::QuickCaptureWindowController(api::ApiClient *api, pages::ActionContext *actions, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_actions(actions)
{
}

QuickCaptureWindowController::~QuickCaptureWindowController()
{
    // m_panel is a QPointer, so a panel already deleted elsewhere reads as null here and nothing
    // is deleted twice.
    delete m_panel;
}

QPoint QuickCaptureWindowController::panelOrigin(const QRect &area, const QSize &size)
{
    // Halves round away from zero.
    const double x = std::round(area.x() + area.width() / 2.0 - 0.5 * size.width());
    const double fromBottom = 0.46 * area.height() - 0.5 * size.height();
    const double bottom = std::round(fromBottom);
    // Continuing the example: bottom = 414 - 100 = 314, y = 900 - 314 - 200 = 386, so the centre
    // at 486 sits 414 = 0.46 × 900 above the bottom.
    return QPoint(int(x), int(area.y() + area.height() - bottom - size.height()));
}

bool QuickCaptureWindowController::dismissOnFocusLoss()
{
    return QSettings().value(QStringLiteral("QuickCapture.dismissOnFocusLoss"), true).toBool();
}

bool QuickCaptureWindowController::reduceMotion()
{
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

void QuickCaptureWindowController::present()
{
    if (m_panel) {
        // A panel that is still there but hidden is replaced.
        m_panel->view()->detach();
        m_panel->deleteLater();
    }
    // The view's callbacks may run after the controller is gone; the guarded pointer turns them
    // into no-ops then.
    QPointer<QuickCaptureWindowController> self(this);
    auto *view = new QuickCaptureView(
        m_api, m_actions, m_pinned,
        [self](bool pinned) {
            if (self)
                self->m_pinned = pinned;
        },
        [self] {
            if (self)
                self->dismiss();
        });
    auto *panel = new QuickCapturePanel(view);
    connect(panel, &QuickCapturePanel::focusLost, this, &QuickCaptureWindowController::handleFocusLost);
    connect(panel, &QuickCapturePanel::resized, this, &QuickCaptureWindowController::keepTopEdge);
    // Wherever the panel went (the user's drag, which the window manager may carry out itself),
    // later growth keeps its new top edge.
    connect(panel, &QuickCapturePanel::moved, this, [this, panel] {
        if (m_panel == panel && m_anchorTopLeft)
            m_anchorTopLeft = panel->pos();
    });
    // The panel must have its real size before position() computes the origin from it.
    panel->adjustSize();
    m_panel = panel;
    position(panel);
    // Starts the grace period that handleFocusLost measures against focusArmDelay.
    m_openedAt.start();

    // Forces the native window into existence so windowHandle() is non-null for the desktop hint.
    panel->winId();
    platform::showOnAllDesktops(panel->windowHandle());
    if (motionReduced()) {
        panel->setWindowOpacity(1.0);
        panel->show();
    } else {
        // Opacity is zeroed before show() so the panel never appears at full strength for a frame
        // before the fade starts.
        panel->setWindowOpacity(0.0);
        panel->show();
        auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(fadeInMs);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    panel->raise();
    panel->activateWindow();
    Q_EMIT panelPresented();
}

void QuickCaptureWindowController::dismiss()
{
    if (!m_panel)
        return;
    QuickCapturePanel *panel = m_panel;
    // Cleared first so isPanelVisible() is false at once and the next toggle() presents, even
    // while this panel fades out.
    m_panel = nullptr;
    m_anchorTopLeft.reset();
    // The fading panel's focus, move and resize signals must not disturb the controller or a newer
    // panel.
    disconnect(panel, nullptr, this, nullptr);
    // Also ends a delayed close after a save, which must not reach a panel opened meanwhile.
    panel->view()->detach();
    if (motionReduced()) {
        panel->hide();
        panel->deleteLater();
    } else {
        auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(fadeOutMs);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InCubic);
        // The panel is the receiver's context, so the slot is dropped if the panel is destroyed
        // before the fade finishes.
        connect(fade, &QAbstractAnimation::finished, panel, [panel] {
            panel->hide();
            panel->deleteLater();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    Q_EMIT panelDismissed();
}

void QuickCaptureWindowController::toggle()
{
    if (isPanelVisible())
        dismiss();
    else
        present();
}

void QuickCaptureWindowController::keepText(const QString &text)
{
    // With no panel the text goes into the shared draft, which the next panel's state starts from.
    if (m_panel)
        m_panel->view()->state()->keepText(text);
    else
        QuickCaptureDraft::shared().keep(text);
}

void QuickCaptureWindowController::position(QuickCapturePanel *panel)
{
    const QPoint pointer = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Used only when no screen at all is reported.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    const QPoint origin = panelOrigin(area, panel->size());
    panel->move(origin);
    m_anchorTopLeft = origin;
}

void QuickCaptureWindowController::keepTopEdge()
{
    // Moves the panel back only when the resize left it somewhere other than the anchor; a drag
    // has already moved the anchor itself.
    if (m_panel && m_anchorTopLeft && m_panel->pos() != *m_anchorTopLeft)
        m_panel->move(*m_anchorTopLeft);
}

void QuickCaptureWindowController::handleFocusLost()
{
    if (!m_panel || m_pinned || !dismissOnFocusLoss())
        return;
    // With focusArmDelay at 350 ms, a focus loss 200 ms after opening is ignored and one at 400 ms
    // dismisses the panel.
    if (!m_openedAt.isValid() || m_openedAt.elapsed() < focusArmDelay.count())
        return;
    dismiss();
}

} // namespace olvane::app
