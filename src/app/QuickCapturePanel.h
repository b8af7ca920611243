#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <optional>

namespace olvane::api {
class ApiClient;
}
namespace olvane::pages {
class ActionContext;
}

namespace olvane::app {

class QuickCaptureView;

// The floating panel: frameless, above other windows, on every desktop, dragged by its background.
class QuickCapturePanel : public QWidget
{
    Q_OBJECT
public:
    explicit QuickCapturePanel(QuickCaptureView *view);
    QuickCaptureView *view() const { return m_view; }

Q_SIGNALS:
    void focusLost();
    // The panel moved: dragged by the user, by us or by the window manager.
    void moved();
    void resized();

protected:
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QuickCaptureView *m_view;
    std::optional<QPoint> m_dragOffset;
};

// Opens the quick-capture panel on the screen under the pointer, fades it in and out, keeps its
// top edge while it grows and closes it when it loses the focus, unless pinned or turned off
// ("QuickCapture.dismissOnFocusLoss").
class QuickCaptureWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds focusArmDelay{350};
    static constexpr int fadeInMs = 160;
    static constexpr int fadeOutMs = 120;

    // actions: where the panel's save runs, so that it outlives the panel.
    QuickCaptureWindowController(api::ApiClient *api, pages::ActionContext *actions, QObject *parent = nullptr);
    ~QuickCaptureWindowController() override;

    void present();
    void dismiss();
    // What the tray item and the hot key do.
    void toggle();
    // A text that could not be saved elsewhere joins the capture being written (the open panel's,
    // or the draft the next panel opens with), after what is there.
    void keepText(const QString &text);

    QuickCapturePanel *panel() const { return m_panel; }
    bool isPanelVisible() const { return m_panel && m_panel->isVisible(); }
    bool pinned() const { return m_pinned; }
    std::optional<QPoint> anchorTopLeft() const { return m_anchorTopLeft; }

    // Top-left corner for a panel of `size` in `area`: centred across, its centre 46 % up from the bottom.
    static QPoint panelOrigin(const QRect &area, const QSize &size);
    static bool dismissOnFocusLoss();
    // Fades follow the desktop's animation setting; tests may switch them off.
    static bool reduceMotion();
    void setReduceMotionForTesting(std::optional<bool> reduce) { m_reduceMotionOverride = reduce; }

Q_SIGNALS:
    void panelPresented();
    void panelDismissed();

private:
    void position(QuickCapturePanel *panel);
    void handleFocusLost();
    void keepTopEdge();
    bool motionReduced() const { return m_reduceMotionOverride.value_or(reduceMotion()); }

    QPointer<api::ApiClient> m_api;
    QPointer<pages::ActionContext> m_actions;
    QPointer<QuickCapturePanel> m_panel;
    bool m_pinned = false;
    std::optional<QPoint> m_anchorTopLeft;
    QElapsedTimer m_openedAt;
    std::optional<bool> m_reduceMotionOverride;
};

} // namespace olvane::app
