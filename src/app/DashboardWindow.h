#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QMenuBar;
class QVBoxLayout;

namespace olvane::app {

// The application's one ordinary window: 1360 × 860, at least 800 × 500, on the panel colour,
// hosting the dashboard's root view with the overlay and modal layers above it. Closing it only
// hides it; show() brings the same window back.
class DashboardWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize preferredSize{1360, 860};
    static constexpr QSize minimumWindowSize{800, 500};
    // Room the window manager's title bar and borders take around the window's own size.
    static constexpr QSize decorationAllowance{16, 48};

    explicit DashboardWindow(QWidget *parent = nullptr);

    // The first size and the frame's top-left on a screen with that available area: the
    // preferred size where it fits, otherwise as much as fits (never below the minimum), placed
    // centred and wholly on the screen.
    static QRect firstGeometry(const QRect &available);

    // Replaces the root view (the placeholder until the dashboard shell is built); takes ownership.
    void setRootView(QWidget *view);
    QWidget *rootView() const { return m_rootView; }
    // The widget overlays anchor to: the root view's container, under the overlay and modal layers.
    QWidget *overlayRoot() const { return m_content; }

    void setMainMenu(QMenuBar *menuBar);

    // Shows the window, raises it and asks for the keyboard focus.
    void showDashboard();
    // Shown and not minimised.
    bool isOnScreen() const;

Q_SIGNALS:
    void onScreenChanged(bool onScreen);

protected:
    void paintEvent(QPaintEvent *) override;
    // A minimised window puts its pages away as a closed one does, so their timers stop.
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void traceCursor(const QPoint &windowPosition);

    QVBoxLayout *m_outer = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPointer<QWidget> m_rootView;
    bool m_cursorTrace = false;
    bool m_onScreen = false;
    QPointer<QWidget> m_focusBeforeMinimising;
    void noteOnScreen();
};

} // namespace olvane::app
