#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace olvane::ui {

// The Tab stop inside a widget (visible, enabled, taking focus by Tab, not a proxy) that follows
// (or precedes) from, wrapping round; nullptr when it has none.
QWidget *nextTabStop(const QWidget *within, const QWidget *from, bool forward);

// Where the keyboard goes back to when a panel closes: the control that had it when the panel
// opened, or, when that control is gone, hidden or disabled, the first Tab stop of the nearest of
// its surroundings still on screen.
class FocusReturn
{
public:
    FocusReturn() = default;
    explicit FocusReturn(QWidget *control);

    // Gives the keyboard back inside scope (the panel below, or the window when none is left).
    void restore(QWidget *scope) const;

private:
    QList<QPointer<QWidget>> m_path; // the control, then its ancestors
};

// Keeps the keyboard in the top panel of a window's modal stack. Focus that lands anywhere else
// under the covered widget (the page, a panel below) comes back into the panel, and the shortcuts
// and mnemonics of widgets there do nothing while it is open. Tab cycling is the panel's own.
class ModalKeyboard : public QObject
{
    Q_OBJECT
public:
    ModalKeyboard(QWidget *covered, QObject *parent);

    // The panel that holds the keyboard from now on; nullptr when none is open.
    void setTopPanel(QWidget *panel);
    QWidget *topPanel() const { return m_panel; }
    // Moves the keyboard into the panel unless the panel already took it: where it was in the
    // panel last, or its first Tab stop.
    void focusPanel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isBehind(const QWidget *widget) const;
    bool ownerIsBehind(QObject *shortcutOwner) const;
    void focusChanged(QWidget *now);

    QPointer<QWidget> m_covered;
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_lastInPanel;
    bool m_moving = false;
};

} // namespace olvane::ui
