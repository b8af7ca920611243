/*
 * The main window sizes and centres itself on the primary screen. It stacks a menu bar over a
 * content widget that holds one replaceable root view, with the overlay and modal hosts kept above
 * that view. Show, hide and window-state changes all go through noteOnScreen. With
 * OLVANE_CURSOR_DEBUG set, an application-wide filter prints whether each mouse move is over a
 * pointer sensor.
 */
#include "app/DashboardWindow.h"

#include "ui/Modal.h"
#include "ui/OnScreen.h"
#include "ui/Overlay.h"
#include "ui/Pointer.h"
#include "ui/Zel.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace olvane::app {

DashboardWindow::DashboardWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_cursorTrace(qEnvironmentVariableIsSet("OLVANE_CURSOR_DEBUG"))
{
    setWindowTitle(QStringLiteral("Olvane"));
    setMinimumSize(minimumWindowSize);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen, the fallback area is exactly the preferred size plus the
    // decorations, so the window lands at the origin at its preferred size.
    const QRect first = firstGeometry(screen ? screen->availableGeometry() : QRect(QPoint(), preferredSize + decorationAllowance));
    resize(first.size());
    move(first.topLeft());

    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_outer->addWidget(m_content);
    setRootView(new QWidget);
    ui::installOverlayAndModalHosts(m_content);

    if (m_cursorTrace)
        qApp->installEventFilter(this);

    // Ctrl+W closes the window the way its close button does: it only hides.
    auto *closeAction = new QAction(this);
    // Ctrl+W comes first, then each platform Close binding not already in the list, so no sequence
    // is registered twice.
    QList<QKeySequence> closeKeys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!closeKeys.contains(key))
            closeKeys.append(key);
    }
    closeAction->setShortcuts(closeKeys);
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
}

QRect DashboardWindow::firstGeometry(const QRect &available)
{
    // For a 1920 × 1080 area at the origin, room is 1904 × 1032, the size stays 1360 × 860, the
    // frame is 1376 × 908 and the top left is (272, 86).
    const QSize room = (available.size() - decorationAllowance).expandedTo(minimumWindowSize);
    const QSize size = preferredSize.boundedTo(room);
    const QSize frame = size + decorationAllowance;
    QPoint topLeft(available.x() + (available.width() - frame.width()) / 2, available.y() + (available.height() - frame.height()) / 2);
    // A screen smaller than the minimum still keeps the title bar reachable at its top left.
    topLeft.setX(std::max(topLeft.x(), available.x()));
    topLeft.setY(std::max(topLeft.y(), available.y()));
    return {topLeft, size};
}

void DashboardWindow::setRootView(QWidget *view)
{
    // The old view is deleted on a later turn, not while one of its own handlers may still be
    // running; a null view only clears the slot.
    if (m_rootView)
        m_rootView->deleteLater();
    m_rootView = view;
    if (!view)
        return;
    m_contentLayout->addWidget(view);
    // The overlay and modal layers stay above the pages.
    for (QWidget *layer : m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Adding the view reparents it on top of its siblings, so each overlay or modal host among
        // the content's direct children is raised back above it.
        if (qobject_cast<ui::ZELOverlayHost *>(layer) || qobject_cast<ui::ZELModalHost *>(layer))
            layer->raise();
    }
}

void DashboardWindow::setMainMenu(QMenuBar *menuBar)
{
    m_outer->setMenuBar(menuBar);
}

void DashboardWindow::showDashboard()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void DashboardWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // The keyboard focus comes back where it was when the window is restored.
        if (isMinimized() && m_content->isVisible())
            m_focusBeforeMinimising = focusWidget();
        m_content->setVisible(!isMinimized());
        // The saved widget is held by a QPointer, so one destroyed while the window was minimised
        // reads as null and is skipped; it is cleared after use.
        if (!isMinimized() && m_focusBeforeMinimising) {
            m_focusBeforeMinimising->setFocus(Qt::OtherFocusReason);
            m_focusBeforeMinimising = nullptr;
        }
        noteOnScreen();
    }
}

void DashboardWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    noteOnScreen();
}

void DashboardWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    noteOnScreen();
}

bool DashboardWindow::isOnScreen() const
{
    return ui::isOnScreen(this);
}

void DashboardWindow::noteOnScreen()
{
    // The comparison keeps repeated show, hide and state events from emitting the same value
    // twice.
    if (isOnScreen() == m_onScreen)
        return;
    m_onScreen = isOnScreen();
    Q_EMIT onScreenChanged(m_onScreen);
}

void DashboardWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::ZEL::bgPanel.resolve(this));
}

bool DashboardWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only moves over this window's widgets are traced, with the position mapped from the
        // receiving widget into window coordinates.
        if (widget && widget->window() == this)
            traceCursor(widget->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()));
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardWindow::traceCursor(const QPoint &windowPosition)
{
    // Qt draws the pointing hand itself (the sensors set it); this only traces the rule.
    bool overSensor = false;
    for (const QRect &sensor : ui::CursorRegistry::shared().sensorRects(this)) {
        // A sensor counts two pixels beyond its rectangle on every side, so a move at x = 98 is
        // over a sensor that starts at 100.
        if (sensor.adjusted(-2, -2, 2, 2).contains(windowPosition)) {
            overSensor = true;
            break;
        }
    }
    std::printf("[cursor] mouseMoved at (%d.0, %d.0) -> %s\n", windowPosition.x(), windowPosition.y(),
                overSensor ? "hand" : "arrow");
    // The output is flushed at once, so a pipe receives each trace line as soon as it is printed.
    std::fflush(stdout);
}

} // namespace olvane::app
