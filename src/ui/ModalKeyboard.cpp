#include "ui/ModalKeyboard.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QShortcut>

namespace olvane::ui {

namespace {

bool isInside(const QWidget *widget, const QWidget *within)
{
    return widget && within && (widget == within || within->isAncestorOf(widget));
}

bool isTabStop(const QWidget *widget, const QWidget *within)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() && widget->isEnabled()
        && widget->isVisibleTo(within->window());
}

// A control that can take the keyboard back: still on screen, enabled and focusable at all.
bool canTakeFocus(const QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window()) && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

QWidget *nextTabStop(const QWidget *within, const QWidget *from, bool forward)
{
    // The focus chain runs round the whole window; its order is the Tab order.
    const QWidget *start = isInside(from, within) ? from : within;
    for (QWidget *w = forward ? start->nextInFocusChain() : start->previousInFocusChain(); w != start;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (within->isAncestorOf(w) && isTabStop(w, within))
            return w;
    }
    // Round the whole chain and back: the start is the only stop, if it is one.
    return start != within && isTabStop(start, within) ? const_cast<QWidget *>(start) : nullptr;
}

FocusReturn::FocusReturn(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget())
        m_path.append(w);
}

void FocusReturn::restore(QWidget *scope) const
{
    if (!scope)
        return;
    for (qsizetype i = 0; i < m_path.size(); ++i) {
        QWidget *w = m_path.at(i);
        if (!isInside(w, scope))
            continue;
        if (i == 0) {
            if (canTakeFocus(w)) {
                // Given back, not newly taken: the focus ring shows only if it showed before.
                w->setFocus(Qt::PopupFocusReason);
                return;
            }
            continue;
        }
        if (!w->isVisibleTo(w->window()))
            continue;
        if (QWidget *stop = nextTabStop(w, nullptr, true)) {
            stop->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    if (QWidget *stop = nextTabStop(scope, nullptr, true))
        stop->setFocus(Qt::PopupFocusReason);
}

ModalKeyboard::ModalKeyboard(QWidget *covered, QObject *parent)
    : QObject(parent)
    , m_covered(covered)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void ModalKeyboard::setTopPanel(QWidget *panel)
{
    // Shortcut events are looked at only while a panel is open.
    if (panel && !m_panel)
        qApp->installEventFilter(this);
    else if (!panel)
        qApp->removeEventFilter(this);
    if (panel != m_panel)
        m_lastInPanel = nullptr;
    m_panel = panel;
}

void ModalKeyboard::focusPanel()
{
    if (!m_panel || isInside(m_panel->window()->focusWidget(), m_panel))
        return;
    QWidget *target =
        canTakeFocus(m_lastInPanel) && isInside(m_lastInPanel, m_panel) ? m_lastInPanel.data() : nextTabStop(m_panel, nullptr, true);
    const QScopedValueRollback moving(m_moving, true);
    (target ? target : m_panel.data())->setFocus(Qt::OtherFocusReason);
}

void ModalKeyboard::focusChanged(QWidget *now)
{
    if (!m_panel || m_moving || !now)
        return;
    if (isInside(now, m_panel))
        m_lastInPanel = now;
    else if (isBehind(now))
        focusPanel();
}

bool ModalKeyboard::isBehind(const QWidget *widget) const
{
    return isInside(widget, m_covered) && !isInside(widget, m_panel);
}

bool ModalKeyboard::ownerIsBehind(QObject *owner) const
{
    if (auto *widget = qobject_cast<QWidget *>(owner))
        return isBehind(widget);
    if (auto *shortcut = qobject_cast<QShortcut *>(owner))
        return isBehind(qobject_cast<QWidget *>(shortcut->parent()));
    if (auto *action = qobject_cast<QAction *>(owner)) {
        // An action counts as behind when every widget it is on is.
        bool onAWidget = false;
        for (QObject *object : action->associatedObjects()) {
            auto *widget = qobject_cast<QWidget *>(object);
            if (!widget)
                continue;
            if (!isBehind(widget))
                return false;
            onAWidget = true;
        }
        return onAWidget;
    }
    return false;
}

bool ModalKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    // A shortcut or mnemonic of something under the backdrop does nothing; the key is spent.
    return event->type() == QEvent::Shortcut && m_panel && ownerIsBehind(watched);
}

} // namespace olvane::ui
