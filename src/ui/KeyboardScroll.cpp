/*
 * Attaches one helper object to a scroll area. The helper keeps the area's focus policy in step
 * with whether its vertical scroll bar has room to move, and turns unmodified navigation keys into
 * scroll bar actions. The constructor connects the bar's range signal to follow(), so every change
 * of content or size that alters the range recomputes the policy. setEnabled recomputes it too.
 * The event filter asks scrolls() on every key press, so keys pass through untouched while the box
 * shows all it holds.
 */
#include "ui/KeyboardScroll.h"

#include "ui/FocusRing.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>

namespace olvane::ui {

KeyboardScroll *KeyboardScroll::attach(QAbstractScrollArea *box, const QString &name)
{
    if (!name.isEmpty())
        box->setAccessibleName(name);
    // Calling attach twice on one box returns the first helper rather than adding a second filter
    // and a second range connection; the name is still applied on each call.
    if (auto *attached = box->findChild<KeyboardScroll *>(QString(), Qt::FindDirectChildrenOnly))
        return attached;
    return new KeyboardScroll(box);
}

KeyboardScroll::KeyboardScroll(QAbstractScrollArea *box)
    : QObject(box)
    , m_box(box)
{
    zelFocusRing(box);
    box->installEventFilter(this);
    connect(box->verticalScrollBar(), &QScrollBar::rangeChanged, this, &KeyboardScroll::follow);
    // Run once now, since rangeChanged only reports later changes.
    follow();
}

void KeyboardScroll::setEnabled(bool enabled)
{
    m_enabled = enabled;
    follow();
}

bool KeyboardScroll::scrolls() const
{
    return m_enabled && m_box->verticalScrollBar()->maximum() > m_box->verticalScrollBar()->minimum();
}

void KeyboardScroll::follow()
{
    // The click part of the current policy survives every change: a StrongFocus box that stops
    // scrolling becomes ClickFocus, and a NoFocus box that starts scrolling becomes TabFocus.
    const bool byClick = m_box->focusPolicy() & Qt::ClickFocus;
    const Qt::FocusPolicy policy = scrolls() ? (byClick ? Qt::StrongFocus : Qt::TabFocus) : (byClick ? Qt::ClickFocus : Qt::NoFocus);
    if (policy != m_box->focusPolicy())
        m_box->setFocusPolicy(policy);
}

bool KeyboardScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || event->type() != QEvent::KeyPress || !scrolls())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // With Shift the keys still select in a text that takes a selection.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Only these six keys scroll; each maps to a scroll bar action, so step sizes and clamping
    // come from the bar itself.
    QScrollBar::SliderAction action;
    switch (key->key()) {
    case Qt::Key_Up: action = QScrollBar::SliderSingleStepSub; break;
    case Qt::Key_Down: action = QScrollBar::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = QScrollBar::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = QScrollBar::SliderPageStepAdd; break;
    case Qt::Key_Home: action = QScrollBar::SliderToMinimum; break;
    case Qt::Key_End: action = QScrollBar::SliderToMaximum; break;
    default: return false;
    }
    m_box->verticalScrollBar()->triggerAction(action);
    // Returning true consumes the key, so the box's own key handling never sees it while the box
    // scrolls.
    return true;
}

} // namespace olvane::ui
